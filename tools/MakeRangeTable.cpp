// Build-time tool: turns the DB-IP "IP to Country Lite" IPv4 CSV into the compiled-in range table.
//   make_range_table <dbip-country-ipv4.csv> <output.bin>

#include "tools/RangeTableBuilder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace
{

// Prints the message with the tool's prefix on stderr and returns 1, so main can return the result
// directly as its exit code.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "make_range_table: %s\n", message.c_str());
    return 1;
}

// Only a count of exactly 1 stays singular: "1 row", "0 rows", "2 rows".
std::string Plural(std::size_t count, const char* word)
{
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return Fail("usage: make_range_table <ipv4 csv> <output file>");
    const std::string csvPath = argv[1];
    const std::string outPath = argv[2];

    std::ifstream in(csvPath, std::ios::binary);
    if (!in)
        return Fail("cannot read '" + csvPath + "': " + std::strerror(errno));
    // The whole file is read into memory in binary mode; bad() catches a read error, while
    // reaching end of file is the normal finish.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return Fail("cannot read '" + csvPath + "': " + std::strerror(errno));

    auto parsed = Qvl::Geo::ParseIpCountryCsv(text);
    if (!parsed)
        return Fail("'" + csvPath + "' line " + std::to_string(parsed.Error().line) + ": " +
                    std::string(Qvl::Geo::RangeTableErrorText(parsed.Error().error)));
    const std::size_t rowCount = parsed->rows.size();
    // A parse that succeeds with no IPv4 rows is still refused, so an empty table is never
    // written.
    if (rowCount == 0)
        return Fail("'" + csvPath + "' holds no IPv4 rows");

    // The rows are moved into the builder, which is why rowCount was taken beforehand.
    const auto built = Qvl::Geo::BuildRangeTable(std::move(parsed->rows));
    if (!built)
        return Fail("'" + csvPath + "' line " + std::to_string(built.Error().line) + ": " +
                    std::string(Qvl::Geo::RangeTableErrorText(built.Error().error)));

    // Write beside the target and rename, so a failed run never leaves a half table that looks current.
    const std::string tempPath = outPath + ".tmp";
    {
        // trunc discards any leftover temporary file from an earlier failed run.
        std::ofstream out(tempPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(built->bytes.data()),
                  static_cast<std::streamsize>(built->bytes.size()));
        // Closing before the check makes flush failures show in the stream state.
        out.close();
        if (!out)
        {
            std::remove(tempPath.c_str());
            return Fail("cannot write '" + tempPath + "'");
        }
    }
    if (std::rename(tempPath.c_str(), outPath.c_str()) != 0)
    {
        // errno is captured before remove, which may overwrite it.
        const std::string reason = std::strerror(errno);
        std::remove(tempPath.c_str());
        return Fail("cannot rename '" + tempPath + "' to '" + outPath + "': " + reason);
    }

    std::printf("IPv4 country range table: %s (%s skipped as IPv6), %s, %zu bytes\n",
                Plural(rowCount, "row").c_str(), Plural(parsed->ipv6Rows, "row").c_str(),
                Plural(built->ranges, "range").c_str(), built->bytes.size());
    // Builds a list such as "XX (3 rows), YY (1 row)" from the codes the builder could not match.
    std::string unknown;
    for (const auto& code : built->unknownCodes)
    {
        if (!unknown.empty())
            unknown += ", ";
        unknown += code.code;
        unknown += " (" + Plural(code.rows, "row") + ")";
    }
    std::printf("Codes the country table lacks, stored as no country: %s\n",
                unknown.empty() ? "none" : unknown.c_str());
    // Country codes that received no rows are joined with single spaces.
    std::string missing;
    for (const auto& code : built->countriesWithoutRows)
    {
        if (!missing.empty())
            missing += ' ';
        missing += code;
    }
    std::printf("Countries without rows: %s\n", missing.empty() ? "none" : missing.c_str());
    return 0;
}
