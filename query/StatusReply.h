#pragma once

#include "core/Result.h"
#include "query/Packet.h"
#include "query/ParseError.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Qvl::Query
{

// Strings are the datagram's raw bytes: no decoding, colour codes kept.
struct SInfoPair
{
    std::string key;
    std::string value;
};

struct SStatusPlayer
{
    std::string name; // the bytes between the line's first and last double quote
    std::int32_t score = 0;
    std::uint32_t ping = 0; // milliseconds, as the server reports it
};

struct SStatusReply
{
    std::vector<SInfoPair> info; // datagram order; duplicates and empty keys kept
    std::vector<SStatusPlayer> players;
    std::uint32_t unreadablePlayerLines = 0;

    // Value of the first pair whose key matches exactly; empty when none does. Lives as long as the reply.
    std::string_view FindInfo(std::string_view key) const;
};

// The body shared by both families: the backslash-led info string, then one player per line.
Prx::CResult<SStatusReply, EParseError> ParseStatusBody(ByteSpan body);

} // namespace Qvl::Query
