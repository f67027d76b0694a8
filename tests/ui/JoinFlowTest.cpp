// The join flow shared by the servers table and the details pane: counting the ways to start the game, the
// status texts of a join and the Join tooltip.
#include "ui/JoinFlow.h"

#include "MainWindowHarness.h"
#include "ViewProbe.h"
#include "launch/LaunchTestSupport.h"
#include "ui/Icons.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using Qvl::Launch::ELaunchError;
using Qvl::Query::EGame;
using Qvl::Query::ServerKey;
using Qvl::Query::SServerAddress;
using QvlTest::CMainWindowHarness;

constexpr SServerAddress First{0x51A9C801u, 27960}; // 81.169.200.1
// The table column whose cell centre is right-clicked to open a row's menu.
constexpr int NameColumn = 2;

// Passed to AddInstall as is: whether the install is a command line, and its location.
struct SInstallSpec
{
    bool isCommand;
    const char* location;
};

struct SWaysCase
{
    const char* name;
    bool detected; // Kingpin found in the home folder
    std::vector<SInstallSpec> installs;
    // The expected result of CountWaysToStart.
    std::size_t ways;

    friend void PrintTo(const SWaysCase& test, std::ostream* out) { *out << test.name; }
};

class CountWaysToStart : public ::testing::TestWithParam<SWaysCase>
{
};

TEST_P(CountWaysToStart, CountsTheDetectedLaunchersAndTheUsableInstalls)
{
    const SWaysCase& test = GetParam();
    QvlTest::CBrowserHarness harness;
    if (test.detected)
    {
        // These files are what the assertion below needs for the detection to report exactly one
        // Kingpin launcher.
        const std::filesystem::path folder = harness.Home() / "Games" / "Kingpin";
        std::filesystem::create_directories(folder / "main");
        QvlTest::WriteFile(folder / "kingpin.x86", "");
        QvlTest::WriteFile(folder / "main" / "pak0.pak", "");
        QvlTest::WriteProgram(folder / "run-game.sh");
    }
    Qvl::Browser::CBrowser& browser = harness.Make();
    // The fresh browser must already be on Kingpin, because the installs and the count below both
    // concern that game.
    ASSERT_EQ(browser.CurrentGame(), EGame::Kingpin);
    ASSERT_EQ(browser.DetectedLaunchers(EGame::Kingpin).size(), test.detected ? 1u : 0u);
    for (const SInstallSpec& install : test.installs)
        browser.AddInstall(EGame::Kingpin, install.isCommand, install.location);
    // Another game's ways never count.
    browser.AddInstall(EGame::Quake3, true, "quake3");
    EXPECT_EQ(Qvl::Ui::CountWaysToStart(browser), test.ways);
}

// The unusable installs are an empty command, a command with an unbalanced quote and a folder that
// does not exist. In DetectedAndInstalls, the count is 1 detected launcher plus "kingpin" and
// "kingpin-other", which makes 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, CountWaysToStart,
    ::testing::Values(SWaysCase{"Nothing", false, {}, 0},
                      SWaysCase{"OnlyUnusableInstalls",
                                false,
                                {{true, ""}, {true, "kingpin \"open"}, {false, "/nowhere"}},
                                0},
                      SWaysCase{"AUsableAndAnUnusableInstall", false, {{true, ""}, {true, "kingpin"}}, 1},
                      SWaysCase{"DetectedOnly", true, {}, 1},
                      SWaysCase{"DetectedAndInstalls",
                                true,
                                {{true, "kingpin"}, {true, ""}, {false, "/nowhere"}, {true, "kingpin-other"}},
                                3}),
    [](const auto& test) { return std::string(test.param.name); });

struct SStatusCase
{
    const char* name;
    bool planUsable;
    std::optional<ELaunchError> error; // none: the join succeeded
    const char* text;

    friend void PrintTo(const SStatusCase& test, std::ostream* out) { *out << test.name; }
};

class JoinStatusText : public ::testing::TestWithParam<SStatusCase>
{
};

TEST_P(JoinStatusText, NamesTheLauncherOrTheGameAndTheOutcome)
{
    const SStatusCase& test = GetParam();
    // The plan starts out unusable and is replaced by a launcher when the case wants one. A
    // monostate result stands for a join that succeeded.
    Qvl::Launch::SLaunchPlan plan = Prx::MakeError(ELaunchError::NoWayToStart);
    if (test.planUsable)
        plan = Qvl::Launch::SLauncher{"install:1", "ioquake3", "~/games/quake3", {"ioquake3"}, {}};
    Qvl::Launch::CLaunchResult result = std::monostate{};
    if (test.error)
        result = Prx::MakeError(*test.error);
    EXPECT_EQ(Qvl::Ui::JoinStatusText("Quake III Arena", First, plan, result), test.text);
}

// The last case casts a number to ELaunchError that none of the other cases name, and expects the
// fallback text "unknown error".
INSTANTIATE_TEST_SUITE_P(
    Cases, JoinStatusText,
    ::testing::Values(
        SStatusCase{
            "StartedWithALauncher", true, {}, "Starting ioquake3 · ~/games/quake3 for 81.169.200.1:27960…"},
        SStatusCase{"StartedWithoutAPlan", false, {}, "Starting Quake III Arena for 81.169.200.1:27960…"},
        SStatusCase{"FailedWithALauncher", true, ELaunchError::SpawnFailed,
                    "Cannot start ioquake3 · ~/games/quake3: the game could not be started"},
        SStatusCase{"FailedWithoutAPlan", false, ELaunchError::NoWayToStart,
                    "Cannot start Quake III Arena: no way to start the game was found"},
        SStatusCase{"FailedWithAnUnknownError", false, static_cast<ELaunchError>(8),
                    "Cannot start Quake III Arena: unknown error"}),
    [](const auto& test) { return std::string(test.param.name); });

struct STooltipCase
{
    const char* name;
    const char* command; // of the one command install; null: none
    const char* installName;
    const char* tooltip;

    friend void PrintTo(const STooltipCase& test, std::ostream* out) { *out << test.name; }
};

class JoinTooltip : public ::testing::TestWithParam<STooltipCase>
{
protected:
    // The tooltip must be absent before any hover, so that the later check proves the hover is
    // what showed it.
    void SetUp() override
    {
        const STooltipCase& test = GetParam();
        harness.Answer({{First, "one"}});
        if (test.command != nullptr)
        {
            harness.Browser().AddInstall(EGame::Kingpin, true, test.command);
            // The install added just above has index 1. The cases show that an empty name falls
            // back to the game's title in the tooltip.
            harness.Browser().RenameInstall(EGame::Kingpin, 1, test.installName);
        }
        harness.window.SelectedServer(EGame::Kingpin) = ServerKey(First);
        harness.Frames(2);
        ASSERT_EQ(Capture().find(test.tooltip), std::string::npos) << "shown before any hover";
    }

    std::string Capture() { return QvlTest::CaptureText(harness); }

    // With the mouse resting on the item, the text of the frame that shows its tooltip.
    std::string TooltipText()
    {
        // The hover delay is waited out a frame at a time. The limit of 600 frames is 10 simulated
        // seconds at the harness's 1/60 s step.
        for (int frame = 0; frame < 600 && QvlTest::FindWindow("##Tooltip_") == nullptr; ++frame)
            harness.Frame();
        EXPECT_NE(QvlTest::FindWindow("##Tooltip_"), nullptr) << "no tooltip";
        return Capture();
    }

    CMainWindowHarness harness;
};

TEST_P(JoinTooltip, OfTheDetailsPaneJoinButtonSaysHowTheGameStarts)
{
    ImGuiWindow* details = QvlTest::FindWindow("/##details_");
    ASSERT_NE(details, nullptr);
    ASSERT_TRUE(QvlTest::FindItem(harness, details, details->GetID(QVL_ICON_PLAY " Join")));
    const std::string text = TooltipText();
    EXPECT_NE(text.find(GetParam().tooltip), std::string::npos) << text;
}

TEST_P(JoinTooltip, OfTheRowMenuJoinItemSaysHowTheGameStarts)
{
    // A right click on the first row's name cell opens the row's context menu, which becomes the
    // top popup.
    harness.Click(QvlTest::CellCentre(0, NameColumn), ImGuiMouseButton_Right);
    ImGuiWindow* menu = QvlTest::TopPopup();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(QvlTest::FindItem(harness, menu, QvlTest::MenuItemId(menu, QVL_ICON_PLAY " Join")));
    const std::string text = TooltipText();
    EXPECT_NE(text.find(GetParam().tooltip), std::string::npos) << text;
}

// An empty command is expected to count as no install, so it gives the same text as having none.
INSTANTIATE_TEST_SUITE_P(
    Cases, JoinTooltip,
    ::testing::Values(STooltipCase{"NoWayToStart", nullptr, nullptr,
                                   "Cannot start Kingpin: Life of Crime: no way to start the game was found. "
                                   "Add an install with " QVL_ICON_SETTINGS " in the sidebar."},
                      STooltipCase{"OnlyAnEmptyCommand", "", "",
                                   "Cannot start Kingpin: Life of Crime: no way to start the game was found. "
                                   "Add an install with " QVL_ICON_SETTINGS " in the sidebar."},
                      STooltipCase{"AnInstall", "kingpin +set game crashbat", "",
                                   "Starts Kingpin: Life of Crime · kingpin +set game crashbat"},
                      STooltipCase{"ANamedInstall", "kingpin", "Kingpin 1.21",
                                   "Starts Kingpin 1.21 · kingpin"}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
