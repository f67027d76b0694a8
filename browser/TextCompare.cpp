#include "browser/TextCompare.h"

namespace Qvl::Browser
{

namespace
{

std::uint8_t FoldedAt(std::string_view text, std::size_t i)
{
    return FoldAscii(static_cast<std::uint8_t>(text[i]));
}

bool EqualsFoldedAt(std::string_view haystack, std::size_t start, std::string_view needle)
{
    for (std::size_t i = 0; i < needle.size(); ++i)
    {
        if (FoldedAt(haystack, start + i) != FoldedAt(needle, i))
        {
            return false;
        }
    }
    return true;
}

} // namespace

bool ContainsNoCase(std::string_view haystack, std::string_view needle)
{
    if (needle.empty())
    {
        return true;
    }
    if (haystack.size() < needle.size())
    {
        return false;
    }
    const std::uint8_t first = FoldedAt(needle, 0);
    const std::size_t lastStart = haystack.size() - needle.size();
    for (std::size_t start = 0; start <= lastStart; ++start)
    {
        if (FoldedAt(haystack, start) == first && EqualsFoldedAt(haystack, start, needle))
        {
            return true;
        }
    }
    return false;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && EqualsFoldedAt(a, 0, b);
}

std::int8_t CompareNoCase(std::string_view a, std::string_view b)
{
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < common; ++i)
    {
        const std::uint8_t left = FoldedAt(a, i);
        const std::uint8_t right = FoldedAt(b, i);
        if (left != right)
        {
            return left < right ? std::int8_t{-1} : std::int8_t{1};
        }
    }
    if (a.size() == b.size())
    {
        return 0;
    }
    return a.size() < b.size() ? std::int8_t{-1} : std::int8_t{1};
}

CNoCaseFinder::CNoCaseFinder(std::string_view needle) : m_needle(needle)
{
    if (needle.empty())
    {
        return;
    }
    // Horspool's shift table over folded bytes: a capital and its small letter share an entry.
    const std::size_t length = needle.size();
    m_shift.fill(length);
    for (std::size_t i = 0; i + 1 < length; ++i)
    {
        m_shift[FoldedAt(needle, i)] = length - 1 - i;
    }
    m_lastFolded = FoldedAt(needle, length - 1);
}

bool CNoCaseFinder::IsIn(std::string_view haystack) const
{
    const std::size_t length = m_needle.size();
    if (length == 0)
    {
        return true;
    }
    if (haystack.size() < length)
    {
        return false;
    }
    const std::size_t lastStart = haystack.size() - length;
    std::size_t start = 0;
    while (start <= lastStart)
    {
        const std::uint8_t last = FoldedAt(haystack, start + length - 1);
        if (last == m_lastFolded && EqualsFoldedAt(haystack, start, m_needle.substr(0, length - 1)))
        {
            return true;
        }
        start += m_shift[last];
    }
    return false;
}

} // namespace Qvl::Browser
