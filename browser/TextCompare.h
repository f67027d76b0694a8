#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Qvl::Browser
{

// Only the 26 ASCII capitals fold; every other byte, each byte of a multi-byte UTF-8 sequence included,
// stays as it is and compares as an unsigned number.
constexpr std::uint8_t FoldAscii(std::uint8_t byte)
{
    return byte >= 'A' && byte <= 'Z' ? static_cast<std::uint8_t>(byte + ('a' - 'A')) : byte;
}

// Whether the haystack holds the needle, ASCII case-insensitively; an empty needle is everywhere.
bool ContainsNoCase(std::string_view haystack, std::string_view needle);

bool EqualsNoCase(std::string_view a, std::string_view b);

// -1 when a sorts first, 0 when equal, 1 when b sorts first; a proper prefix sorts first.
std::int8_t CompareNoCase(std::string_view a, std::string_view b);

// ContainsNoCase with one needle over many haystacks: the needle is prepared once, so that the search filter
// skips through each server's text instead of trying every position. The needle's bytes must outlive it.
class CNoCaseFinder
{
public:
    explicit CNoCaseFinder(std::string_view needle);

    bool IsIn(std::string_view haystack) const;

private:
    std::string_view m_needle;
    std::uint8_t m_lastFolded = 0;
    // How far the window may move when its last byte (folded) is the index.
    std::array<std::size_t, 256> m_shift{};
};

} // namespace Qvl::Browser
