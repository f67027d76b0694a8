/*
 * Checks how SplitCommandLine breaks a command into words in its DesktopExec and Command modes,
 * and that QuoteArgument output splits back into the same single word in both. Further tests cover
 * how ExpandFieldCodes replaces, drops or refuses percent codes, and what CommandErrorText says
 * for each error. Results hold either words or an ECommandError, and ExpectSplit checks whichever
 * one a case expects.
 */
#include "launch/CommandLine.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

using Qvl::Launch::CommandErrorText;
using Qvl::Launch::CWords;
using Qvl::Launch::ECommandError;
using Qvl::Launch::ESplitMode;
using Qvl::Launch::ExpandFieldCodes;
using Qvl::Launch::QuoteArgument;
using Qvl::Launch::SplitCommandLine;

struct SSplitCase
{
    std::string_view text;
    CWords words;                       // expected when error is empty
    std::optional<ECommandError> error; // in both modes unless commandError says otherwise
};

// Asserts the expected error when one is given, and the expected words otherwise, tagging each
// failure with the text.
void ExpectSplit(std::string_view text, ESplitMode mode, const CWords& words,
                 std::optional<ECommandError> error)
{
    const auto result = SplitCommandLine(text, mode);
    if (error)
    {
        ASSERT_FALSE(result.HasValue()) << "text: " << text;
        EXPECT_EQ(result.Error(), *error) << "text: " << text;
    }
    else
    {
        ASSERT_TRUE(result.HasValue()) << "text: " << text;
        EXPECT_EQ(*result, words) << "text: " << text;
    }
}

TEST(SplitCommandLine, SplitsTheSameWayInBothModes)
{
    // Space, tab and newline separate words, but a carriage return does not. Adjacent quoted and
    // unquoted parts join into one word, so pre"mid dle"post gives premid dlepost. Inside double
    // quotes a backslash may escape only a double quote, backtick, dollar or backslash; any other
    // escape, a backslash at the end, or one outside quotes gives BadBackslash. An escaped closing
    // quote leaves the quote open. An apostrophe outside quotes is refused in both modes.
    const SSplitCase cases[] = {
        {"steam -applaunch 38430", {"steam", "-applaunch", "38430"}, {}},
        {R"("/opt/my games/kp" +set fs_game x)", {"/opt/my games/kp", "+set", "fs_game", "x"}, {}},
        {R"("" "")", {"", ""}, {}},
        {"   ", {}, {}},
        {"", {}, {}},
        {" \t\na \t\n b ", {"a", "b"}, {}},
        {R"(pre"mid dle"post x)", {"premid dlepost", "x"}, {}},
        {R"("it's")", {"it's"}, {}},
        {R"("a\"b\`c\$d\\e")", {"a\"b`c$d\\e"}, {}},
        {"a\rb", {"a\rb"}, {}},
        {"\x01\x7f\xc3\xa9", {"\x01\x7f\xc3\xa9"}, {}},
        {"it's", {}, ECommandError::UnquotedShellCharacter},
        {R"(a\ b)", {}, ECommandError::BadBackslash},
        {R"("a\nb")", {}, ECommandError::BadBackslash},
        {"\"\\", {}, ECommandError::BadBackslash},
        {R"("abc\")", {}, ECommandError::UnclosedQuote},
        {R"(abc")", {}, ECommandError::UnclosedQuote},
        {R"("abc)", {}, ECommandError::UnclosedQuote},
    };
    for (const SSplitCase& item : cases)
    {
        ExpectSplit(item.text, ESplitMode::DesktopExec, item.words, item.error);
        ExpectSplit(item.text, ESplitMode::Command, item.words, item.error);
    }
}

TEST(SplitCommandLine, CommandModeRefusesShellCharactersOutsideQuotesOnly)
{
    // Each text holds a character the shell would act on outside quotes: tilde, semicolon,
    // redirection, glob, pipe, ampersand, dollar, backtick, parentheses, question mark, hash or
    // apostrophe.
    const std::string_view texts[] = {"~/Games/kp", "a ; b", "a>log", "a < in", "*.pak", "a|b", "a&",
                                      "$HOME",      "`id`",  "(x)",   "what?",  "#x",    "a'b"};
    for (const std::string_view text : texts)
    {
        ExpectSplit(text, ESplitMode::Command, {}, ECommandError::UnquotedShellCharacter);
        // Wrapped in double quotes, the same text is accepted as one word equal to the text.
        const std::string quoted = "\"" + std::string(text) + "\"";
        const auto inQuotes = SplitCommandLine(quoted, ESplitMode::Command);
        ASSERT_TRUE(inQuotes.HasValue()) << quoted;
        EXPECT_EQ(*inQuotes, CWords{std::string(text)});
        // DesktopExec accepts these texts unquoted, except those with an apostrophe, which it
        // refuses as in the first test.
        if (text.find('\'') == std::string_view::npos)
        {
            const auto desktop = SplitCommandLine(text, ESplitMode::DesktopExec);
            ASSERT_TRUE(desktop.HasValue()) << text;
            EXPECT_FALSE(desktop->empty());
        }
    }
    // In DesktopExec a semicolon is just an ordinary word.
    ExpectSplit("a ; b", ESplitMode::DesktopExec, {"a", ";", "b"}, {});
    ExpectSplit("~/kp >log", ESplitMode::DesktopExec, {"~/kp", ">log"}, {});
}

TEST(QuoteArgument, EscapesOnlyWhatDoubleQuotesInterpret)
{
    // Wraps the text in double quotes and escapes only double quote, dollar, backtick and
    // backslash; apostrophes, tildes, semicolons and hashes stay as they are.
    EXPECT_EQ(QuoteArgument(""), R"("")");
    EXPECT_EQ(QuoteArgument(R"(/opt/a "b" $c)"), R"("/opt/a \"b\" \$c")");
    EXPECT_EQ(QuoteArgument("a`b\\c"), R"("a\`b\\c")");
    EXPECT_EQ(QuoteArgument("it's ~ ; #"), R"("it's ~ ; #")");
}

TEST(QuoteArgument, EveryTextSplitsBackToItselfInBothModes)
{
    std::string allBytes;
    // Holds every byte value except zero, and the round trip must keep each one.
    for (int byte = 1; byte < 256; ++byte)
        allBytes.push_back(static_cast<char>(byte));
    const std::string texts[] = {"",
                                 " ",
                                 "\"",
                                 "\\",
                                 "\\\"",
                                 "$(rm -rf ~)",
                                 "a b\tc\nd\re",
                                 "'; echo x'",
                                 "/home/u/Games/Kingpin \"Gold\"/run $1.sh",
                                 allBytes};
    for (const std::string& text : texts)
    {
        for (const ESplitMode mode : {ESplitMode::DesktopExec, ESplitMode::Command})
        {
            // Quoting and then splitting must give back exactly one word equal to the text, in
            // either mode.
            const auto words = SplitCommandLine(QuoteArgument(text), mode);
            ASSERT_TRUE(words.HasValue()) << text;
            EXPECT_EQ(*words, CWords{text});
        }
    }
}

struct SExpandCase
{
    CWords words;
    std::string_view name;
    CWords expanded; // expected when error is empty
    std::optional<ECommandError> error;
};

TEST(ExpandFieldCodes, ReplacesDropsAndRefusesCodes)
{
    const std::string_view file = "/usr/share/applications/kingpin-native.desktop";
    // A word made only of a file or URL code, or of one of the other dropped codes, is removed.
    // Inside a longer word a dropped code leaves the rest, even an empty word, as with %f%u. %c
    // gives the name, %k the file path and %% a percent sign, while a trailing lone % or an
    // unknown code such as %z fails.
    const SExpandCase cases[] = {
        {{"game", "%U"}, "", {"game"}, {}},
        {{"game", "%f", "%F", "%u", "%i", "%d", "%D", "%n", "%N", "%v", "%m"}, "", {"game"}, {}},
        {{"--name=%c"}, "Quake II", {"--name=Quake II"}, {}},
        {{"%k"}, "", {std::string(file)}, {}},
        {{"100%%"}, "", {"100%"}, {}},
        {{"%f%u"}, "", {""}, {}},
        {{"x%fy"}, "", {"xy"}, {}},
        {{"%c"}, "", {""}, {}},
        {{"50%"}, "", {}, ECommandError::UnknownFieldCode},
        {{"game", "%z"}, "", {}, ECommandError::UnknownFieldCode},
    };
    for (const SExpandCase& item : cases)
    {
        const auto result = ExpandFieldCodes(item.words, item.name, file);
        if (item.error)
        {
            ASSERT_FALSE(result.HasValue());
            EXPECT_EQ(result.Error(), *item.error);
        }
        else
        {
            ASSERT_TRUE(result.HasValue());
            EXPECT_EQ(*result, item.expanded);
        }
    }
}

TEST(ExpandFieldCodes, SubstitutedTextIsNeverReadAgain)
{
    // A name may hold codes, blanks and quotes: it stays one literal word.
    const auto result = ExpandFieldCodes({"kp", "--title=%c", "%c"}, "Kingpin %k \"%%\" %z", "/x.desktop");
    ASSERT_TRUE(result.HasValue());
    EXPECT_EQ(*result, (CWords{"kp", "--title=Kingpin %k \"%%\" %z", "Kingpin %k \"%%\" %z"}));
    // The path is not scanned for codes either, so its %c stays literal.
    const auto path = ExpandFieldCodes({"%k"}, "", "/data/apps/odd %c name.desktop");
    ASSERT_TRUE(path.HasValue());
    EXPECT_EQ(*path, CWords{"/data/apps/odd %c name.desktop"});
}

TEST(CommandErrorText, ReadsUnknownErrorPastTheTable)
{
    EXPECT_EQ(CommandErrorText(ECommandError::UnclosedQuote), "a quote is never closed");
    EXPECT_EQ(CommandErrorText(ECommandError::BadBackslash),
              R"(a backslash escapes something other than " ` $ or \ inside quotes)");
    // 4 is past the known errors, so the text falls back to unknown error.
    EXPECT_EQ(CommandErrorText(static_cast<ECommandError>(4)), "unknown error");
}

} // namespace
