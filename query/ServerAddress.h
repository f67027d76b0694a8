#pragma once

#include "core/Result.h"
#include "query/ParseError.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Qvl::Query
{

// An IPv4 server address and UDP port, both in host byte order (first octet in the top byte).
struct SServerAddress
{
    // "255.255.255.255:65535", the longest text form.
    static constexpr std::size_t MaxTextLength = 21;

    std::uint32_t ip = 0;
    std::uint16_t port = 0;

    // Reads "a.b.c.d:port" strictly: four decimal octets, a port from 1 to 65535, nothing else.
    static Prx::CResult<SServerAddress, EParseError> Parse(std::string_view text);

    // Writes the text form into the buffer without a terminating zero; the view points into it.
    std::string_view Format(std::span<char, MaxTextLength> buffer) const;
    std::string ToString() const;

    // Whether a server on the public Internet can have this address.
    bool IsPublic() const;

    bool operator==(const SServerAddress&) const = default;
};

// Names a server in maps and orders; equal keys mean the same server.
constexpr std::uint64_t ServerKey(const SServerAddress& address)
{
    return (std::uint64_t{address.ip} << 16) | address.port;
}

// The address a key names; only the low 48 bits of a key are read.
constexpr SServerAddress AddressOfKey(std::uint64_t key)
{
    return {static_cast<std::uint32_t>(key >> 16), static_cast<std::uint16_t>(key & 0xFFFFu)};
}

} // namespace Qvl::Query
