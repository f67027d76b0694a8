/*
 * Checks the text SerializeSettings writes: the default record must equal a golden JSON file byte
 * for byte, and the other cases change one member and look for its exact text, indentation
 * included, in the result.
 */
#include "settings/SettingsWriter.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace Qvl::Config;
using Qvl::Query::EGame;

const std::filesystem::path DataDirectory = std::filesystem::path(QUORVEL_TEST_DATA) / "settings";

TEST(SettingsWriter, DefaultRecordMatchesTheGoldenText)
{
    // Any change to member order, indentation or default values fails here until
    // default-settings.json is rewritten to match.
    EXPECT_EQ(SerializeSettings(SSettings()), QvlTest::ReadFile(DataDirectory / "default-settings.json"));
}

TEST(SettingsWriter, MaxPingIsNullOnlyWithoutLimit)
{
    // Only NoPingLimit becomes null; 0 and 4294967294 stay numbers, and the trailing comma in each
    // expectation requires another member to follow.
    const std::pair<std::uint32_t, std::string_view> cases[] = {
        {0, "\"maxPing\": 0,"},
        {4294967294u, "\"maxPing\": 4294967294,"},
        {NoPingLimit, "\"maxPing\": null,"},
    };
    for (const auto& [maxPing, expected] : cases)
    {
        SSettings settings;
        settings.Game(EGame::Kingpin).filter.maxPing = maxPing;
        EXPECT_NE(SerializeSettings(settings).find(expected), std::string::npos) << maxPing;
    }
}

TEST(SettingsWriter, InstallWithEmptyNameKeepsTheNameMember)
{
    SSettings settings;
    settings.Game(EGame::Kingpin).installs.push_back(SInstall{7, "", true, "kingpin +set a b"});
    EXPECT_NE(SerializeSettings(settings).find("{\n\t\t\t\t\t\"id\": 7,\n\t\t\t\t\t\"name\": \"\",\n"
                                               "\t\t\t\t\t\"command\": \"kingpin +set a b\"\n\t\t\t\t}"),
              std::string::npos);
}

TEST(SettingsWriter, InvalidUtf8IsReplacedAndValidTextStaysUnescaped)
{
    SSettings settings;
    // The literal is split because a hex escape takes every hex digit after it, so "\xffb" would
    // be one escape instead of 0xff then 'b'; each stray byte is expected back as the UTF-8 bytes
    // of U+FFFD.
    settings.window.layout = "a\xff"
                             "b\xc3";
    settings.Game(EGame::Kingpin).filter.search = "Zürich";
    const std::string text = SerializeSettings(settings);
    EXPECT_NE(text.find("\"layout\": \"a\xef\xbf\xbd"
                        "b\xef\xbf\xbd\""),
              std::string::npos);
    EXPECT_NE(text.find("\"search\": \"Zürich\""), std::string::npos);
}

TEST(SettingsWriter, SortColumnOutsideTheTableIsWrittenAsPlayers)
{
    SSettings settings;
    settings.Game(EGame::Kingpin).sort.column = static_cast<ESortColumn>(9);
    EXPECT_EQ(SerializeSettings(settings), SerializeSettings(SSettings()));
}

} // namespace
