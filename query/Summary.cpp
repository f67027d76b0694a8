/*
 * Turns a parsed status reply into the fields the server list shows. The game definition says
 * which info keys hold name, map, mod, player limit and password, and which raw pairs mark game
 * types and mods.
 */
#include "query/Summary.h"

#include <limits>

namespace Qvl::Query
{

// Reads digits up to the first other byte: "16 slots" gives 16, while " 16" and "" give 0.
std::uint32_t ParseLeadingUnsigned(std::string_view text)
{
    std::uint64_t value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
        {
            break;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > std::numeric_limits<std::uint32_t>::max())
        {
            return 0;
        }
    }
    return static_cast<std::uint32_t>(value);
}

SServerSummary SummarizeStatus(const SGameDefinition& game, const SStatusReply& reply)
{
    SServerSummary summary;
    summary.name = DecodeGameText(game.colourStyle, reply.FindInfo(game.hostNameKey));
    summary.map = DecodeGameText(game.colourStyle, reply.FindInfo(game.mapKey)).text;

    for (const std::string_view key : game.modKeys)
    {
        const std::string_view value = reply.FindInfo(key);
        if (!value.empty())
        {
            summary.mod = DecodeGameText(game.colourStyle, value).text;
            break;
        }
    }

    // Rules compare the raw bytes, before any decoding.
    for (const SGameType& rule : game.gameTypes)
    {
        // A rule with an empty value also matches a reply that lacks the key, since FindInfo then
        // returns an empty view.
        if (reply.FindInfo(rule.key) == rule.value)
        {
            summary.gameType = rule.label;
            break;
        }
    }

    // Unreadable player lines are not counted.
    summary.players = static_cast<std::uint32_t>(reply.players.size());
    summary.maxClients = ParseLeadingUnsigned(reply.FindInfo(game.maxClientsKey));
    // Only the low bit counts: "1" and "3" mean a password, while "0", "2" and non-numeric text do
    // not.
    summary.password = (ParseLeadingUnsigned(reply.FindInfo(game.passwordKey)) & 1u) != 0;

    for (const SModMarker& marker : game.modMarkers)
    {
        if (reply.FindInfo(marker.key) == marker.value)
        {
            summary.modMarker = true;
            break;
        }
    }
    return summary;
}

} // namespace Qvl::Query
