#include "ui/TextBuffer.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using Qvl::Ui::CutAtCharacter;
using Qvl::Ui::FormatInto;

TEST(TextBuffer, CutsOnlyAtCharacterBoundaries)
{
    const std::string text = "ab\xC3\xA9"
                             "c\xE2\x80\x94"
                             "d\xF0\x9F\x98\x80"; // a b é c — d 😀
    EXPECT_EQ(CutAtCharacter(text, 100), text);
    EXPECT_EQ(CutAtCharacter(text, 3), "ab"); // inside é
    EXPECT_EQ(CutAtCharacter(text, 4), "ab\xC3\xA9");
    EXPECT_EQ(CutAtCharacter(text, 6), "ab\xC3\xA9"
                                       "c"); // inside the dash
    EXPECT_EQ(CutAtCharacter(text, 12), "ab\xC3\xA9"
                                        "c\xE2\x80\x94"
                                        "d"); // inside the emoji
}

TEST(TextBuffer, FormattedTextThatDoesNotFitEndsOnAWholeCharacter)
{
    char buffer[8];
    // "xx·" fits whole (4 bytes), "xxxxxx·" would cut the dot's second byte off.
    EXPECT_EQ(FormatInto(buffer, "{}·", "xx"), "xx\xC2\xB7");
    EXPECT_EQ(FormatInto(buffer, "{}·", "xxxxxx"), "xxxxxx");
    EXPECT_EQ(buffer[6], '\0');
    EXPECT_EQ(FormatInto(buffer, "{}", "abcdefghij"), "abcdefg");
}

TEST(TextBuffer, ServerTextsAreArgumentsNeverFormats)
{
    char buffer[64];
    EXPECT_EQ(FormatInto(buffer, "{}  ({})", "%s%n{}", "waiting"), "%s%n{}  (waiting)");
}

} // namespace
