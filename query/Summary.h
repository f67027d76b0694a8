#pragma once

#include "query/Catalogue.h"
#include "query/GameText.h"
#include "query/StatusReply.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Qvl::Query
{

// What the browser shows of one status reply.
struct SServerSummary
{
    SColouredText name;
    std::string map;
    std::string mod;
    std::string gameType; // label of the first matching rule; empty when none matches
    std::uint32_t players = 0;
    std::uint32_t maxClients = 0;
    bool password = false;
    bool modMarker = false;
};

SServerSummary SummarizeStatus(const SGameDefinition& game, const SStatusReply& reply);

// The decimal number at the start of the text; 0 when there is none or it does not fit 32 bits.
std::uint32_t ParseLeadingUnsigned(std::string_view text);

} // namespace Qvl::Query
