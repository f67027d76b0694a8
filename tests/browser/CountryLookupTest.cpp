/*
 * Tests the Qvl::Geo range table readers against tables built byte by byte: a little-endian 32-bit
 * count N, then N little-endian 32-bit starts, then N one-byte country indices. FindRange gives
 * the country of the last range whose start is at or below the address, or -1 below the first
 * start, and a randomized test checks this against a linear scan. Malformed tables, including
 * counts whose size arithmetic overflows, must read as zero ranges. LookupCountry over the
 * built-in table is checked for reserved addresses.
 */
#include "browser/CountryLookup.h"

#include "browser/CountryTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace Geo = Qvl::Geo;

namespace
{

// Lowest byte first: 0x01020304 is appended as 04 03 02 01.
void PutLe32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Writes all starts, then all countries, not interleaved; three ranges give 4 + 12 + 3 = 19 bytes,
// the 5 * N + 4 size the malformed cases probe.
std::vector<std::uint8_t> MakeTable(const std::vector<std::pair<std::uint32_t, std::uint8_t>>& ranges)
{
    std::vector<std::uint8_t> bytes;
    PutLe32(bytes, static_cast<std::uint32_t>(ranges.size()));
    for (const auto& range : ranges)
        PutLe32(bytes, range.first);
    for (const auto& range : ranges)
        bytes.push_back(range.second);
    return bytes;
}

// a is the most significant byte, so Ip(1, 2, 3, 4) is 0x01020304.
constexpr std::uint32_t Ip(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    return a << 24 | b << 16 | c << 8 | d;
}

TEST(FindRange, RangeBoundariesBelongToTheRightRange)
{
    const auto table = MakeTable({{Ip(1, 0, 0, 0), 12}, {Ip(1, 2, 3, 4), 54}, {Ip(2, 0, 0, 0), 255}});
    // Each pair of cases sits on either side of a boundary.
    const struct
    {
        std::uint32_t ip;
        std::int32_t country;
    } cases[] = {
        {0, -1}, // below the first start
        {Ip(0, 255, 255, 255), -1},
        {Ip(1, 0, 0, 0), 12}, // first address of a range
        {Ip(1, 2, 3, 3), 12}, // last address before the next range
        {Ip(1, 2, 3, 4), 54}, // start of the next range
        {Ip(1, 255, 255, 255), 54},
        {Ip(2, 0, 0, 0), 255},         // a no-country range comes back as 255, not -1
        {Ip(255, 255, 255, 255), 255}, // the last range reaches the top
    };
    for (const auto& c : cases)
        EXPECT_EQ(Geo::FindRange(table, c.ip), c.country) << std::hex << c.ip;

    // The accessors index ranges in table order, starting at 0.
    ASSERT_EQ(Geo::RangeCount(table), 3u);
    EXPECT_EQ(Geo::RangeStart(table, 1), Ip(1, 2, 3, 4));
    EXPECT_EQ(Geo::RangeCountry(table, 1), 54);
    EXPECT_EQ(Geo::RangeCountry(table, 2), 255);
}

TEST(FindRange, ReadsStartsAsLittleEndianBytes)
{
    // One range: count 1, start bytes 04 03 02 01, country 7, nine bytes in all, which is 5 * 1 +
    // 4.
    const std::vector<std::uint8_t> table = {1, 0, 0, 0, 0x04, 0x03, 0x02, 0x01, 7};
    EXPECT_EQ(Geo::RangeStart(table, 0), 0x01020304u);
    EXPECT_EQ(Geo::FindRange(table, 0x01020303u), -1);
    EXPECT_EQ(Geo::FindRange(table, 0x01020304u), 7);
}

TEST(FindRange, AgreesWithALinearScan)
{
    // A fixed seed makes every run draw the same tables.
    std::mt19937 random(20240611);
    for (std::size_t count = 1; count <= 70; ++count)
    {
        // Starts fall in 0 to 4095, so probing up to 4099 also covers addresses past the last
        // start.
        std::vector<std::uint32_t> starts(count);
        for (auto& start : starts)
            start = random() % 4096;
        std::sort(starts.begin(), starts.end());
        // Removing repeats keeps starts strictly ascending, leaving fewer ranges than count when
        // draws collide.
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        std::vector<std::pair<std::uint32_t, std::uint8_t>> ranges;
        for (std::size_t i = 0; i < starts.size(); ++i)
            ranges.emplace_back(starts[i], static_cast<std::uint8_t>(i));
        const auto table = MakeTable(ranges);

        for (std::uint32_t ip = 0; ip < 4100; ++ip)
        {
            std::int32_t expected = -1;
            // With starts {5, 9}: ip 4 stays -1, ip 7 gives 0, ip 9 gives 1.
            for (std::size_t i = 0; i < starts.size() && starts[i] <= ip; ++i)
                expected = static_cast<std::int32_t>(i);
            ASSERT_EQ(Geo::FindRange(table, ip), expected) << "ranges " << starts.size() << ", ip " << ip;
        }
    }
}

TEST(FindRange, MalformedTablesHoldNoRanges)
{
    // good is 14 bytes; both neighbours must be rejected, so the size must match 5 * N + 4
    // exactly.
    const auto good = MakeTable({{0, 1}, {100, 2}});
    const std::vector<std::uint8_t> oneShort(good.begin(), good.end() - 1);
    auto oneTooMany = good;
    oneTooMany.push_back(3);
    // N = 858993460 and 3435973838: 5 * N + 4 wraps in 32 bits to 8 and to 10, these tables' sizes.
    const std::vector<std::uint8_t> wrapsToEight = {0x34, 0x33, 0x33, 0x33, 0, 0, 0, 0};
    const std::vector<std::uint8_t> wrapsToTen = {0xCE, 0xCC, 0xCC, 0xCC, 0, 0, 0, 0, 0, 0};
    // A count of 0xFFFFFFFF needs far more bytes than the nine given.
    const std::vector<std::uint8_t> largestCount = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0};

    const struct
    {
        const char* what;
        std::vector<std::uint8_t> table;
    } cases[] = {
        {"empty", {}},
        {"shorter than the count", {1, 0, 0}},
        {"zero ranges", {0, 0, 0, 0}},
        {"one byte short", oneShort},
        {"one byte too many", oneTooMany},
        {"count wrapping to 8 bytes", wrapsToEight},
        {"count wrapping to 10 bytes", wrapsToTen},
        {"largest count", largestCount},
    };
    // A zero count passes the size rule with four bytes, yet must still give no ranges.
    for (const auto& c : cases)
    {
        EXPECT_EQ(Geo::RangeCount(c.table), 0u) << c.what;
        // 0 and 100 are starts in the good table, so these probes would find countries if a
        // malformed table were read.
        for (const std::uint32_t ip : {0u, 99u, 100u, 0xFFFFFFFFu})
            EXPECT_EQ(Geo::FindRange(c.table, ip), -1) << c.what << ", ip " << ip;
    }
}

TEST(LookupCountry, PrivateAndReservedAddressesHaveNoCountry)
{
    // LookupCountry reports NoCountry here, not FindRange's -1.
    for (const std::uint32_t ip :
         {Ip(0, 0, 0, 0), Ip(10, 1, 2, 3), Ip(127, 0, 0, 1), Ip(192, 168, 1, 1), Ip(255, 255, 255, 255)})
        EXPECT_EQ(Geo::LookupCountry(ip), Geo::NoCountry) << std::hex << ip;
}

} // namespace
