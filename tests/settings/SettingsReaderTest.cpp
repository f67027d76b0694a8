/*
 * Checks ParseSettings, which turns settings text into a record holding the settings, the format
 * version, a count of rejected entries and the dotted path of the first one. Text that is not a
 * JSON object fails outright. Otherwise each value out of range or of the wrong type keeps its
 * default and is counted, and unknown members are ignored. Further tests cover per-game install
 * and favourite lists, the selected and listed games, a byte-exact round trip through
 * SerializeSettings, and inputs nested or wide enough to test recursion and repeated keys.
 */
#include "settings/SettingsReader.h"

#include "settings/SettingsWriter.h"
#include "support/TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

namespace
{

using namespace Qvl::Config;
using Qvl::Query::EGame;

// Unwraps a result the test expects to succeed. On failure it records the failure and returns an
// empty record, so the caller's checks still run.
SParsedSettings Parse(std::string_view text)
{
    auto parsed = ParseSettings(text);
    EXPECT_TRUE(parsed.HasValue()) << text;
    return parsed.HasValue() ? std::move(parsed).Value() : SParsedSettings();
}

TEST(SettingsReader, TextThatIsNotAJsonObjectYieldsNoRecord)
{
    // Trailing commas, a second top-level value, an unclosed object and a string holding byte 0xff
    // are NotJson; valid JSON whose top level is an array, a string or a number is NotObject.
    const std::pair<std::string_view, ESettingsParseError> cases[] = {
        {"", ESettingsParseError::NotJson},
        {"hello", ESettingsParseError::NotJson},
        {"{\"a\": 1,}", ESettingsParseError::NotJson},
        {"{\"a\": [1,]}", ESettingsParseError::NotJson},
        {"{} {}", ESettingsParseError::NotJson},
        {"{\"a\": 1", ESettingsParseError::NotJson},
        {"{\"a\": \"\xff\"}", ESettingsParseError::NotJson},
        {"[]", ESettingsParseError::NotObject},
        {"\"text\"", ESettingsParseError::NotObject},
        {"5", ESettingsParseError::NotObject},
    };
    for (const auto& [text, error] : cases)
    {
        const auto parsed = ParseSettings(text);
        ASSERT_FALSE(parsed.HasValue()) << text;
        EXPECT_EQ(parsed.Error(), error) << text;
    }
    EXPECT_EQ(SettingsParseErrorText(ESettingsParseError::NotObject), "not a JSON object");
    // A value with no named error gets a fallback text rather than failing.
    EXPECT_EQ(SettingsParseErrorText(static_cast<ESettingsParseError>(2)), "unknown error");
}

TEST(SettingsReader, EmptyObjectGivesDefaults)
{
    const SParsedSettings parsed = Parse("{}");
    EXPECT_EQ(parsed.settings, SSettings());
    // With no version member, the version is taken as 2.
    EXPECT_EQ(parsed.version, 2u);
    EXPECT_EQ(parsed.invalidCount, 0u);
    EXPECT_EQ(parsed.firstInvalid, "");
}

TEST(SettingsReader, ByteOrderMarkCommentsAndRepeatedMembersAreAccepted)
{
    // Comments of both kinds, an unknown member with nested content and a repeated key are all
    // accepted without counting anything invalid; the later autoRefreshSeconds, 60, wins.
    const SParsedSettings parsed = Parse("\xef\xbb\xbf{ // line\n \"autoRefreshSeconds\": 30, /* block */"
                                         " \"unknown\": {\"x\": [1, 2]}, \"autoRefreshSeconds\": 60 }\n");
    EXPECT_EQ(parsed.settings.autoRefreshSeconds, 60u);
    EXPECT_EQ(parsed.invalidCount, 0u);
}

// One reader case: the JSON text, an accessor for the field under test, the value expected after
// reading, and the expected first invalid path.
struct SFieldCase
{
    std::string_view json;
    std::function<std::uint32_t(const SParsedSettings&)> field;
    std::uint32_t expected;
    std::string_view invalidPath; // empty: accepted
};

TEST(SettingsReader, NumbersOutsideTheirRangeOrTypeKeepTheDefault)
{
    const auto width = [](const SParsedSettings& p) { return p.settings.window.width; };
    const auto height = [](const SParsedSettings& p) { return p.settings.window.height; };
    const auto details = [](const SParsedSettings& p) { return p.settings.window.detailsWidth; };
    const auto refresh = [](const SParsedSettings& p) { return p.settings.autoRefreshSeconds; };
    const auto version = [](const SParsedSettings& p) { return p.version; };
    const auto maxPing = [](const SParsedSettings& p)
    { return p.settings.Game(EGame::Quake3).filter.maxPing; };
    // Ranges are inclusive: width 640 to 16384, height 400 to 16384, detailsWidth from 1,
    // autoRefreshSeconds 0 to 3600, maxPing 0 to 4294967295 or null. Only plain non-negative
    // integers are taken, so 1280.0, -0, "1280" and -1 are rejected even where the value would
    // fit. A rejection keeps the default: 1280, 800, 288, 120, NoPingLimit, or version 2. A window
    // that is not an object is reported as "window" itself.
    const SFieldCase cases[] = {
        {R"({"window": {"width": 639}})", width, 1280, "window.width"},
        {R"({"window": {"width": 16385}})", width, 1280, "window.width"},
        {R"({"window": {"width": 1280.0}})", width, 1280, "window.width"},
        {R"({"window": {"width": -1280}})", width, 1280, "window.width"},
        {R"({"window": {"width": "1280"}})", width, 1280, "window.width"},
        {R"({"window": {"width": 640}})", width, 640, ""},
        {R"({"window": {"width": 16384}})", width, 16384, ""},
        {R"({"window": {"height": 399}})", height, 800, "window.height"},
        {R"({"window": {"height": 400}})", height, 400, ""},
        {R"({"window": {"height": 16385}})", height, 800, "window.height"},
        {R"({"window": {"detailsWidth": 0}})", details, 288, "window.detailsWidth"},
        {R"({"window": {"detailsWidth": 1}})", details, 1, ""},
        {R"({"window": {"detailsWidth": 16384}})", details, 16384, ""},
        {R"({"window": 5})", width, 1280, "window"},
        {R"({"autoRefreshSeconds": 0})", refresh, 0, ""},
        {R"({"autoRefreshSeconds": 3600})", refresh, 3600, ""},
        {R"({"autoRefreshSeconds": 3601})", refresh, 120, "autoRefreshSeconds"},
        {R"({"autoRefreshSeconds": -0})", refresh, 120, "autoRefreshSeconds"},
        {R"({"version": 3})", version, 3, ""},
        {R"({"version": 4294967295})", version, 4294967295u, ""},
        {R"({"version": -1})", version, 2, "version"},
        {R"({"version": "2"})", version, 2, "version"},
        {R"({"games": {"quake3": {"filter": {"maxPing": null}}}})", maxPing, NoPingLimit, ""},
        {R"({"games": {"quake3": {"filter": {"maxPing": 4294967295}}}})", maxPing, NoPingLimit, ""},
        {R"({"games": {"quake3": {"filter": {"maxPing": 0}}}})", maxPing, 0, ""},
        {R"({"games": {"quake3": {"filter": {"maxPing": 4294967296}}}})", maxPing, NoPingLimit,
         "games.quake3.filter.maxPing"},
        {R"({"games": {"quake3": {"filter": {"maxPing": -1}}}})", maxPing, NoPingLimit,
         "games.quake3.filter.maxPing"},
        {R"({"games": {"quake3": {"filter": {"maxPing": 150.5}}}})", maxPing, NoPingLimit,
         "games.quake3.filter.maxPing"},
        {R"({"games": {"quake3": {"filter": {"maxPing": "150"}}}})", maxPing, NoPingLimit,
         "games.quake3.filter.maxPing"},
    };
    for (const SFieldCase& test : cases)
    {
        const SParsedSettings parsed = Parse(test.json);
        EXPECT_EQ(test.field(parsed), test.expected) << test.json;
        // Each case holds at most one bad value, so the count is one exactly when a path is
        // expected.
        EXPECT_EQ(parsed.invalidCount, test.invalidPath.empty() ? 0u : 1u) << test.json;
        EXPECT_EQ(parsed.firstInvalid, test.invalidPath) << test.json;
    }
}

TEST(SettingsReader, TextsAndChoicesMustBeExact)
{
    // Choice texts must match exactly, case included, so "Players" and "Quake3" fail. Text holding
    // an escaped NUL is rejected, and listed must be a JSON boolean. A member of the wrong
    // container type is reported at its own path, and everything under it stays at its defaults.
    const std::pair<std::string_view, std::string_view> invalid[] = {
        {R"({"games": {"rtcw": {"sort": {"column": "Players"}}}})", "games.rtcw.sort.column"},
        {R"({"games": {"rtcw": {"sort": {"column": 4}}}})", "games.rtcw.sort.column"},
        {R"({"games": {"rtcw": {"filter": {"search": "a\u0000b"}}}})", "games.rtcw.filter.search"},
        {R"({"games": {"rtcw": {"listed": 1}}})", "games.rtcw.listed"},
        {R"({"games": {"rtcw": 1}})", "games.rtcw"},
        {R"({"games": {"rtcw": {"filter": []}}})", "games.rtcw.filter"},
        {R"({"game": "Quake3"})", "game"},
        {R"({"game": 4})", "game"},
    };
    for (const auto& [json, path] : invalid)
    {
        const SParsedSettings parsed = Parse(json);
        EXPECT_EQ(parsed.settings, SSettings()) << json;
        EXPECT_EQ(parsed.firstInvalid, path) << json;
    }

    // Valid choices set both the selected game and a per-game sort, and nothing is counted
    // invalid.
    const SParsedSettings parsed =
        Parse(R"({"game": "quake3", "games": {"rtcw": {"sort": {"column": "ping", "ascending": true}}}})");
    EXPECT_EQ(parsed.settings.game, EGame::Quake3);
    EXPECT_EQ(parsed.settings.Game(EGame::Rtcw).sort.column, ESortColumn::Ping);
    EXPECT_TRUE(parsed.settings.Game(EGame::Rtcw).sort.ascending);
    EXPECT_EQ(parsed.invalidCount, 0u);
}

TEST(SettingsReader, InstallElementsFollowTheirRules)
{
    // An install needs an id from 1 to 4294967295 and exactly one of folder or command. A folder
    // must be absolute and free of NUL, a name if present must be a string, and an unknown member
    // such as x is ignored. A command install has true as its third field and keeps the command in
    // the location field.
    const std::pair<std::string_view, std::optional<SInstall>> cases[] = {
        {R"({"id": 1, "folder": "/games/et"})", SInstall{1, "", false, "/games/et"}},
        {R"({"id": 4294967295, "name": "Steam", "command": "steam -applaunch 1", "x": 0})",
         SInstall{4294967295u, "Steam", true, "steam -applaunch 1"}},
        {R"({"id": 1, "folder": "/a", "command": "b"})", std::nullopt},
        {R"({"id": 1, "name": "x"})", std::nullopt},
        {R"({"id": 0, "folder": "/a"})", std::nullopt},
        {R"({"id": 4294967296, "folder": "/a"})", std::nullopt},
        {R"({"id": "1", "folder": "/a"})", std::nullopt},
        {R"({"folder": "/a"})", std::nullopt},
        {R"({"id": 1, "name": null, "folder": "/a"})", std::nullopt},
        {R"({"id": 1, "folder": "games/et"})", std::nullopt},
        {R"({"id": 1, "folder": "/a\u0000"})", std::nullopt},
        {R"({"id": 1, "command": 5})", std::nullopt},
        {R"("/games/et")", std::nullopt},
    };
    for (const auto& [element, expected] : cases)
    {
        // fmt turns doubled braces into literal ones, so each case becomes the only element of
        // Et's installs array, and a rejection is reported at index 0.
        const SParsedSettings parsed =
            Parse(fmt::format(R"({{"games": {{"et": {{"installs": [{}]}}}}}})", element));
        const auto& installs = parsed.settings.Game(EGame::Et).installs;
        if (expected)
        {
            ASSERT_EQ(installs.size(), 1u) << element;
            EXPECT_EQ(installs[0], *expected) << element;
            EXPECT_EQ(parsed.invalidCount, 0u) << element;
        }
        else
        {
            EXPECT_TRUE(installs.empty()) << element;
            EXPECT_EQ(parsed.firstInvalid, "games.et.installs[0]") << element;
        }
    }
}

TEST(SettingsReader, RepeatedInstallIdsAndFavouritesKeepTheFirst)
{
    const SParsedSettings parsed = Parse(R"({"games": {"quake2": {
        "installs": [{"id": 3, "folder": "/a"}, {"id": 3, "folder": "/b"}, {"id": 4, "folder": "/c"}],
        "favourites": ["1.2.3.4:27910", "1.2.3.4:27910", "1.2.3.4", 5, "1.2.3.4:27911"]}}})");
    const SGameSettings& game = parsed.settings.Game(EGame::Quake2);
    ASSERT_EQ(game.installs.size(), 2u);
    EXPECT_EQ(game.installs[0].location, "/a");
    EXPECT_EQ(game.installs[1].location, "/c");
    ASSERT_EQ(game.favourites.size(), 2u);
    EXPECT_EQ(game.favourites[0].ToString(), "1.2.3.4:27910");
    EXPECT_EQ(game.favourites[1].ToString(), "1.2.3.4:27911");
    EXPECT_EQ(parsed.invalidCount, 4u);
    EXPECT_EQ(parsed.firstInvalid, "games.quake2.installs[1]");
}

TEST(SettingsReader, FirstInvalidEntryIsTheFirstInReadingOrder)
{
    // Invalid entries are counted in reading order: the relative folder at index 2, the non-array
    // favourites and the non-boolean listed make three. The command-only install at index 1 is
    // valid, so two installs remain.
    const SParsedSettings parsed = Parse(R"({"games": {
        "et": {"installs": [{"id": 1, "folder": "/a"}, {"id": 2, "command": "b"}, {"id": 3, "folder": "c"}],
               "favourites": "1.2.3.4:1"},
        "quake3": {"listed": "yes"}}})");
    EXPECT_EQ(parsed.invalidCount, 3u);
    EXPECT_EQ(parsed.firstInvalid, "games.et.installs[2]");
    EXPECT_EQ(parsed.settings.Game(EGame::Et).installs.size(), 2u);
}

TEST(SettingsReader, CustomCommandBecomesTheLastInstall)
{
    // A non-empty custom command is appended as a command install whose id follows the existing
    // ones: after Kingpin's ids 1 and 7 it is 8, and with none, as for Rtcw, it is 1. An empty
    // command adds nothing, and a non-text one is counted invalid.
    const SParsedSettings parsed = Parse(R"({"games": {
        "kingpin": {"installs": [{"id": 1, "folder": "/a"}, {"id": 7, "folder": "/b"}], "customCommand": "kp +x"},
        "quake2": {"customCommand": ""},
        "rtcw": {"customCommand": "wolf"},
        "et": {"customCommand": 5}}})");
    const auto& kingpin = parsed.settings.Game(EGame::Kingpin).installs;
    ASSERT_EQ(kingpin.size(), 3u);
    EXPECT_EQ(kingpin[2], (SInstall{8, "", true, "kp +x"}));
    EXPECT_TRUE(parsed.settings.Game(EGame::Quake2).installs.empty());
    ASSERT_EQ(parsed.settings.Game(EGame::Rtcw).installs.size(), 1u);
    EXPECT_EQ(parsed.settings.Game(EGame::Rtcw).installs[0], (SInstall{1, "", true, "wolf"}));
    EXPECT_TRUE(parsed.settings.Game(EGame::Et).installs.empty());
    EXPECT_EQ(parsed.invalidCount, 1u);
    EXPECT_EQ(parsed.firstInvalid, "games.et.customCommand");
}

TEST(SettingsReader, NoListedGameListsThemAll)
{
    // Unlisting every game would leave nothing to show, so all five are listed again and the whole
    // games member counts as one invalid entry; the selected game stays Rtcw.
    const SParsedSettings parsed = Parse(R"({"game": "rtcw", "games": {"kingpin": {"listed": false},
        "quake2": {"listed": false}, "rtcw": {"listed": false}, "et": {"listed": false},
        "quake3": {"listed": false}}})");
    for (const SGameSettings& game : parsed.settings.games)
        EXPECT_TRUE(game.listed);
    EXPECT_EQ(parsed.settings.game, EGame::Rtcw);
    EXPECT_EQ(parsed.invalidCount, 1u);
    EXPECT_EQ(parsed.firstInvalid, "games");
}

TEST(SettingsReader, UnlistedSelectedGameGivesWayToTheFirstListed)
{
    // An unlisted selected game gives way to the first listed game, Rtcw here since Kingpin and
    // Quake2 are unlisted. An unknown name falls back to Kingpin. Either way the game member
    // counts as invalid.
    const SParsedSettings parsed =
        Parse(R"({"game": "quake2", "games": {"kingpin": {"listed": false}, "quake2": {"listed": false}}})");
    EXPECT_EQ(parsed.settings.game, EGame::Rtcw);
    EXPECT_EQ(parsed.invalidCount, 1u);
    EXPECT_EQ(parsed.firstInvalid, "game");

    const SParsedSettings unknown = Parse(R"({"game": "doom"})");
    EXPECT_EQ(unknown.settings.game, EGame::Kingpin);
    EXPECT_EQ(unknown.invalidCount, 1u);
    EXPECT_EQ(unknown.firstInvalid, "game");
}

TEST(SettingsReader, RichFileRoundTripsByteForByte)
{
    // The rich sample must parse with nothing invalid and serialize back to the same bytes, so any
    // change to the writer's layout must be matched in the sample file.
    const std::string text =
        QvlTest::ReadFile(std::filesystem::path(QUORVEL_TEST_DATA) / "settings" / "rich-settings.json");
    const SParsedSettings parsed = Parse(text);
    EXPECT_EQ(parsed.invalidCount, 0u) << parsed.firstInvalid;
    EXPECT_EQ(parsed.settings.game, EGame::Et);
    EXPECT_FALSE(parsed.settings.Game(EGame::Kingpin).listed);
    EXPECT_EQ(parsed.settings.Game(EGame::Et).installs.size(), 2u);
    EXPECT_EQ(SerializeSettings(parsed.settings), text);
}

TEST(SettingsReader, DeepNestingIsReadWithoutRecursion)
{
    // The nesting is deep enough that reading it by recursion could exhaust the stack. Under an
    // unknown key the whole depth is skipped. Where another type belongs, it is reported at its
    // path. Left unclosed, it fails as NotJson.
    constexpr std::size_t depth = 500000;
    const std::string nested = std::string(depth, '[') + std::string(depth, ']');

    const SParsedSettings ignored = Parse(R"({"unknown": )" + nested + R"(, "autoRefreshSeconds": 30})");
    EXPECT_EQ(ignored.settings.autoRefreshSeconds, 30u);
    EXPECT_EQ(ignored.invalidCount, 0u);

    const SParsedSettings wrongType = Parse(R"({"window": {"layout": )" + nested + "}}");
    EXPECT_EQ(wrongType.firstInvalid, "window.layout");

    const auto unclosed = ParseSettings("{\"a\": " + std::string(depth, '['));
    ASSERT_FALSE(unclosed.HasValue());
    EXPECT_EQ(unclosed.Error(), ESettingsParseError::NotJson);
}

TEST(SettingsReader, ObjectWithManyMembersKeepsTheLastOfARepeatedKey)
{
    // Each pass adds an unknown member and another autoRefreshSeconds set to member % 3600, so
    // 40001 members close with version. The last repeat must win: 19999 % 3600 = 19999 - 18000 =
    // 1999.
    std::string text = "{";
    for (int member = 0; member < 20000; ++member)
        text += fmt::format(R"("m{}": {}, "autoRefreshSeconds": {}, )", member, member, member % 3600);
    text += R"("version": 2})";
    const SParsedSettings parsed = Parse(text);
    EXPECT_EQ(parsed.settings.autoRefreshSeconds, 19999u % 3600u);
    EXPECT_EQ(parsed.invalidCount, 0u);
}

} // namespace
