#pragma once

#include "fuzz/FuzzSupport.h"
#include "query/Query.h"

#include <algorithm>

namespace Qvl::Fuzz
{

// What any parsed status body promises: pairs and player names stay inside their fields and lines, and
// every non-empty line after the info string is counted once.
inline void CheckStatusReply(const Query::SStatusReply& reply, Query::ByteSpan body)
{
    for (const Query::SInfoPair& pair : reply.info)
    {
        QVL_FUZZ_CHECK(pair.key.find_first_of("\\\n") == std::string::npos);
        QVL_FUZZ_CHECK(pair.value.find_first_of("\\\n") == std::string::npos);
    }
    if (!reply.info.empty())
        QVL_FUZZ_CHECK(reply.FindInfo(reply.info.front().key).data() == reply.info.front().value.data());
    for (const Query::SStatusPlayer& player : reply.players)
        QVL_FUZZ_CHECK(player.name.find('\n') == std::string::npos);
    const auto lines = static_cast<std::size_t>(std::count(body.begin(), body.end(), std::uint8_t{'\n'}));
    QVL_FUZZ_CHECK(reply.players.size() + reply.unreadablePlayerLines <= lines);
}

// A reply goes on to the summary of each game of its family, as it does in the browser.
inline void SummarizeForFamily(const Query::SStatusReply& reply, Query::EProtocolFamily family)
{
    for (const Query::SGameDefinition& game : Query::GetGames())
    {
        if (game.family != family)
            continue;
        const Query::SServerSummary summary = Query::SummarizeStatus(game, reply);
        QVL_FUZZ_CHECK(Query::IsValidUtf8(summary.name.text));
    }
}

} // namespace Qvl::Fuzz
