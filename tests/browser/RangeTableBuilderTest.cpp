/*
 * Tests that turn IPv4-to-country CSV text into a packed range table. ParseIpCountryCsv reads the
 * rows and reports the first malformed one with its line. BuildRangeTable then orders them, fills
 * gaps with ranges that have no country, merges touching ranges of one country and refuses
 * overlaps. Each table is read back through RangeCount, RangeStart and RangeCountry, so the cases
 * compare readable start addresses and codes rather than bytes.
 */
#include "tools/RangeTableBuilder.h"

#include "browser/CountryLookup.h"
#include "browser/CountryTable.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Geo = Qvl::Geo;

namespace
{

using SRanges = std::vector<std::pair<std::string, std::string>>; // first address, country code ("" = none)

// Writes the address as four decimal octets, most significant first; the top octet needs no mask
// because a 32-bit value shifted right by 24 keeps only eight bits.
std::string Dotted(std::uint32_t ip)
{
    return std::to_string(ip >> 24) + '.' + std::to_string(ip >> 16 & 255) + '.' +
           std::to_string(ip >> 8 & 255) + '.' + std::to_string(ip & 255);
}

// Decodes every range into its dotted start address and the code that GetCountry gives for its
// country index.
SRanges Ranges(const std::vector<std::uint8_t>& table)
{
    SRanges ranges;
    for (std::size_t i = 0; i < Geo::RangeCount(table); ++i)
        ranges.emplace_back(Dotted(Geo::RangeStart(table, i)),
                            std::string(Geo::GetCountry(Geo::RangeCountry(table, i)).code));
    return ranges;
}

// Chains parsing and building, and returns an empty table after a failed step, so the test goes on
// to report mismatches instead of reading a missing value.
Geo::SRangeTable Build(std::string_view csv)
{
    auto rows = Geo::ParseIpCountryCsv(csv);
    EXPECT_TRUE(rows.HasValue());
    if (!rows)
        return {};
    auto table = Geo::BuildRangeTable(std::move(rows->rows));
    EXPECT_TRUE(table.HasValue());
    return table ? std::move(*table) : Geo::SRangeTable{};
}

TEST(RangeTableBuilder, GapsHaveNoCountryAndEqualNeighboursMerge)
{
    // Out of order, with CRLF, an IPv6 row, two touching DE rows and an unknown code beside a gap.
    const auto table = Build("2.0.0.0,2.0.0.255,DE\r\n"
                             "1.0.0.0,1.0.0.255,AU\r\n"
                             "2001:200::,2001:200:ffff::,JP\r\n"
                             "2.0.1.0,2.0.1.255,DE\r\n"
                             "2.0.2.0,2.0.2.255,NF\r\n"
                             "3.0.0.0,3.0.0.255,NF\r\n");
    const SRanges expected = {
        {"0.0.0.0", ""}, {"1.0.0.0", "AU"}, {"1.0.1.0", ""}, {"2.0.0.0", "DE"}, {"2.0.2.0", ""},
    };
    EXPECT_EQ(Ranges(table.bytes), expected);
    EXPECT_EQ(table.ranges, expected.size());
    // Five ranges take 4 + 5 * 5 = 29 bytes.
    EXPECT_EQ(table.bytes.size(), 4 + 5 * expected.size());
    ASSERT_EQ(table.unknownCodes.size(), 1u);
    EXPECT_EQ(table.unknownCodes[0].code, "NF");
    EXPECT_EQ(table.unknownCodes[0].rows, 2u);
    // Only AU and DE have rows, so every other known country is reported as having none.
    EXPECT_EQ(table.countriesWithoutRows.size(), Geo::CountryCount() - 2);
}

TEST(RangeTableBuilder, RowsReachingBothEndsLeaveNoEdgeGaps)
{
    const auto table = Build("0.0.0.0,127.255.255.255,FR\n128.0.0.0,255.255.255.255,ZW");
    const SRanges expected = {{"0.0.0.0", "FR"}, {"128.0.0.0", "ZW"}};
    EXPECT_EQ(Ranges(table.bytes), expected);
    EXPECT_TRUE(table.unknownCodes.empty());
}

TEST(RangeTableBuilder, MalformedRowsAreRefusedWithTheirLine)
{
    const struct
    {
        std::string_view csv;
        Geo::ERangeTableError error;
        std::size_t line;
    } cases[] = {
        {"1.0.0.0,1.0.0.255", Geo::ERangeTableError::BadFieldCount, 1},
        {"1.0.0.0,1.0.0.255,AU,x", Geo::ERangeTableError::BadFieldCount, 1},
        {"1.0.0.0,1.0.0.255,AU\n\n1.0.1.0,1.0.1,AU", Geo::ERangeTableError::BadAddress, 3},
        {"256.0.0.0,256.0.0.1,AU", Geo::ERangeTableError::BadAddress, 1},
        {"1.0.0.0.0,1.0.0.1,AU", Geo::ERangeTableError::BadAddress, 1},
        {"1.0.0.-0,1.0.0.1,AU", Geo::ERangeTableError::BadAddress, 1},
        {"1.0.0.0,1.0.0.1,au", Geo::ERangeTableError::BadCode, 1},
        {"1.0.0.0,1.0.0.1,AUS", Geo::ERangeTableError::BadCode, 1},
        {"1.0.0.0,1.0.0.1,", Geo::ERangeTableError::BadCode, 1},
        {"1.0.0.9,1.0.0.1,AU", Geo::ERangeTableError::LastBeforeFirst, 1},
    };
    for (const auto& c : cases)
    {
        const auto rows = Geo::ParseIpCountryCsv(c.csv);
        ASSERT_FALSE(rows.HasValue()) << c.csv;
        EXPECT_EQ(rows.Error().error, c.error) << c.csv;
        EXPECT_EQ(rows.Error().line, c.line) << c.csv;
    }
}

TEST(RangeTableBuilder, OverlappingRowsAreRefused)
{
    // Each row is well formed on its own, so parsing succeeds; the overlap is found by
    // BuildRangeTable, which reports the line of the second row.
    auto rows = Geo::ParseIpCountryCsv("1.0.0.0,1.0.0.255,AU\n1.0.0.128,1.0.1.255,CN\n");
    ASSERT_TRUE(rows.HasValue());
    const auto table = Geo::BuildRangeTable(std::move(rows->rows));
    ASSERT_FALSE(table.HasValue());
    EXPECT_EQ(table.Error().error, Geo::ERangeTableError::Overlap);
    EXPECT_EQ(table.Error().line, 2u);
}

} // namespace
