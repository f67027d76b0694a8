/*
 * Tests SServerAddress parsing, formatting, the public-address check and ServerKey ordering. Parse
 * accepts only a dotted quad with a port from 1 to 65535, with leading zeros of any length, and
 * rejects everything else as Malformed. Formatting drops those zeros, and the longest address
 * exactly fills a buffer of MaxTextLength.
 */
#include "query/ServerAddress.h"

#include <gtest/gtest.h>

#include <array>

using namespace Qvl::Query;

namespace
{

// Packs four octets with the first in the top byte, so Ip(1, 2, 3, 4) is 0x01020304.
constexpr std::uint32_t Ip(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    return (a << 24) | (b << 16) | (c << 8) | d;
}

struct SParseCase
{
    std::string_view text;
    SServerAddress expected;
    std::string_view formatted;
};

} // namespace

TEST(ServerAddress, ParseReadsOctetsAndPort)
{
    // Each case is also formatted back, so Parse and ToString must agree on the form without
    // leading zeros.
    const SParseCase cases[] = {
        {"1.2.3.4:27960", {Ip(1, 2, 3, 4), 27960}, "1.2.3.4:27960"},
        {"001.002.003.004:00080", {Ip(1, 2, 3, 4), 80}, "1.2.3.4:80"},
        {"0.0.0.0:1", {0, 1}, "0.0.0.0:1"},
        {"255.255.255.255:65535", {0xFFFFFFFFu, 65535}, "255.255.255.255:65535"},
        {"0000000000192.168.0.1:0000000000000000027910", {Ip(192, 168, 0, 1), 27910}, "192.168.0.1:27910"},
    };
    for (const SParseCase& test : cases)
    {
        const auto parsed = SServerAddress::Parse(test.text);
        ASSERT_TRUE(parsed.HasValue()) << test.text;
        EXPECT_EQ(*parsed, test.expected) << test.text;
        EXPECT_EQ(parsed->ToString(), test.formatted);
    }
}

TEST(ServerAddress, ParseRejectsAnythingButStrictDottedQuadAndPort)
{
    // Covers empty and partial text, octets or ports out of range, spaces, signs, hex and IPv6
    // forms; each must fail with Malformed. For the wrap-around cases, 4294967376 is 2^32 + 80, so
    // a 32-bit accumulator that wrapped would read port 80.
    const std::string_view texts[] = {
        "",
        "1.2.3.4",
        "1.2.3.4:",
        "1.2.3.4:0",
        "1.2.3.4:65536",
        "1.2.3:80",
        "1.2.3.4.5:80",
        "1..3.4:80",
        ".1.2.3:80",
        "1.2.3.:80",
        "256.1.1.1:80",
        "[::1]:80",
        " 1.2.3.4:80",
        "1.2.3.4:80 ",
        "1.2.3.4: 80",
        "+1.2.3.4:80",
        "1.2.3.4:-80",
        "1.2.3.4:0x50",
        "a:b:1.2.3.4:80",
        // Long digit runs must not wrap around into range.
        "1.2.3.4:4294967376",
        "1.2.3.4:18446744073709551696",
        "4294967297.1.1.1:80",
        "1.2.3.18446744073709551620:80",
    };
    for (const std::string_view text : texts)
    {
        const auto parsed = SServerAddress::Parse(text);
        ASSERT_FALSE(parsed.HasValue()) << "'" << text << "'";
        EXPECT_EQ(parsed.Error(), EParseError::Malformed);
    }
}

TEST(ServerAddress, LongestTextFillsTheWholeBuffer)
{
    // Format writes into the caller's buffer and returns a view over it, as the pointer check
    // confirms; the widest address, 21 chars, fills it.
    std::array<char, SServerAddress::MaxTextLength> buffer{};
    const std::string_view text = SServerAddress{0xFFFFFFFFu, 65535}.Format(buffer);
    EXPECT_EQ(text, "255.255.255.255:65535");
    EXPECT_EQ(text.size(), 21u);
    EXPECT_EQ(text.data(), buffer.data());
}

TEST(ServerAddress, IsPublicExcludesPrivateReservedAndPortZero)
{
    struct SCase
    {
        SServerAddress address;
        bool isPublic;
    };
    const SCase cases[] = {
        {{Ip(10, 1, 2, 3), 27960}, false},       {{Ip(100, 64, 0, 1), 27960}, false},
        {{Ip(100, 127, 255, 255), 1}, false},    {{Ip(127, 0, 0, 1), 27960}, false},
        {{Ip(169, 254, 1, 1), 27960}, false},    {{Ip(172, 16, 0, 0), 27960}, false},
        {{Ip(172, 31, 255, 255), 27960}, false}, {{Ip(192, 168, 0, 1), 27960}, false},
        {{Ip(224, 0, 0, 1), 27960}, false},      {{Ip(255, 255, 255, 255), 27960}, false},
        {{Ip(0, 1, 2, 3), 27960}, false},        {{Ip(11, 0, 0, 1), 0}, false},
        {{Ip(172, 32, 0, 1), 27960}, true},      {{Ip(172, 15, 255, 255), 27960}, true},
        {{Ip(100, 128, 0, 1), 27960}, true},     {{Ip(100, 63, 255, 255), 27960}, true},
        {{Ip(11, 0, 0, 1), 27960}, true},        {{Ip(223, 255, 255, 255), 1}, true},
        {{Ip(169, 253, 1, 1), 27960}, true},     {{Ip(192, 0, 2, 1), 27960}, true},
        {{Ip(198, 18, 0, 1), 27960}, true},      {{Ip(192, 169, 0, 1), 27960}, true},
    };
    for (const SCase& test : cases)
    {
        EXPECT_EQ(test.address.IsPublic(), test.isPublic) << test.address.ToString();
    }
}

TEST(ServerAddress, KeyPutsAddressAbovePort)
{
    // 27960 is 0x6D38, so the key is the address shifted up 16 bits with the port in the low 16;
    // every port of a lower address sorts first.
    EXPECT_EQ(ServerKey({Ip(1, 2, 3, 4), 27960}), 0x0102'0304'6D38ull);
    EXPECT_EQ(ServerKey({0xFFFFFFFFu, 65535}), 0xFFFFFFFFFFFFull);
    EXPECT_LT(ServerKey({Ip(1, 2, 3, 4), 65535}), ServerKey({Ip(1, 2, 3, 5), 1}));
}
