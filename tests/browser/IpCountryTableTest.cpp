/*
 * Checks the generated IP-to-country table against the CSV database it was built from. The first
 * test checks shape: size 5 * count + 4, a first start of 0, strictly ascending starts, differing
 * countries in neighbouring ranges and at least one range per country. The second parses each
 * "first,last,code" row and looks up its two ends, then rebuilds the expected no-country blocks
 * from the reserved blocks plus rows with unknown codes, merges touching ones and compares them
 * with the table's NoCountry ranges. PrintTo lets gtest show mismatched blocks in dotted form.
 */
#include "browser/CountryLookup.h"
#include "browser/CountryTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace Geo = Qvl::Geo;

namespace
{

// An inclusive address range, first to last.
struct SBlock
{
    std::uint32_t first;
    std::uint32_t last;
    bool operator==(const SBlock&) const = default;
};

// Sits beside SBlock so gtest picks it up when printing failed comparisons of blocks.
void PrintTo(const SBlock& block, std::ostream* out)
{
    const auto dotted = [out](std::uint32_t ip)
    { *out << (ip >> 24) << '.' << (ip >> 16 & 255) << '.' << (ip >> 8 & 255) << '.' << (ip & 255); };
    dotted(block.first);
    *out << " - ";
    dotted(block.last);
}

constexpr std::uint32_t Ip(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    return a << 24 | b << 16 | c << 8 | d;
}

// The shift is done in 64 bits so a prefix of 0 stays defined; Cidr(Ip(10, 0, 0, 0), 8) ends at
// 10.255.255.255.
constexpr SBlock Cidr(std::uint32_t start, int bits)
{
    return {start, start + static_cast<std::uint32_t>((std::uint64_t{1} << (32 - bits)) - 1)};
}

// Addresses no database row covers: "this network", private, shared, loopback, link-local, documentation,
// benchmarking and relay blocks, and everything from multicast up.
const std::vector<SBlock> ReservedBlocks = {
    Cidr(Ip(0, 0, 0, 0), 8),      Cidr(Ip(10, 0, 0, 0), 8),
    Cidr(Ip(100, 64, 0, 0), 10),  Cidr(Ip(127, 0, 0, 0), 8),
    Cidr(Ip(169, 254, 0, 0), 16), Cidr(Ip(172, 16, 0, 0), 12),
    Cidr(Ip(192, 0, 0, 0), 24),   Cidr(Ip(192, 0, 2, 0), 24),
    Cidr(Ip(192, 88, 99, 0), 24), Cidr(Ip(192, 168, 0, 0), 16),
    Cidr(Ip(198, 18, 0, 0), 15),  Cidr(Ip(198, 51, 100, 0), 24),
    Cidr(Ip(203, 0, 113, 0), 24), {Ip(224, 0, 0, 0), Ip(255, 255, 255, 255)},
};

struct SCsvRow
{
    std::uint32_t first;
    std::uint32_t last;
    std::array<char, 2> code;
    std::string_view Code() const { return {code.data(), code.size()}; }
};

// The numeric form of the database the table was generated from: "first,last,code" per line.
std::vector<SCsvRow> ReadDatabase()
{
    // Opening at the end makes tellg the file size; a failed open gives -1, clamped to 0, so the
    // text is empty and the caller's empty check fails.
    std::ifstream in(QUORVEL_DBIP_IPV4_NUM_CSV, std::ios::binary | std::ios::ate);
    std::string text(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    std::vector<SCsvRow> rows;
    // Only a capacity guess of about 20 bytes per row.
    rows.reserve(text.size() / 20);
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end)
    {
        SCsvRow row;
        auto first = std::from_chars(p, end, row.first);
        // first.ptr + 1 steps over the separator after the first number.
        auto last = std::from_chars(first.ptr + 1, end, row.last);
        // last.ptr + 3 must not pass end: one separator plus two code characters.
        if (first.ec != std::errc{} || last.ec != std::errc{} || last.ptr + 3 > end)
        {
            ADD_FAILURE() << "unreadable database row at byte " << (p - text.data());
            return {};
        }
        std::copy_n(last.ptr + 1, 2, row.code.begin());
        rows.push_back(std::move(row));
        // Continues at the start of the next line.
        p = std::find(last.ptr, end, '\n') + 1;
    }
    return rows;
}

// Each range ends one below the next start; the last one reaches 255.255.255.255.
std::vector<SBlock> NoCountryRanges(std::span<const std::uint8_t> table)
{
    std::vector<SBlock> blocks;
    const std::size_t count = Geo::RangeCount(table);
    for (std::size_t i = 0; i < count; ++i)
        if (Geo::RangeCountry(table, i) == Geo::NoCountry)
            blocks.push_back({Geo::RangeStart(table, i),
                              i + 1 < count ? Geo::RangeStart(table, i + 1) - 1 : Ip(255, 255, 255, 255)});
    return blocks;
}

TEST(IpCountryTable, IsWellFormedWithAscendingStartsAndNoEqualNeighbours)
{
    const auto table = Geo::IpCountryTable();
    const std::size_t count = Geo::RangeCount(table);
    // Rejects a near-empty table before the shape checks.
    ASSERT_GT(count, 100000u);
    ASSERT_EQ(table.size(), 5 * count + 4);
    // A first start of 0 means every address lies in some range, so lookups never fall below the
    // table.
    EXPECT_EQ(Geo::RangeStart(table, 0), 0u);

    std::vector<bool> present(Geo::CountryCount(), false);
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint8_t country = Geo::RangeCountry(table, i);
        // A country byte is either a valid index or NoCountry.
        ASSERT_TRUE(country < Geo::CountryCount() || country == Geo::NoCountry) << "range " << i;
        if (country != Geo::NoCountry)
            present[country] = true;
        if (i > 0)
        {
            ASSERT_LT(Geo::RangeStart(table, i - 1), Geo::RangeStart(table, i)) << "range " << i;
            // Equal neighbours are forbidden, so each NoCountry range is maximal and can be
            // compared with the merged list below.
            ASSERT_NE(Geo::RangeCountry(table, i - 1), country) << "range " << i;
        }
    }
    // Every country in the table must own at least one range.
    for (std::size_t i = 0; i < present.size(); ++i)
        EXPECT_TRUE(present[i]) << Geo::Countries()[i].code << " has no range";
}

TEST(IpCountryTable, MatchesEveryRowOfTheDatabase)
{
    const auto rows = ReadDatabase();
    ASSERT_FALSE(rows.empty());

    // Starts from the reserved blocks, since the database has no rows there.
    std::vector<SBlock> expectedNoCountry = ReservedBlocks;
    for (const SCsvRow& row : rows)
    {
        const std::int32_t index = Geo::FindCountry(row.Code());
        // Codes the country table lacks must look up as NoCountry.
        const std::int32_t expected = index < 0 ? Geo::NoCountry : index;
        // Only each row's two ends are probed.
        ASSERT_EQ(Geo::LookupCountry(row.first), expected) << row.Code() << " from " << row.first;
        ASSERT_EQ(Geo::LookupCountry(row.last), expected) << row.Code() << " to " << row.last;
        if (index < 0)
            expectedNoCountry.push_back({row.first, row.last});
    }

    // The reserved blocks and the rows whose codes the country table lacks are the only ranges without a
    // country; touching ones are one range.
    std::sort(expectedNoCountry.begin(), expectedNoCountry.end(),
              [](const SBlock& a, const SBlock& b) { return a.first < b.first; });
    std::vector<SBlock> merged;
    for (const SBlock& block : expectedNoCountry)
    {
        if (!merged.empty() && std::uint64_t{merged.back().last} + 1 == block.first)
            merged.back().last = block.last;
        else
            merged.push_back(block);
    }
    // Both sides are sorted and maximal, so equality holds only if the table has exactly these
    // no-country ranges.
    EXPECT_EQ(NoCountryRanges(Geo::IpCountryTable()), merged);
}

} // namespace
