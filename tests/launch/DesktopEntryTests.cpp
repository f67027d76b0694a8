/*
 * Checks the desktop entry reader: ParseDesktopEntry turns text into an SDesktopEntry or an error
 * code, DesktopEntryErrorText words those codes, and TrimTrailingBlanks strips the ends of values.
 * The tests pin down which lines are passed over, how escapes and repeated keys resolve, that only
 * a header reading exactly "[Desktop Entry]" opens the group, and which broken inputs give which
 * error.
 */
#include "launch/DesktopEntry.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

using Qvl::Launch::DesktopEntryErrorText;
using Qvl::Launch::EDesktopEntryError;
using Qvl::Launch::ParseDesktopEntry;
using Qvl::Launch::SDesktopEntry;
using Qvl::Launch::TrimTrailingBlanks;

// Records a failure together with the input and hands back an empty entry instead of dereferencing
// a failed result, so the calling test's own checks still run.
SDesktopEntry Parse(std::string_view text)
{
    const auto entry = ParseDesktopEntry(text);
    EXPECT_TRUE(entry.HasValue()) << text;
    return entry.HasValue() ? *entry : SDesktopEntry{};
}

TEST(ParseDesktopEntry, HeaderAloneGivesAnEmptyEntry)
{
    const SDesktopEntry entry = Parse("[Desktop Entry]");
    EXPECT_TRUE(entry.type.empty() && entry.name.empty() && entry.exec.empty() && entry.tryExec.empty() &&
                entry.path.empty());
    EXPECT_FALSE(entry.hidden);
}

TEST(ParseDesktopEntry, ReadsTheKeysItNeeds)
{
    // Mixes CRLF and LF endings, blanks around the key and after '=', a localized Name[de],
    // comments, and blank and whitespace-only lines; the bad escape sits in a key the reader does
    // not keep, so it causes no error.
    const SDesktopEntry entry = Parse("# comment before\r\n"
                                      "[Desktop Entry]   \r\n"
                                      "  Type = Application\r\n"
                                      "Name=Kingpin\r\n"
                                      "Name[de]=Kingpin DE\r\n"
                                      "Exec=game  \r\n"
                                      "\t# a comment\n"
                                      "\n"
                                      "   \n"
                                      "TryExec=\t/opt/kp/kingpin\n"
                                      "Path=/opt/kp\n"
                                      "Comment=bad \\q escape is not looked at\n"
                                      "Icon=kingpin\n"
                                      "Hidden=1");
    EXPECT_EQ(entry.type, "Application");
    EXPECT_EQ(entry.name, "Kingpin");
    // Trailing blanks of a value are kept; only the CR of the CRLF ending is dropped.
    EXPECT_EQ(entry.exec, "game  ");
    EXPECT_EQ(entry.tryExec, "/opt/kp/kingpin");
    EXPECT_EQ(entry.path, "/opt/kp");
    EXPECT_TRUE(entry.hidden);
}

TEST(ParseDesktopEntry, UnescapesValuesAndLetsTheLastKeyWin)
{
    // Covers every accepted escape, \s \n \t \r and \\, and a repeated key where the later line
    // replaces the earlier one; "false " shows that trailing blanks are ignored when a boolean is
    // read.
    const SDesktopEntry entry = Parse("[Desktop Entry]\n"
                                      "Exec=first\n"
                                      "Exec=a\\sb\\nc\\td\\re\\\\f\n"
                                      "Hidden=true\n"
                                      "Hidden=false \n");
    EXPECT_EQ(entry.exec, "a b\nc\td\re\\f");
    EXPECT_FALSE(entry.hidden);
}

TEST(ParseDesktopEntry, ReadsOnlyTheDesktopEntryGroup)
{
    // Lines before the first header are ignored even when malformed, and so are lines in other
    // groups. A header followed by a comment does not open the group, so its Exec is dropped, but
    // the later exact header reopens it and its Type is read.
    const SDesktopEntry entry = Parse("not a key line\n"
                                      "[Desktop Entry]\n"
                                      "Name=Main\n"
                                      "[Desktop Action Server]\n"
                                      "Name=Action\n"
                                      "no equals sign here\n"
                                      "[Desktop Entry] # a comment\n"
                                      "Exec=ignored\n"
                                      "[Desktop Entry]\n"
                                      "Type=Application\n");
    EXPECT_EQ(entry.name, "Main");
    EXPECT_EQ(entry.exec, "");
    EXPECT_EQ(entry.type, "Application");
}

TEST(ParseDesktopEntry, RefusesBrokenEntries)
{
    // The header match is case sensitive, an empty key or a missing '=' is a BadLine, a backslash
    // at the end of a value is a BadEscape, and booleans other than exactly true, false, 1 or 0
    // are refused.
    const std::pair<std::string_view, EDesktopEntryError> cases[] = {
        {"", EDesktopEntryError::NoDesktopEntryGroup},
        {"Name=x\n[desktop entry]\nExec=y\n", EDesktopEntryError::NoDesktopEntryGroup},
        {"[Desktop Entry]\nno equals sign\n", EDesktopEntryError::BadLine},
        {"[Desktop Entry]\n =value\n", EDesktopEntryError::BadLine},
        {"[Desktop Entry]\nExec=a\\qb\n", EDesktopEntryError::BadEscape},
        {"[Desktop Entry]\nPath=/opt\\\n", EDesktopEntryError::BadEscape},
        {"[Desktop Entry]\nHidden=yes\n", EDesktopEntryError::BadBoolean},
        {"[Desktop Entry]\nHidden=True\n", EDesktopEntryError::BadBoolean},
    };
    for (const auto& [text, error] : cases)
    {
        const auto entry = ParseDesktopEntry(text);
        ASSERT_FALSE(entry.HasValue()) << text;
        EXPECT_EQ(entry.Error(), error) << text;
    }
}

TEST(DesktopEntryErrorText, WordsEachErrorAndUnknownPastTheTable)
{
    EXPECT_EQ(DesktopEntryErrorText(EDesktopEntryError::BadEscape),
              R"(a value holds an escape other than \s \n \t \r or \\)");
    // A code cast past the table of texts gets the fallback wording instead of reading beyond the
    // table.
    EXPECT_EQ(DesktopEntryErrorText(static_cast<EDesktopEntryError>(4)), "unknown error");
}

TEST(TrimTrailingBlanks, DropsBlanksAndTabsAtTheEndOnly)
{
    // Leading blanks stay, an all-blank string becomes empty, and a newline is not treated as a
    // blank.
    EXPECT_EQ(TrimTrailingBlanks(" a b \t "), " a b");
    EXPECT_EQ(TrimTrailingBlanks(" \t "), "");
    EXPECT_EQ(TrimTrailingBlanks("a\n"), "a\n");
}

} // namespace
