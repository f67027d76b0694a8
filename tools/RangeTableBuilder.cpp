/*
 * Turns IP-to-country CSV text into a compact lookup table. ParseIpCountryCsv splits the text into
 * validated IPv4 rows, counting and skipping IPv6 rows. BuildRangeTable sorts those rows, fills
 * the gaps, maps codes to country table positions and writes the result as bytes. Each step stops
 * at the first bad row and reports the error kind and the 1-based line, which RangeTableErrorText
 * turns into a message.
 */
#include "tools/RangeTableBuilder.h"

#include "browser/CountryTable.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>

namespace Qvl::Geo
{
namespace
{

// Indexed by the ERangeTableError value, so the entries must stay in the enum's order.
constexpr std::array<std::string_view, 5> ErrorTexts{
    "expected three fields: first address, last address, country code",
    "malformed IPv4 address",
    "country code is not two upper-case letters",
    "last address lies before the first",
    "range overlaps the one before it",
};

bool ParseIpv4(std::string_view text, std::uint32_t& ip)
{
    std::uint32_t value = 0;
    for (int part = 0; part < 4; ++part)
    {
        if (part > 0)
        {
            if (text.empty() || text.front() != '.')
                return false;
            text.remove_prefix(1);
        }
        // Each octet must start with a digit, so "1..2.3" fails here.
        if (text.empty() || text.front() < '0' || text.front() > '9')
            return false;
        unsigned octet = 0;
        const auto [end, error] =
            std::from_chars(text.data(), text.data() + std::min<std::size_t>(text.size(), 3), octet);
        if (error != std::errc{} || octet > 255)
            return false;
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        // Octets are shifted in with the most significant first.
        value = value << 8 | octet;
    }
    if (!text.empty())
        return false;
    ip = value;
    return true;
}

bool IsCountryCode(std::string_view code)
{
    return code.size() == 2 && std::ranges::all_of(code, [](char c) { return c >= 'A' && c <= 'Z'; });
}

void AppendLe32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

} // namespace

// A value outside the table gives "unknown error" instead of an index past its end.
std::string_view RangeTableErrorText(ERangeTableError error) noexcept
{
    const auto index = static_cast<std::size_t>(error);
    return index < ErrorTexts.size() ? ErrorTexts[index] : "unknown error";
}

// Blank lines and a trailing newline are skipped but still counted, so reported line numbers match
// the file. A CRLF ending has its '\r' dropped.
Prx::CResult<SIpRows, SRangeTableProblem> ParseIpCountryCsv(std::string_view text)
{
    SIpRows result;
    std::size_t lineNumber = 0;
    while (!text.empty())
    {
        ++lineNumber;
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;

        std::array<std::string_view, 3> fields;
        std::size_t count = 0;
        // count ends as the number of commas. Only the first three fields are kept, and the last
        // one runs to the end of the line.
        for (std::size_t from = 0;; ++count)
        {
            const std::size_t comma = line.find(',', from);
            if (count < fields.size())
                fields[count] = line.substr(from, comma == std::string_view::npos ? comma : comma - from);
            if (comma == std::string_view::npos)
                break;
            from = comma + 1;
        }
        // Exactly two commas are required, so both "a,b,c,d" and "a,b" fail.
        if (count + 1 != fields.size())
            return Prx::MakeError(SRangeTableProblem{ERangeTableError::BadFieldCount, lineNumber});

        // A colon in either address marks an IPv6 row. It is counted before its fields are
        // validated, so its code is never checked.
        if (fields[0].find(':') != std::string_view::npos || fields[1].find(':') != std::string_view::npos)
        {
            ++result.ipv6Rows;
            continue;
        }
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        // The checks run in this order, so a row with both a bad address and a bad code reports
        // BadAddress.
        if (!ParseIpv4(fields[0], first) || !ParseIpv4(fields[1], last))
            return Prx::MakeError(SRangeTableProblem{ERangeTableError::BadAddress, lineNumber});
        if (last < first)
            return Prx::MakeError(SRangeTableProblem{ERangeTableError::LastBeforeFirst, lineNumber});
        if (!IsCountryCode(fields[2]))
            return Prx::MakeError(SRangeTableProblem{ERangeTableError::BadCode, lineNumber});
        result.rows.push_back(SIpRow{first, last, std::string(fields[2]), lineNumber});
    }
    return result;
}

// The output is a little-endian count N, then N little-endian range starts, then N country bytes,
// for 4 + 5N bytes in all. Starts begin at 0 and rise strictly. Each range runs up to the next
// start, and the last one up to 255.255.255.255.
Prx::CResult<SRangeTable, SRangeTableProblem> BuildRangeTable(std::vector<SIpRow> rows)
{
    // A stable sort keeps rows with the same first address in file order, so the later row is the
    // one reported as overlapping.
    std::ranges::stable_sort(rows, {}, &SIpRow::first);

    std::vector<std::uint32_t> starts;
    std::vector<std::uint8_t> countries;
    // A range whose country equals the previous one is skipped, which merges neighbours. Rows 0-9
    // "DE" and 10-19 "DE" give one start, 0. A gap followed by an unknown code also merges, since
    // both are NoCountry.
    const auto addRange = [&](std::uint32_t start, std::uint8_t country)
    {
        if (!countries.empty() && countries.back() == country)
            return;
        starts.push_back(start);
        countries.push_back(country);
    };

    std::map<std::string, std::size_t> unknown;
    std::vector<bool> present(CountryCount(), false);
    std::uint64_t next = 0; // first address not yet covered; 2^32 once the top is reached
    for (const SIpRow& row : rows)
    {
        // A row that starts inside the space already covered overlaps an earlier row. A row that
        // starts past next leaves a gap, which becomes a NoCountry range.
        if (row.first < next)
            return Prx::MakeError(SRangeTableProblem{ERangeTableError::Overlap, row.line});
        if (row.first > next)
            addRange(static_cast<std::uint32_t>(next), NoCountry);

        const std::int32_t index = FindCountry(row.code);
        if (index < 0)
            ++unknown[row.code];
        else
            present[static_cast<std::size_t>(index)] = true;
        addRange(row.first, index < 0 ? NoCountry : static_cast<std::uint8_t>(index));
        // Using 64 bits lets last = UINT32_MAX give 2^32 without wrapping to 0, which skips the
        // tail range below.
        next = std::uint64_t{row.last} + 1;
    }
    // With no rows, next is still 0, and the table is a single NoCountry range starting at 0.
    if (next <= UINT32_MAX)
        addRange(static_cast<std::uint32_t>(next), NoCountry);

    SRangeTable table;
    table.ranges = starts.size();
    table.bytes.reserve(4 + 5 * starts.size());
    AppendLe32(table.bytes, static_cast<std::uint32_t>(starts.size()));
    for (const std::uint32_t start : starts)
        AppendLe32(table.bytes, start);
    table.bytes.insert(table.bytes.end(), countries.begin(), countries.end());

    // Iterating the std::map gives unknownCodes sorted by code, each with its row count.
    for (auto& [code, count] : unknown)
        table.unknownCodes.push_back({code, count});
    for (std::size_t i = 0; i < present.size(); ++i)
        if (!present[i])
            table.countriesWithoutRows.emplace_back(Countries()[i].code);
    return table;
}

} // namespace Qvl::Geo
