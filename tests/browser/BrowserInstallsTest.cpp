/*
 * Tests how CBrowser keeps a game's installs: their ids and names, their command or folder
 * locations, the launch plans resolved from them, and joining a server through them. Each test
 * uses a CBrowserHarness, which owns the browser and a temporary home. It also holds a settings
 * file that can be read back through Saved() or ReadFile, and a fake process starter that records
 * each argument vector in processes->spawned. Adding or removing an install and changing its
 * folder are expected on disk at once. Names and typed commands wait for the next save, such as
 * the one Stop makes.
 */
#include "browser/BrowserTestSupport.h"
#include "launch/LaunchTestSupport.h"
#include "settings/SettingsRecord.h"
#include "settings/SettingsWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace Qvl::Browser;
using Qvl::Config::SSettings;
using Qvl::Launch::ELaunchError;
using Qvl::Query::EGame;
using Qvl::Query::SServerAddress;
using QvlTest::CBrowserHarness;

namespace
{

constexpr SServerAddress A{0x51A9C801u, 27910}; // 81.169.200.1

// The ids as stored in the settings, in their stored order.
std::vector<std::uint32_t> Ids(const CBrowser& browser, EGame game)
{
    std::vector<std::uint32_t> ids;
    for (const Qvl::Config::SInstall& install : browser.Settings().Game(game).installs)
        ids.push_back(install.id);
    return ids;
}

// The keys of the resolved installs, which the tests expect as install: followed by the id.
std::vector<std::string> Keys(const CBrowser& browser, EGame game)
{
    std::vector<std::string> keys;
    for (const Qvl::Launch::SResolvedInstall& install : browser.Installs(game))
        keys.push_back(install.key);
    return keys;
}

// A folder that holds Kingpin as the known layout expects it.
void MakeKingpinFolder(const std::filesystem::path& folder)
{
    // Kingpin's known layout: the binary, main/pak0.pak and a run-game.sh program. The files may
    // be empty; the resolved plan then runs run-game.sh with the folder as its working directory.
    std::filesystem::create_directories(folder / "main");
    QvlTest::WriteFile(folder / "kingpin.x86", "");
    QvlTest::WriteFile(folder / "main" / "pak0.pak", "");
    QvlTest::WriteProgram(folder / "run-game.sh");
}

// A new id is the largest remaining id plus one. a, b and c get 1 to 3. After 3 is removed, d gets
// 2 + 1 = 3. After 2 and 3 are removed only 1 is left, so e and f get 2 and 3.
TEST(BrowserInstalls, NewIdsFollowTheLargestRemainingOne)
{
    CBrowserHarness harness;
    CBrowser& browser = harness.Make();
    for (const char* command : {"a", "b", "c"})
        browser.AddInstall(EGame::Quake3, true, command);
    browser.RemoveInstall(EGame::Quake3, 3);
    browser.AddInstall(EGame::Quake3, true, "d");
    EXPECT_EQ(Ids(browser, EGame::Quake3), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(Keys(browser, EGame::Quake3),
              (std::vector<std::string>{"install:1", "install:2", "install:3"}));

    browser.RemoveInstall(EGame::Quake3, 2);
    browser.RemoveInstall(EGame::Quake3, 3);
    browser.AddInstall(EGame::Quake3, true, "e");
    browser.AddInstall(EGame::Quake3, true, "f");
    EXPECT_EQ(Ids(browser, EGame::Quake3), (std::vector<std::uint32_t>{1, 2, 3}));
    // Adding and removing installs write the settings file at once.
    EXPECT_EQ(harness.Saved(), browser.Settings());
}

TEST(BrowserInstalls, IdsAfterAGapFollowTheLargest)
{
    CBrowserHarness harness;
    SSettings settings;
    // Ids 1 and 5 have a gap between them. Once 5 is removed the largest left is 1, so the new
    // install gets 2, not 6.
    settings.Game(EGame::Et).installs = {{1, "", true, "et"}, {5, "", true, "etl"}};
    QvlTest::WriteFile(harness.SettingsPath(), Qvl::Config::SerializeSettings(settings));
    CBrowser& browser = harness.Make();
    browser.RemoveInstall(EGame::Et, 5);
    browser.AddInstall(EGame::Et, true, "etl");
    EXPECT_EQ(Ids(browser, EGame::Et), (std::vector<std::uint32_t>{1, 2}));
}

TEST(BrowserInstalls, AnEmptyNameShowsTheGamesNameAndIsStoredEmpty)
{
    CBrowserHarness harness;
    CBrowser& browser = harness.Make();
    browser.AddInstall(EGame::Quake2, true, "quake2");
    ASSERT_EQ(browser.Installs(EGame::Quake2).size(), 1u);
    // An empty stored name is shown as the game's display name.
    EXPECT_EQ(browser.Installs(EGame::Quake2)[0].name, "Quake II");

    // The new name reaches the resolved install, its plan and the default plan at once, without
    // waiting for a save.
    browser.RenameInstall(EGame::Quake2, 1, "Yamagi");
    EXPECT_EQ(browser.Installs(EGame::Quake2)[0].name, "Yamagi");
    EXPECT_EQ(browser.Installs(EGame::Quake2)[0].plan->name, "Yamagi");
    EXPECT_EQ(browser.DefaultPlan(EGame::Quake2)->name, "Yamagi");

    browser.RenameInstall(EGame::Quake2, 1, "");
    const Qvl::Launch::SResolvedInstall& install = browser.Installs(EGame::Quake2)[0];
    EXPECT_EQ(install.name, "Quake II");
    EXPECT_EQ(install.plan->name, "Quake II");
    EXPECT_EQ(install.plan->id, "install:1");
    EXPECT_EQ(browser.Settings().Game(EGame::Quake2).installs[0].name, "");
    // A rename waits for the next save, so Stop is what writes the empty name to the file.
    browser.Stop();
    EXPECT_NE(QvlTest::ReadFile(harness.SettingsPath()).find("\"name\": \"\""), std::string::npos);
}

TEST(BrowserInstalls, TypedCommandIsResolvedAtEachStepAndSavedOnlyLater)
{
    CBrowserHarness harness;
    CBrowser& browser = harness.Make();
    // An empty command cannot be resolved, and since this is the game's only install there is no
    // default plan.
    browser.AddInstall(EGame::Quake3, true, "");
    EXPECT_EQ(browser.Installs(EGame::Quake3)[0].plan.Error(), ELaunchError::CommandEmpty);
    EXPECT_EQ(browser.DefaultPlan(EGame::Quake3).Error(), ELaunchError::NoWayToStart);
    const std::string saved = QvlTest::ReadFile(harness.SettingsPath());

    // The ; makes the command impossible to split into arguments.
    browser.SetInstallCommand(EGame::Quake3, 1, "steam ;");
    EXPECT_EQ(browser.Installs(EGame::Quake3)[0].plan.Error(), ELaunchError::CommandUnsplittable);
    const std::string command = "steam -applaunch 38430";
    // Typing one character at a time re-resolves the plan at each step, yet no step touches the
    // file.
    for (std::size_t length = 1; length <= command.size(); ++length)
        browser.SetInstallCommand(EGame::Quake3, 1, std::string_view(command).substr(0, length));
    EXPECT_EQ(QvlTest::ReadFile(harness.SettingsPath()), saved);

    const Qvl::Launch::SLaunchPlan& plan = browser.DefaultPlan(EGame::Quake3);
    ASSERT_TRUE(plan);
    // The command is split at blanks into argv, and location keeps the text as typed.
    EXPECT_EQ(plan->argv, (std::vector<std::string>{"steam", "-applaunch", "38430"}));
    EXPECT_EQ(plan->location, command);
    EXPECT_EQ(browser.Installs(EGame::Quake3)[0].location, command);
    EXPECT_TRUE(browser.Settings().Game(EGame::Quake3).installs[0].isCommand);
}

TEST(BrowserInstalls, FolderInstallsAreCheckedAndShownUnderTheHome)
{
    CBrowserHarness harness;
    CBrowser& browser = harness.Make();
    const std::filesystem::path folder = harness.Home() / "Games" / "KP";

    // The folder does not exist yet, so adding it logs that it is not a folder. The install is
    // still kept, with FolderNotGame.
    const std::string log =
        QvlTest::CaptureLog([&] { browser.AddInstall(EGame::Kingpin, false, folder.native()); });
    EXPECT_NE(log.find("it is not a folder"), std::string::npos) << log;
    const Qvl::Launch::SResolvedInstall& missing = browser.Installs(EGame::Kingpin)[0];
    EXPECT_EQ(missing.plan.Error(), ELaunchError::FolderNotGame);
    // A path under the harness home is shown with ~ in its place.
    EXPECT_EQ(missing.location, "~/Games/KP");

    MakeKingpinFolder(folder);
    // Changing the folder saves at once, and the same install now resolves to a plan.
    browser.SetInstallFolder(EGame::Kingpin, 1, folder.native());
    EXPECT_EQ(harness.Saved(), browser.Settings());
    const Qvl::Launch::SResolvedInstall& found = browser.Installs(EGame::Kingpin)[0];
    ASSERT_TRUE(found.plan);
    EXPECT_EQ(found.plan->argv, std::vector<std::string>{(folder / "run-game.sh").native()});
    EXPECT_EQ(found.plan->workingDirectory, folder.native());
    EXPECT_EQ(found.plan->location, "~/Games/KP");

    // A folder install stays one whichever way its location changes.
    browser.SetInstallCommand(EGame::Kingpin, 1, "kingpin");
    EXPECT_FALSE(browser.Settings().Game(EGame::Kingpin).installs[0].isCommand);
    // "kingpin" is now checked as a folder path, and it does not hold the game.
    EXPECT_EQ(browser.Installs(EGame::Kingpin)[0].plan.Error(), ELaunchError::FolderNotGame);

    // The same folder under EGame::Quake3 fails sooner, because that game has no folder layout to
    // check against.
    browser.AddInstall(EGame::Quake3, false, folder.native());
    EXPECT_EQ(browser.Installs(EGame::Quake3)[0].plan.Error(), ELaunchError::NoFolderLayout);
}

TEST(BrowserInstalls, DetectedLauncherIsTheDefaultAndAnInstallIsChosenByItsKey)
{
    CBrowserHarness harness;
    // The folder exists before Make, so the browser detects it as a launcher when it is created.
    MakeKingpinFolder(harness.Home() / "Games" / "Kingpin");
    CBrowser& browser = harness.Make();
    ASSERT_EQ(browser.DetectedLaunchers(EGame::Kingpin).size(), 1u);

    browser.AddInstall(EGame::Kingpin, true, "kingpin");
    // The detected launcher stays the default after an install is added. The install is reached
    // through its key.
    EXPECT_EQ(browser.DefaultPlan(EGame::Kingpin)->id, "install-dir");
    const Qvl::Launch::SLaunchPlan chosen = browser.PlanFor(EGame::Kingpin, "install:1");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->argv, std::vector<std::string>{"kingpin"});
}

TEST(BrowserInstalls, RemovingTheOnlyUsableInstallLeavesNoWayToStart)
{
    CBrowserHarness harness;
    CBrowser& browser = harness.Make();
    // The first install has an empty command and cannot start, so the default is the second.
    browser.AddInstall(EGame::Rtcw, true, "");
    browser.AddInstall(EGame::Rtcw, true, "wolfmp");
    EXPECT_EQ(browser.DefaultPlan(EGame::Rtcw)->id, "install:2");
    browser.RemoveInstall(EGame::Rtcw, 2);
    // The unusable first install does not become the default.
    EXPECT_EQ(browser.DefaultPlan(EGame::Rtcw).Error(), ELaunchError::NoWayToStart);
}

TEST(BrowserInstalls, UnknownIdChangesAndWritesNothing)
{
    CBrowserHarness harness;
    CBrowser& browser = harness.Make();
    browser.AddInstall(EGame::Et, true, "et");
    // A waiting sort change makes any save show up: after one, the file would differ from saved.
    browser.SetSort({Qvl::Config::ESortColumn::Map, true}); // waits for the next save
    const SSettings settings = browser.Settings();
    const std::string saved = QvlTest::ReadFile(harness.SettingsPath());

    browser.RenameInstall(EGame::Et, 2, "x");
    browser.SetInstallCommand(EGame::Et, 2, "x");
    browser.SetInstallFolder(EGame::Et, 2, "/x");
    browser.RemoveInstall(EGame::Et, 2);
    // EGame::Quake3 has no installs, so id 1 is unknown there too.
    browser.RemoveInstall(EGame::Quake3, 1);
    EXPECT_EQ(browser.Settings(), settings);
    EXPECT_EQ(QvlTest::ReadFile(harness.SettingsPath()), saved);
    EXPECT_EQ(browser.Installs(EGame::Et)[0].location, "et");
}

class BrowserJoin : public testing::Test
{
protected:
    // harness is declared before browser, so it is constructed first and Make can run in browser's
    // initializer. The one install gets id 1.
    BrowserJoin() : browser(harness.Make())
    {
        browser.AddInstall(EGame::Kingpin, true, "kingpin +set cl_maxfps 60");
    }

    CBrowserHarness harness;
    // A reference into the harness, which owns the browser.
    CBrowser& browser;
};

TEST_F(BrowserJoin, StartsTheDefaultOrTheChosenLauncherWithTheConnectArguments)
{
    // An empty key means the default plan, which here is the only install.
    EXPECT_TRUE(browser.Join(A, "", ""));
    EXPECT_TRUE(browser.Join(A, "secret", "install:1"));
    ASSERT_EQ(harness.processes->spawned.size(), 2u);
    using CArgs = std::vector<std::string>;
    // The install's own arguments come first, then +connect with the address.
    EXPECT_EQ(harness.processes->spawned[0],
              (CArgs{"kingpin", "+set", "cl_maxfps", "60", "+connect", "81.169.200.1:27910"}));
    // A password adds +set password before +connect.
    EXPECT_EQ(harness.processes->spawned[1], (CArgs{"kingpin", "+set", "cl_maxfps", "60", "+set", "password",
                                                    "secret", "+connect", "81.169.200.1:27910"}));
    browser.Update(); // watches the started games without waiting for them
}

TEST_F(BrowserJoin, ARemovedLauncherIsNoLongerThere)
{
    // With its only install gone, the join by key fails with LauncherGone and the join with the
    // default fails with NoWayToStart. Neither starts a process.
    browser.RemoveInstall(EGame::Kingpin, 1);
    Qvl::Launch::CLaunchResult result = std::monostate{};
    const std::string log = QvlTest::CaptureLog([&] { result = browser.Join(A, "", "install:1"); });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.Error(), ELaunchError::LauncherGone);
    EXPECT_NE(
        log.find("Cannot join 81.169.200.1:27910 with Kingpin: Life of Crime: the chosen launcher is no "
                 "longer there"),
        std::string::npos)
        << log;

    const std::string noWay = QvlTest::CaptureLog([&] { result = browser.Join(A, "", ""); });
    EXPECT_EQ(result.Error(), ELaunchError::NoWayToStart);
    EXPECT_NE(noWay.find("no way to start the game was found"), std::string::npos) << noWay;
    EXPECT_TRUE(harness.processes->spawned.empty());
}

TEST_F(BrowserJoin, NoCopyOfThePasswordIsFreedUnwiped)
{
    // Long enough to take a block of its own in every string that holds it, from the browser's copy to the
    // game's arguments.
    const std::string accepted = "a-much-longer-s3cret-password-of-40-byte";
    const std::string refused = "a-much-longer-s3cret-password with a blank";
    for (const std::string& password : {accepted, refused})
    {
        Qvl::Launch::CLaunchResult result = std::monostate{};
        // Starts at -1, which the check for 0 rejects, so the test fails if the captured lambda
        // never ran.
        int freedHolding = -1;
        int freedWatched = 0;
        QvlTest::CaptureLog(
            [&]
            {
                // The watch exists only around the join, so its counts cover the copies Join makes
                // and frees.
                const QvlTest::CFreedSecretWatch watch(password);
                result = browser.Join(A, password, "");
                freedHolding = watch.FreedHolding();
                freedWatched = watch.FreedWatched();
            });
        EXPECT_EQ(result.HasValue(), password == accepted);
        // A positive count shows frees were seen, so a freedHolding of 0 is not met with nothing
        // watched.
        EXPECT_GT(freedWatched, 0);
        EXPECT_EQ(freedHolding, 0) << password;
    }
    // Only the game got it.
    ASSERT_EQ(harness.processes->spawned.size(), 1u);
    // Index 6 is the password: kingpin, +set, cl_maxfps, 60, +set, password, then the value.
    EXPECT_EQ(harness.processes->spawned[0][6], accepted);
}

TEST_F(BrowserJoin, ARefusedPasswordStartsNothing)
{
    Qvl::Launch::CLaunchResult result = std::monostate{};
    // A blank inside the password gets it refused before any process starts.
    QvlTest::CaptureLog([&] { result = browser.Join(A, "a b", ""); });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.Error(), ELaunchError::PasswordRejected);
    EXPECT_TRUE(harness.processes->spawned.empty());
}

} // namespace
