#pragma once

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

// ContainsNoCase with one needle over many haystacks: the needle is looked at once, so that the search filter
// tests many positions of each server's text at a time. The needle's bytes must outlive the finder.
class CNoCaseFinder
{
public:
    explicit CNoCaseFinder(std::string_view needle);

    bool IsIn(std::string_view haystack) const;

private:
    bool IsAt(std::string_view haystack, std::size_t start) const;

    std::string_view m_needle;
    // Two bytes of the needle that a position must show before the rest is compared: the first, and the
    // last one that differs from it (the last byte when all are alike), so runs of one letter stay cheap.
    std::size_t m_probe = 0;
    std::uint8_t m_firstFolded = 0;
    std::uint8_t m_probeFolded = 0;
};

} // namespace Qvl::Browser
