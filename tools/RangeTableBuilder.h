#pragma once

#include "core/Result.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Qvl::Geo
{

// One IPv4 row of the IP-to-country database: an inclusive address range and a two-letter code.
struct SIpRow
{
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::string code;
    std::size_t line = 0; // 1-based line of the source file, for messages
};

enum class ERangeTableError : std::uint8_t
{
    BadFieldCount,
    BadAddress,
    BadCode,
    LastBeforeFirst,
    Overlap,
};

std::string_view RangeTableErrorText(ERangeTableError error) noexcept;

struct SRangeTableProblem
{
    ERangeTableError error = ERangeTableError::BadFieldCount;
    std::size_t line = 0;
};

struct SIpRows
{
    std::vector<SIpRow> rows;
    std::size_t ipv6Rows = 0; // rows skipped because they hold IPv6 addresses
};

// Reads "first,last,code" lines with dotted IPv4 addresses; IPv6 rows are counted and skipped.
Prx::CResult<SIpRows, SRangeTableProblem> ParseIpCountryCsv(std::string_view text);

struct SUnknownCode
{
    std::string code;
    std::size_t rows = 0;
};

struct SRangeTable
{
    std::vector<std::uint8_t> bytes;               // the table in its compiled-in layout
    std::size_t ranges = 0;                        // N
    std::vector<SUnknownCode> unknownCodes;        // codes the country table lacks, by code
    std::vector<std::string> countriesWithoutRows; // country table codes no row names
};

// Sorts the rows, fills every gap with NoCountry, maps codes to country table positions (codes it lacks
// become NoCountry) and merges neighbours with the same country.
Prx::CResult<SRangeTable, SRangeTableProblem> BuildRangeTable(std::vector<SIpRow> rows);

} // namespace Qvl::Geo
