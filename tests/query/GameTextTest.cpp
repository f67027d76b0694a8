/*
 * Exercises DecodeGameText, which turns raw server text into display text plus coloured runs under
 * one of three colour styles, and IsValidUtf8. Each decoded result is checked two ways: by its
 * text, and by its runs reduced through Runs into text and an optional colour. Runs also verifies
 * that runs are non-empty and join back to the text. The case tables cover colour codes, control
 * bytes, the 32-entry palette, the fallback for input that is not UTF-8, and the strict UTF-8
 * rules the output must meet.
 */
#include "query/GameText.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace Qvl::Query;
using namespace std::string_literals;

namespace
{

// Packs a colour the way runs carry it: red in the low byte, then green, then blue, with an opaque
// 0xFF alpha on top. For example, Rgb(0xFF, 0, 0) is 0xFF0000FF.
constexpr std::uint32_t Rgb(std::uint32_t red, std::uint32_t green, std::uint32_t blue)
{
    return red | (green << 8) | (blue << 16) | 0xFF000000u;
}

constexpr std::uint32_t Red = Rgb(0xFF, 0, 0);
constexpr std::uint32_t White = Rgb(0xFF, 0xFF, 0xFF);

// A run as its text and, when it has one, its colour.
struct SRun
{
    // The constructor is not explicit, so brace lists such as {"x", Red} and {"lead"} in the case
    // tables convert straight into runs.
    SRun(std::string runText, std::optional<std::uint32_t> runColour = std::nullopt)
        : text(std::move(runText)), colour(runColour)
    {
    }

    std::string text;
    std::optional<std::uint32_t> colour;

    // Defaulted equality lets gtest compare whole vectors of runs, and the operator<< below makes
    // failures print them.
    bool operator==(const SRun&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SRun& run)
{
    out << "{" << run.text;
    if (run.colour)
    {
        out << ", " << std::hex << *run.colour << std::dec;
    }
    return out << "}";
}

// Converts decoded runs to SRun while checking the invariants every decode must keep: no run is
// empty, an uncoloured run holds NoColour, and the runs joined give exactly the decoded text.
std::vector<SRun> Runs(const SColouredText& decoded)
{
    std::vector<SRun> runs;
    std::string joined;
    for (const STextRun& run : decoded.runs)
    {
        EXPECT_FALSE(run.text.empty());
        if (run.hasColour)
        {
            runs.push_back({run.text, run.colour});
        }
        else
        {
            EXPECT_EQ(run.colour, NoColour);
            runs.push_back({run.text, std::nullopt});
        }
        joined += run.text;
    }
    EXPECT_EQ(joined, decoded.text);
    return runs;
}

struct SDecodeCase
{
    EColourStyle style;
    std::string raw;
    std::string text;
    std::vector<SRun> runs;
};

} // namespace

// A caret before another caret stays text, so "^^1x" keeps one caret and colours x red. Codes with
// no text after them, as in "lead^1^2^3", make no run. Of back-to-back codes the last one wins, so
// "^1^2x" is green.
TEST(GameText, ColourCodesCutTheTextIntoRuns)
{
    const auto Plain = EColourStyle::Plain;
    const auto Quake3 = EColourStyle::Quake3;
    const auto Extended = EColourStyle::Extended;
    // The Quake3 style takes letters as codes, but not '!' or non-ASCII bytes. Extended also takes
    // punctuation such as '!' and '~', but not a space. Plain keeps carets and clears the high
    // bit: 0xC1 & 0x7F is 0x41, while 0x80, 0xFF and 0x1F become control bytes and are dropped. In
    // "^\t1x" the caret is followed by a tab, so it is not a code and "1x" stays text; the tab is
    // dropped only afterwards. Style 3 is outside the enum and gives empty output.
    const SDecodeCase cases[] = {
        {Quake3, "^1Red^7White", "RedWhite", {{"Red", Red}, {"White", White}}},
        {Quake3, "Plain^", "Plain^", {{"Plain^"}}},
        {Quake3, "^^1x", "^x", {{"^"}, {"x", Red}}},
        {Quake3, "lead^1^2^3", "lead", {{"lead"}}},
        {Quake3, "^1^2x^3", "x", {{"x", Rgb(0, 0xFF, 0)}}},
        {Quake3, "^a", "", {}},
        {Quake3, "^ax", "x", {{"x", Red}}},
        {Quake3, "^!x", "^!x", {{"^!x"}}},
        {Quake3, "^\xC3\xA9", "^\xC3\xA9", {{"^\xC3\xA9"}}},
        {Extended, "^ax", "x", {{"x", Rgb(0xFF, 0x99, 0x1A)}}},
        {Extended, "^!x", "x", {{"x", Rgb(0xFF, 0x99, 0x1A)}}},
        {Extended, "^ x", "^ x", {{"^ x"}}},
        {Extended, "^^", "^^", {{"^^"}}},
        {Extended, "^^x", "^", {{"^"}}},
        {Extended, "^~x", "x", {{"x", Rgb(0x00, 0x00, 0x80)}}},
        {Plain, "^1Red", "^1Red", {{"^1Red"}}},
        {Plain, "\xC1\xE2", "Ab", {{"Ab"}}},
        {Plain, "\x80\xFF\x1F", "", {}},
        {Plain, "", "", {}},
        {Quake3, "", "", {}},
        // Control bytes vanish in every style.
        {Plain, "a\tb\nc\x7Fz", "abcz", {{"abcz"}}},
        {Quake3, "a\tb\nc\x7Fz\0y"s, "abczy", {{"abczy"}}},
        {Extended, "a\r\x7F\x1Fz", "az", {{"az"}}},
        {Extended, "^\t1x", "^1x", {{"^1x"}}},
        {static_cast<EColourStyle>(3), "text", "", {}},
    };
    for (const SDecodeCase& test : cases)
    {
        const SColouredText decoded = DecodeGameText(test.style, test.raw);
        EXPECT_EQ(decoded.text, test.text) << test.raw;
        EXPECT_EQ(Runs(decoded), test.runs) << test.raw;
    }
}

TEST(GameText, RunsCarryThePaletteEntries)
{
    const std::uint32_t extended[32] = {
        Rgb(0x00, 0x00, 0x00), Rgb(0xFF, 0x00, 0x00), Rgb(0x00, 0xFF, 0x00), Rgb(0xFF, 0xFF, 0x00),
        Rgb(0x00, 0x00, 0xFF), Rgb(0x00, 0xFF, 0xFF), Rgb(0xFF, 0x00, 0xFF), Rgb(0xFF, 0xFF, 0xFF),
        Rgb(0xFF, 0x80, 0x00), Rgb(0x80, 0x80, 0x80), Rgb(0xBF, 0xBF, 0xBF), Rgb(0xBF, 0xBF, 0xBF),
        Rgb(0x00, 0x80, 0x00), Rgb(0x80, 0x80, 0x00), Rgb(0x00, 0x00, 0x80), Rgb(0x80, 0x00, 0x00),
        Rgb(0x80, 0x40, 0x00), Rgb(0xFF, 0x99, 0x1A), Rgb(0x00, 0x80, 0x80), Rgb(0x80, 0x00, 0x80),
        Rgb(0x00, 0x80, 0xFF), Rgb(0x80, 0x00, 0xFF), Rgb(0x33, 0x99, 0xCC), Rgb(0xCC, 0xFF, 0xCC),
        Rgb(0x00, 0x66, 0x33), Rgb(0xFF, 0x00, 0x33), Rgb(0xB3, 0x1A, 0x1A), Rgb(0x99, 0x33, 0x00),
        Rgb(0xCC, 0x99, 0x33), Rgb(0x99, 0x99, 0x33), Rgb(0xFF, 0xFF, 0xBF), Rgb(0xFF, 0xFF, 0x80),
    };
    // Codes '0' through 'O' reach the 32 Extended entries in order. The expected colours also fit
    // (c − '0') mod 32 for other characters: '!' is 33 − 48 = −15, which is 17 mod 32, the entry
    // that "^!x" yields above.
    for (int index = 0; index < 32; ++index)
    {
        const std::string raw = "^" + std::string(1, static_cast<char>('0' + index)) + "x";
        const SColouredText decoded = DecodeGameText(EColourStyle::Extended, raw);
        ASSERT_EQ(decoded.runs.size(), 1u) << raw;
        EXPECT_TRUE(decoded.runs[0].hasColour);
        EXPECT_EQ(decoded.runs[0].colour, extended[index]) << raw;
        if (index < 8)
        {
            // The 8-colour palette is the start of the 32-colour one.
            const SColouredText quake3 = DecodeGameText(EColourStyle::Quake3, raw);
            ASSERT_EQ(quake3.runs.size(), 1u) << raw;
            EXPECT_EQ(quake3.runs[0].colour, extended[index]) << raw;
        }
    }
    // Quake III codes wrap at 8.
    EXPECT_EQ(DecodeGameText(EColourStyle::Quake3, "^8x").runs.at(0).colour, Rgb(0, 0, 0));
    EXPECT_EQ(DecodeGameText(EColourStyle::Quake3, "^Zx").runs.at(0).colour, Rgb(0, 0xFF, 0));
}

TEST(GameText, InvalidUtf8FallsBackToSingleByteEncodings)
{
    struct SCase
    {
        std::string raw;
        std::string text;
    };
    // Valid UTF-8 passes unchanged. Otherwise each high byte goes through a single-byte table,
    // where some bytes become multi-byte UTF-8 and some, such as 0x81, are dropped. Colour codes
    // are still stripped in the fallback, as the last case shows.
    const SCase cases[] = {
        {"caf\xE9", "caf\xC3\xA9"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"a\x81z", "az"},
        {"\x80", "\xE2\x82\xAC"},
        {"\x85\x99\x9F", "\xE2\x80\xA6\xE2\x84\xA2\xC5\xB8"},
        {"\x8D\x8F\x90\x9D", ""},
        {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},
        // One invalid sequence sends every high byte through the fallback, valid pairs included.
        {"\xC3\xA9\xE9", "\xC3\x83\xC2\xA9\xC3\xA9"},
        {"^1\xE9", "\xC3\xA9"},
    };
    for (const SCase& test : cases)
    {
        const SColouredText decoded = DecodeGameText(EColourStyle::Quake3, test.raw);
        EXPECT_EQ(decoded.text, test.text) << test.raw;
        // Whatever the input, the decoded text must itself be valid UTF-8.
        EXPECT_TRUE(IsValidUtf8(decoded.text)) << test.raw;
    }
}

TEST(GameText, IsValidUtf8FollowsTheStrictDefinition)
{
    // Valid cases sit at the edges of each sequence length and include an embedded NUL, which
    // counts as a valid character.
    const std::string valid[] = {
        "",
        "ascii",
        "\xC2\x80",
        "\xDF\xBF",
        "\xE0\xA0\x80",
        "\xED\x9F\xBF",
        "\xEE\x80\x80",
        "\xEF\xBF\xBF",
        "\xF0\x9F\x98\x80",
        "\xF4\x8F\xBF\xBF",
        "\xF1\x80\x80\x80",
        "a\0b"s,
    };
    // Invalid cases cover overlong forms, encoded surrogates, values past U+10FFFF, bytes that
    // never start a sequence, sequences cut short at the end, and continuation positions holding
    // an ASCII byte.
    const std::string invalid[] = {
        "\xC0\x80",
        "\xC1\xBF",
        "\xE0\x80\x80",
        "\xE0\x9F\xBF",
        "\xED\xA0\x80",
        "\xF0\x8F\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80",
        "\xFF",
        "\x80",
        "\xE2\x82",
        "a\xE2\x82",
        "\xC2",
        "\xC2\x41",
        "\xE2\x82\x41",
        "\xF0\x9F\x98",
        "\xF0\x9F\x98\x41",
    };
    for (const std::string& text : valid)
    {
        // PrintToString escapes the bytes, so a failure shows which input caused it.
        EXPECT_TRUE(IsValidUtf8(text)) << testing::PrintToString(text);
    }
    for (const std::string& text : invalid)
    {
        EXPECT_FALSE(IsValidUtf8(text)) << testing::PrintToString(text);
    }
}
