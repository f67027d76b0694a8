#include "browser/CountryLookup.h"

namespace Qvl::Geo
{
namespace
{

constexpr std::size_t HeaderSize = 4;
constexpr std::size_t BytesPerRange = 5;

// Byte by byte, so the table reads the same on any host; compilers turn this into one load.
std::uint32_t ReadLe32(const std::uint8_t* bytes) noexcept
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

} // namespace

std::size_t RangeCount(std::span<const std::uint8_t> table) noexcept
{
    if (table.size() < HeaderSize)
        return 0;
    // In 64 bits, so that 5 * N + 4 of a huge N cannot wrap round to the size of a small table.
    const std::uint64_t count = ReadLe32(table.data());
    const std::uint64_t expected = BytesPerRange * count + HeaderSize;
    return expected == table.size() ? static_cast<std::size_t>(count) : 0;
}

std::uint32_t RangeStart(std::span<const std::uint8_t> table, std::size_t i) noexcept
{
    return ReadLe32(table.data() + HeaderSize + 4 * i);
}

std::uint8_t RangeCountry(std::span<const std::uint8_t> table, std::size_t i) noexcept
{
    return table[HeaderSize + 4 * std::size_t{ReadLe32(table.data())} + i];
}

std::int32_t FindRange(std::span<const std::uint8_t> table, std::uint32_t ip) noexcept
{
    const std::size_t count = RangeCount(table);
    if (count == 0)
        return -1;
    const std::uint8_t* const starts = table.data() + HeaderSize;

    // Upper bound without branches on the data: p = the number of starts at or below ip.
    std::size_t base = 0;
    std::size_t length = count;
    while (length > 1)
    {
        const std::size_t half = length / 2;
        if (ReadLe32(starts + 4 * (base + half)) <= ip)
            base += half;
        length -= half;
    }
    const std::size_t p = base + (ReadLe32(starts + 4 * base) <= ip ? 1 : 0);
    if (p == 0)
        return -1;
    return starts[4 * count + p - 1];
}

std::int32_t LookupCountry(std::uint32_t ip) noexcept
{
    return FindRange(IpCountryTable(), ip);
}

} // namespace Qvl::Geo
