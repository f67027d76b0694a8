#pragma once

#include "query/Catalogue.h"
#include "query/ServerAddress.h"
#include "query/StatusReply.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace Qvl::Net
{

// Every result carries the generation of its game's refresh at the moment the engine posted it, so the
// owner can tell the events of an abandoned refresh from those of the current one.

// Addresses new to the refresh, in the order they were queued; never empty.
struct SServersListed
{
    Query::EGame game = Query::EGame::Kingpin;
    std::vector<Query::SServerAddress> servers;
    std::uint32_t generation = 0;
};

// A master gave no addresses.
struct SMasterFailed
{
    Query::EGame game = Query::EGame::Kingpin;
    std::string master; // host name
    std::string reason;
    std::uint32_t generation = 0;
};

struct SServerAnswered
{
    Query::EGame game = Query::EGame::Kingpin;
    Query::SServerAddress address;
    std::uint32_t pingMs = 0; // from the answered request's send to the reply's arrival
    Query::SStatusReply status;
    std::uint32_t generation = 0;
};

// A server gave no usable status.
struct SServerSilent
{
    Query::EGame game = Query::EGame::Kingpin;
    Query::SServerAddress address;
    bool unreadable = false; // true: a reply came but could not be read; false: two requests went unanswered
    std::uint32_t generation = 0;
};

// The game's refresh ended (every master and status query is over) or was cancelled.
struct SRefreshDone
{
    Query::EGame game = Query::EGame::Kingpin;
    std::uint32_t generation = 0;
};

// One event of the query engine for its owner. Results travel by move: a status reply is large.
using QueryResult = std::variant<SServersListed, SMasterFailed, SServerAnswered, SServerSilent, SRefreshDone>;

} // namespace Qvl::Net
