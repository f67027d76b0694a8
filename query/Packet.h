#pragma once

#include "query/ServerAddress.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Qvl::Query
{

using ByteVector = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

// Exactly the text's bytes, nothing added.
ByteVector MakePacket(std::string_view text);

inline ByteSpan AsBytes(const ByteVector& bytes)
{
    return ByteSpan(bytes);
}

// Four address bytes and two port bytes, both big-endian.
SServerAddress DecodeAddress6(std::span<const std::uint8_t, 6> bytes);

// Whether the datagram begins with exactly these bytes.
bool StartsWith(ByteSpan datagram, std::string_view prefix);

} // namespace Qvl::Query
