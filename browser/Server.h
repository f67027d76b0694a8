#pragma once

#include "browser/CountryTable.h"
#include "query/GameText.h"
#include "query/ServerAddress.h"
#include "query/StatusReply.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Qvl::Browser
{

enum class EServerState : std::uint8_t
{
    Waiting = 0,  // known, no answer yet
    Answered = 1, // the latest status reply was read; texts and numbers come from it
    NoAnswer = 2, // the latest attempt went unanswered
    BadReply = 3, // the reply was unreadable, or a favourite's reply carried one of the game's mod markers
};

// One server as the browser knows it. A record that is not Answered keeps the texts and numbers of its
// last answer, if it ever had one.
struct SServer
{
    Query::SServerAddress address; // never changes after the record is made
    EServerState state = EServerState::Waiting;
    std::uint32_t ping = 0;                // milliseconds, of the latest answer
    std::uint8_t country = Geo::NoCountry; // looked up once, when the record is made
    Query::SColouredText name;
    std::string map;
    std::string mod;
    std::string mode;
    std::uint32_t players = 0;
    std::uint32_t maxPlayers = 0;
    bool password = false;
    bool modMarker = false; // always false here: a reply with a mod marker never fills a record
    std::vector<Query::SInfoPair> rules;
    std::vector<Query::SStatusPlayer> playerList;
    std::uint32_t unreadablePlayerLines = 0;
    std::vector<Query::SColouredText> playerNames; // one per entry of playerList
    std::string searchText; // built once per answer so that filtering assembles nothing per frame
    bool favourite = false;
    bool stale = false; // not yet listed or answered in the full refresh in progress
};

} // namespace Qvl::Browser
