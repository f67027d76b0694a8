/*
 * Parses dotted IPv4 "a.b.c.d:port" text into a packed address, formats it back, and classifies
 * addresses that no public server can have.
 */
#include "query/ServerAddress.h"

#include <fmt/format.h>

#include <algorithm>

namespace Qvl::Query
{
namespace
{

// A non-empty run of decimal digits whose value is at most `maximum`. Leading zeros are fine; the
// value is capped as it grows, so a long run of digits cannot wrap around into range.
bool ParseBoundedDecimal(std::string_view text, std::uint32_t maximum, std::uint32_t& value)
{
    if (text.empty())
    {
        return false;
    }
    std::uint32_t result = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
        {
            return false;
        }
        // The check after every digit keeps result at most maximum*10+9, e.g. 655359 for ports,
        // well inside uint32.
        result = result * 10 + static_cast<std::uint32_t>(c - '0');
        if (result > maximum)
        {
            return false;
        }
    }
    value = result;
    return true;
}

} // namespace

Prx::CResult<SServerAddress, EParseError> SServerAddress::Parse(std::string_view text)
{
    const auto malformed = Prx::MakeError(EParseError::Malformed);

    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos)
    {
        return malformed;
    }
    std::string_view host = text.substr(0, colon);
    const std::string_view portText = text.substr(colon + 1);

    std::uint32_t ip = 0;
    for (int field = 0; field < 4; ++field)
    {
        const std::size_t dot = host.find('.');
        const bool last = field == 3;
        // A dot must follow each of the first three fields and none the fourth, so "1.2.3" and
        // "1.2.3.4.5" both fail.
        if (last != (dot == std::string_view::npos))
        {
            return malformed;
        }
        std::uint32_t octet = 0;
        if (!ParseBoundedDecimal(host.substr(0, dot), 255, octet))
        {
            return malformed;
        }
        ip = (ip << 8) | octet;
        host = last ? std::string_view() : host.substr(dot + 1);
    }

    std::uint32_t port = 0;
    // Empty text, values over 65535 and port 0 are all rejected.
    if (!ParseBoundedDecimal(portText, 65535, port) || port == 0)
    {
        return malformed;
    }
    return SServerAddress{ip, static_cast<std::uint16_t>(port)};
}

std::string_view SServerAddress::Format(std::span<char, MaxTextLength> buffer) const
{
    const auto result = fmt::format_to_n(buffer.data(), buffer.size(), "{}.{}.{}.{}:{}", (ip >> 24) & 0xFFu,
                                         (ip >> 16) & 0xFFu, (ip >> 8) & 0xFFu, ip & 0xFFu, port);
    // format_to_n reports the full length even when it truncates, so the view is clipped to the
    // buffer.
    const auto written = std::min(static_cast<std::size_t>(result.size), buffer.size());
    return std::string_view(buffer.data(), written);
}

std::string SServerAddress::ToString() const
{
    char buffer[MaxTextLength];
    return std::string(Format(buffer));
}

bool SServerAddress::IsPublic() const
{
    const std::uint32_t first = ip >> 24;
    const std::uint32_t second = (ip >> 16) & 0xFFu;
    if (port == 0)
    {
        return false;
    }
    // Rejects 0/8, 10/8, loopback 127/8 and everything from 224 upward.
    if (first == 0 || first == 10 || first == 127 || first >= 224)
    {
        return false;
    }
    if (first == 100 && second >= 64 && second <= 127) // carrier-grade NAT
    {
        return false;
    }
    if (first == 169 && second == 254) // link-local
    {
        return false;
    }
    // The 172.16/12 and 192.168/16 private ranges.
    if (first == 172 && second >= 16 && second <= 31)
    {
        return false;
    }
    if (first == 192 && second == 168)
    {
        return false;
    }
    return true;
}

} // namespace Qvl::Query
