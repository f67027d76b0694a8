/*
 * Byte helpers for the wire protocols: text to packet bytes, six-byte address records to
 * addresses, and prefix tests on datagrams.
 */
#include "query/Packet.h"

#include <algorithm>

namespace Qvl::Query
{

ByteVector MakePacket(std::string_view text)
{
    ByteVector packet(text.size());
    std::transform(text.begin(), text.end(), packet.begin(),
                   [](char c) { return static_cast<std::uint8_t>(c); });
    return packet;
}

SServerAddress DecodeAddress6(std::span<const std::uint8_t, 6> bytes)
{
    // For bytes C0 A8 01 02 6D 38 the IP is 0xC0A80102 and the port 0x6D38, which is 27960.
    const std::uint32_t ip = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                             (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
    const auto port = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    return SServerAddress{ip, port};
}

bool StartsWith(ByteSpan datagram, std::string_view prefix)
{
    // The size test comes first so the comparison never reads past the datagram; an empty prefix
    // matches any datagram.
    return datagram.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), datagram.begin(),
                      [](char expected, std::uint8_t byte)
                      { return static_cast<std::uint8_t>(expected) == byte; });
}

} // namespace Qvl::Query
