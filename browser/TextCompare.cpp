/*
 * Compares text ASCII case-insensitively, folding only A to Z. Byte loops are sped up by comparing
 * eight-byte words, and where SSE2 is available by testing sixteen start positions at once.
 * LoadWord and FoldWord let runs of equal length be compared as whole words. Single bytes are used
 * for tails and to find where two words differ. ContainsNoCase and CNoCaseFinder walk the start
 * positions, run cheap byte checks first, and call EqualsFoldedAt only for positions that pass
 * them; the finder works out its probe bytes once in its constructor.
 */
#include "browser/TextCompare.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Qvl::Browser
{

namespace
{

// Copies the byte into all eight lanes, so 0x80 gives 0x8080808080808080.
constexpr std::uint64_t EveryByte(std::uint8_t byte)
{
    return 0x0101010101010101ull * byte;
}

std::uint8_t FoldedAt(std::string_view text, std::size_t i)
{
    return FoldAscii(static_cast<std::uint8_t>(text[i]));
}

// memcpy reads eight bytes from any position without alignment; the caller keeps i + 8 within the
// text. Whole words are only ever tested for equality, so the machine's byte order does not
// matter.
std::uint64_t LoadWord(std::string_view text, std::size_t i)
{
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, sizeof(word));
    return word;
}

// FoldAscii on eight bytes at once. Each byte's low seven bits plus the offsets stay below 256, so nothing
// carries into the next byte; bytes with the top bit set are never capitals.
std::uint64_t FoldWord(std::uint64_t word)
{
    constexpr std::uint64_t High = EveryByte(0x80);
    const std::uint64_t low = word & ~High;
    const std::uint64_t atLeastA = low + EveryByte(0x80 - 'A');
    const std::uint64_t aboveZ = low + EveryByte(0x80 - 'Z' - 1);
    // For 'A' (0x41), 0x41 + 0x3F = 0x80 sets the top bit, while 0x41 + 0x25 = 0x66 leaves it
    // clear, so the bit survives; shifted right by two it becomes 0x20 and turns 0x41 into 0x61.
    // For '[' (0x5B) the second sum reaches 0x80 and cancels it.
    const std::uint64_t capitals = atLeastA & ~aboveZ & ~word & High;
    return word | (capitals >> 2);
}

// The haystack must hold needle.size() bytes from start. Words that already match raw skip
// folding, and the last needle.size() % 8 bytes are compared one at a time.
bool EqualsFoldedAt(std::string_view haystack, std::size_t start, std::string_view needle)
{
    std::size_t i = 0;
    for (; i + 8 <= needle.size(); i += 8)
    {
        const std::uint64_t left = LoadWord(haystack, start + i);
        const std::uint64_t right = LoadWord(needle, i);
        if (left != right && FoldWord(left) != FoldWord(right))
        {
            return false;
        }
    }
    for (; i < needle.size(); ++i)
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
    // This is the last start where the needle still fits: a haystack of 5 bytes and a needle of 3
    // give starts 0 to 2.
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
    std::size_t i = 0;
    // Names often share long beginnings; skip the words that are alike before looking at single bytes.
    while (i + 8 <= common)
    {
        const std::uint64_t left = LoadWord(a, i);
        const std::uint64_t right = LoadWord(b, i);
        if (left != right && FoldWord(left) != FoldWord(right))
        {
            // This word holds a difference. The byte loop below starts at i and finds the first
            // differing byte, so the order is decided by that byte alone.
            break;
        }
        i += 8;
    }
    for (; i < common; ++i)
    {
        const std::uint8_t left = FoldedAt(a, i);
        const std::uint8_t right = FoldedAt(b, i);
        if (left != right)
        {
            return left < right ? std::int8_t{-1} : std::int8_t{1};
        }
    }
    // All common bytes match, so the shorter text sorts first: "ab" against "abc" gives -1.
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
    m_firstFolded = FoldedAt(needle, 0);
    m_probe = needle.size() - 1;
    // For "aab" the probe is 2 ('b'). For "aaa" the loop reaches 0 and the probe falls back to 2.
    // For a one-byte needle it stays 0.
    while (m_probe > 0 && FoldedAt(needle, m_probe) == m_firstFolded)
    {
        --m_probe;
    }
    if (m_probe == 0)
    {
        m_probe = needle.size() - 1;
    }
    m_probeFolded = FoldedAt(needle, m_probe);
}

bool CNoCaseFinder::IsAt(std::string_view haystack, std::size_t start) const
{
    // start must be at most the last start, so start + m_probe stays inside the haystack.
    return FoldedAt(haystack, start) == m_firstFolded &&
           FoldedAt(haystack, start + m_probe) == m_probeFolded && EqualsFoldedAt(haystack, start, m_needle);
}

bool CNoCaseFinder::IsIn(std::string_view haystack) const
{
    if (m_needle.empty())
    {
        return true;
    }
    if (haystack.size() < m_needle.size())
    {
        return false;
    }
    const std::size_t lastStart = haystack.size() - m_needle.size();
    std::size_t start = 0;

#if defined(__SSE2__)
    // Sixteen positions at a time: fold the bytes under both probes and keep the positions where both match.
    const auto fold = [](__m128i bytes)
    {
        // Signed comparisons: bytes with the top bit set are negative and never capitals.
        const __m128i capitals = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('A' - 1)),
                                               _mm_cmplt_epi8(bytes, _mm_set1_epi8('Z' + 1)));
        return _mm_or_si128(bytes, _mm_and_si128(capitals, _mm_set1_epi8(0x20)));
    };
    const __m128i first = _mm_set1_epi8(static_cast<char>(m_firstFolded));
    const __m128i probe = _mm_set1_epi8(static_cast<char>(m_probeFolded));
    const char* const data = haystack.data();
    // Both sixteen-byte loads end at or before start + m_probe + 15, which this condition keeps
    // inside the haystack. Lanes past lastStart are dropped below.
    for (; start + m_probe + 16 <= haystack.size() && start <= lastStart; start += 16)
    {
        const __m128i atFirst = fold(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + start)));
        const __m128i atProbe =
            fold(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + start + m_probe)));
        auto candidates = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(atFirst, first), _mm_cmpeq_epi8(atProbe, probe))));
        while (candidates != 0)
        {
            // The lowest set bit is the earliest position, so candidates are tried in order.
            const std::size_t at = start + static_cast<std::size_t>(__builtin_ctz(candidates));
            if (at <= lastStart && EqualsFoldedAt(haystack, at, m_needle))
            {
                return true;
            }
            candidates &= candidates - 1;
        }
    }
#endif

    // Finishes the positions the vector loop left, or all of them without SSE2.
    for (; start <= lastStart; ++start)
    {
        if (IsAt(haystack, start))
        {
            return true;
        }
    }
    return false;
}

} // namespace Qvl::Browser
