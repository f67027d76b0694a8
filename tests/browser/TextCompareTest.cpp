/*
 * Checks the case-insensitive helpers ContainsNoCase, EqualsNoCase, CompareNoCase and the prepared
 * CNoCaseFinder, first against a fixed table and then against random inputs. The table test runs
 * every pair in both argument orders. It requires equality to be symmetric and the comparison's
 * sign to flip when the arguments swap. The fixture tests build text from a small alphabet, either
 * checking the finder against ContainsNoCase or checking the comparisons against a byte-by-byte
 * fold. The generator has a fixed seed, so every run sees the same inputs.
 */
#include "browser/TextCompare.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

using namespace Qvl::Browser;

namespace
{

struct SPair
{
    std::string_view a;
    std::string_view b;
    bool contains; // a holds b
    bool equal;
    // Exactly -1, 0 or 1, because the test compares the result with this value and with its
    // negation, not just its sign.
    std::int8_t compare; // a against b
};

// "\xC3\x89" is É and "\xC3\xA9" is é: only ASCII letters fold.
constexpr SPair Pairs[] = {
    {"", "", true, true, 0},
    {"", "a", false, false, -1},
    {"a", "", true, false, 1},
    {"abc", "ABC", true, true, 0},
    {"ab", "abc", false, false, -1},
    {"abc", "ab", true, false, 1},
    {"Capture the Flag", "flag", true, false, -1},
    {"Capture the Flag", "FLAG", true, false, -1},
    {"Capture the Flag", "ctf", false, false, -1},
    {"aab", "AB", true, false, -1},
    {"Z", "[", false, false, 1},
    {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\xA9", false, false, -1},
    {"\xC3\xA9t\xC3\xA9", "\xC3\xA9T\xC3\xA9", true, true, 0},
    {"caf\xC3\xA9", "CAF\xC3\x89", false, false, 1},
};

TEST(TextCompare, FoldsOnlyAsciiCapitals)
{
    // Two rows show how folding works. "Z" against "[" gives 1 because 'Z' folds to 'z' (0x7A),
    // which is above '[' (0x5B), while unfolded 'Z' (0x5A) would be below it. "café" against
    // "CAFÉ" gives 1 because the last bytes 0xA9 and 0x89 are left unfolded and compared as
    // unsigned values.
    for (const SPair& pair : Pairs)
    {
        SCOPED_TRACE(std::string(pair.a) + " / " + std::string(pair.b));
        EXPECT_EQ(ContainsNoCase(pair.a, pair.b), pair.contains);
        EXPECT_EQ(EqualsNoCase(pair.a, pair.b), pair.equal);
        EXPECT_EQ(EqualsNoCase(pair.b, pair.a), pair.equal);
        EXPECT_EQ(CompareNoCase(pair.a, pair.b), pair.compare);
        EXPECT_EQ(CompareNoCase(pair.b, pair.a), -pair.compare);
        // The finder is prepared from the needle b and then asked about the haystack a.
        EXPECT_EQ(CNoCaseFinder(pair.b).IsIn(pair.a), pair.contains);
    }
}

// The word-at-a-time and sixteen-at-a-time paths must agree with a byte-by-byte reading everywhere:
// near-misses, case flips and bytes above 127 above all.
class TextCompareAgreement : public testing::Test
{
protected:
    std::string Text(std::size_t maxLength)
    {
        // '@', '`', '[' and '{' sit just outside the ASCII letter ranges, so a wrong fold range or
        // a bad case-bit trick shows up here.
        static constexpr std::string_view Alphabet = "aAbBzZ@`{[\xC3\xA9\n";
        // The length is drawn from 0 to maxLength inclusive, so empty strings occur.
        std::string result(m_random() % (maxLength + 1), ' ');
        for (char& byte : result)
            byte = Alphabet[m_random() % Alphabet.size()];
        return result;
    }

    // The text with the case of some ASCII letters flipped and, sometimes, one byte changed.
    std::string Variant(std::string text)
    {
        for (char& byte : text)
        {
            // About one letter in three has its case flipped; XOR with 0x20 swaps 'a' and 'A' and
            // leaves other bytes untouched.
            if (m_random() % 3 == 0 && ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')))
                byte = static_cast<char>(byte ^ 0x20);
        }
        // One variant in four gets a byte overwritten with 'b', which turns a match into a
        // near-miss at a random position.
        if (!text.empty() && m_random() % 4 == 0)
            text[m_random() % text.size()] = 'b';
        return text;
    }

    std::mt19937 m_random{7};
};

// Folds and compares one byte at a time; if one string is a prefix of the other, the shorter one
// ranks lower. The uint8_t cast makes bytes above 127 rank above ASCII instead of turning
// negative.
int ReferenceCompare(std::string_view a, std::string_view b)
{
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    {
        const int left = FoldAscii(static_cast<std::uint8_t>(a[i]));
        const int right = FoldAscii(static_cast<std::uint8_t>(b[i]));
        if (left != right)
            return left < right ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

TEST_F(TextCompareAgreement, PreparedSearchAgreesWithContainsNoCase)
{
    for (int round = 0; round < 20000; ++round)
    {
        const std::string haystack = Text(70);
        std::string needle = Text(12);
        // On even rounds the needle is cut from the haystack and then varied, so most of these
        // rounds should match. substr stops at the end, so the needle is 1 to 20 bytes long or
        // shorter. Random needles on odd rounds rarely match.
        if (round % 2 == 0 && !haystack.empty())
        {
            const std::size_t start = m_random() % haystack.size();
            needle = Variant(haystack.substr(start, 1 + m_random() % 20));
        }
        ASSERT_EQ(CNoCaseFinder(needle).IsIn(haystack), ContainsNoCase(haystack, needle))
            << "'" << haystack << "' / '" << needle << "'";
    }
}

TEST_F(TextCompareAgreement, ComparisonsAgreeWithByteByByteFolding)
{
    for (int round = 0; round < 20000; ++round)
    {
        const std::string a = Text(40);
        // Half of the rounds compare a with a case-flipped copy, so the equal and near-equal cases
        // get real coverage.
        const std::string b = round % 2 == 0 ? Variant(a) : Text(40);
        ASSERT_EQ(CompareNoCase(a, b), ReferenceCompare(a, b)) << "'" << a << "' / '" << b << "'";
        ASSERT_EQ(EqualsNoCase(a, b), ReferenceCompare(a, b) == 0) << "'" << a << "' / '" << b << "'";
    }
}

} // namespace
