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
    for (const SPair& pair : Pairs)
    {
        SCOPED_TRACE(std::string(pair.a) + " / " + std::string(pair.b));
        EXPECT_EQ(ContainsNoCase(pair.a, pair.b), pair.contains);
        EXPECT_EQ(EqualsNoCase(pair.a, pair.b), pair.equal);
        EXPECT_EQ(EqualsNoCase(pair.b, pair.a), pair.equal);
        EXPECT_EQ(CompareNoCase(pair.a, pair.b), pair.compare);
        EXPECT_EQ(CompareNoCase(pair.b, pair.a), -pair.compare);
        EXPECT_EQ(CNoCaseFinder(pair.b).IsIn(pair.a), pair.contains);
    }
}

// The prepared search must agree with the plain one everywhere, near-misses and repeated bytes above all.
TEST(TextCompare, PreparedSearchAgreesWithContainsNoCase)
{
    std::mt19937 random(7);
    constexpr std::string_view alphabet = "aAbB\xC3\xA9\n";
    const auto text = [&](std::size_t maxLength)
    {
        std::string result(random() % (maxLength + 1), ' ');
        for (char& byte : result)
            byte = alphabet[random() % alphabet.size()];
        return result;
    };
    for (int round = 0; round < 20000; ++round)
    {
        const std::string haystack = text(24);
        const std::string needle = text(5);
        ASSERT_EQ(CNoCaseFinder(needle).IsIn(haystack), ContainsNoCase(haystack, needle))
            << "'" << haystack << "' / '" << needle << "'";
    }
}

} // namespace
