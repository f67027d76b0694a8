/*
 * Tests how a launch plan is built and chosen: the wording of each ELaunchError, which games have
 * a known folder layout, turning a folder or a command line into a plan, and picking among
 * detected launchers and resolved installs. The FolderLauncher fixture builds a Kingpin-like
 * folder in a temporary directory and captures the log around LauncherFromFolder, so both the plan
 * or error and the warning text are checked. A plan holds either a launcher, with argv, working
 * directory and identity fields, or an ELaunchError. Several tests first set a plan variable to an
 * error because the real value is assigned inside a captured lambda.
 */
#include "launch/LaunchTestSupport.h"
#include "launch/Layouts.h"
#include "launch/Plans.h"
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;
using Qvl::Launch::CanStartFromFolder;
using Qvl::Launch::ChooseLaunchPlan;
using Qvl::Launch::ELaunchError;
using Qvl::Launch::GetKnownLayout;
using Qvl::Launch::LauncherFromCommand;
using Qvl::Launch::LauncherFromFolder;
using Qvl::Launch::LaunchErrorText;
using Qvl::Launch::SLauncher;
using Qvl::Launch::SLaunchPlan;
using Qvl::Launch::SResolvedInstall;
using Qvl::Query::EGame;
using QvlTest::CaptureLog;
using QvlTest::CTempDirectory;
using QvlTest::WriteFile;
using QvlTest::WriteProgram;
using testing::HasSubstr;

TEST(LaunchErrorText, WordsEveryErrorAndUnknownPastTheTable)
{
    // Two casts beyond the named errors, 8 and 255, must both give "unknown error". The two long
    // texts are each split over adjacent raw literals, which the compiler joins into one string.
    const std::pair<ELaunchError, std::string_view> cases[] = {
        {ELaunchError::NoWayToStart, "no way to start the game was found"},
        {ELaunchError::LauncherGone, "the chosen launcher is no longer there"},
        {ELaunchError::CommandEmpty, "the command is empty"},
        {ELaunchError::CommandUnsplittable,
         R"(the command cannot be split: close every quote, put any argument holding a space or one of )"
         R"(' ~ $ ` ; | & < > ( ) * ? # in double quotes, and inside them write \\ for a backslash)"},
        {ELaunchError::FolderNotGame, "the folder does not hold the game's files"},
        {ELaunchError::NoFolderLayout, "Quorvel does not know how this game starts from a folder"},
        {ELaunchError::PasswordRejected,
         R"(the games cannot receive this password on their command line: it must be up to 63 printable )"
         R"(ASCII characters without spaces, " $ ; + \ // or /*)"},
        {ELaunchError::SpawnFailed, "the game could not be started"},
        {static_cast<ELaunchError>(8), "unknown error"},
        {static_cast<ELaunchError>(255), "unknown error"},
    };
    for (const auto& [error, text] : cases)
        EXPECT_EQ(LaunchErrorText(error), text) << static_cast<int>(error);
}

TEST(LaunchErrorText, UnsplittableCommandAdviceIsWhatTheSplitterAccepts)
{
    // The text tells the user to write a backslash as \\ inside quotes; that is what the splitter reads.
    const std::string_view text = LaunchErrorText(ELaunchError::CommandUnsplittable);
    EXPECT_THAT(std::string(text), HasSubstr(R"(inside them write \\ for a backslash)"));
    const auto plan = LauncherFromCommand(R"("C:\\games\\kp")");
    ASSERT_TRUE(plan.HasValue());
    EXPECT_EQ(plan->argv.front(), R"(C:\games\kp)");
}

// Among the games checked, only Kingpin and Return to Castle Wolfenstein start from a folder. The
// loop also requires every listed game to have a layout entry labelled with its own game,
// including games that cannot start from a folder.
TEST(KnownLayouts, OnlyKingpinAndWolfensteinStartFromAFolder)
{
    EXPECT_TRUE(CanStartFromFolder(EGame::Kingpin));
    EXPECT_FALSE(CanStartFromFolder(EGame::Quake2));
    EXPECT_TRUE(CanStartFromFolder(EGame::Rtcw));
    EXPECT_FALSE(CanStartFromFolder(EGame::Et));
    EXPECT_FALSE(CanStartFromFolder(EGame::Quake3));
    for (const auto& game : Qvl::Query::GetGames())
        EXPECT_EQ(GetKnownLayout(game.game).game, game.game);
}

class FolderLauncher : public testing::Test
{
protected:
    CTempDirectory temp;
    fs::path folder = temp / "kp";

    // Builds a minimal Kingpin folder: the main directory, an empty kingpin.x86, optionally
    // main/pak0.pak, and run-game.sh with the given mode. Leaving out the pak, or dropping the
    // execute bits, makes the folder fail the layout check.
    void MakeKingpin(bool withPak, fs::perms programMode = fs::perms(0755))
    {
        fs::create_directories(folder / "main");
        WriteFile(folder / "kingpin.x86", "");
        if (withPak)
            WriteFile(folder / "main/pak0.pak", "");
        WriteProgram(folder / "run-game.sh", programMode);
    }

    // Expected warning: the folder path in quotes, the game's full name, then the reason.
    std::string Warning(const std::string& reason) const
    {
        return "'" + folder.native() + "' cannot start Kingpin: Life of Crime: " + reason;
    }
};

TEST_F(FolderLauncher, UsableFolderStartsItsProgramInsideIt)
{
    MakeKingpin(true);
    SLaunchPlan plan = Prx::MakeError(ELaunchError::NoWayToStart);
    // A usable folder must produce its plan without logging any warning.
    const std::string text = CaptureLog([&] { plan = LauncherFromFolder(EGame::Kingpin, folder.native()); });
    EXPECT_EQ(text, "");
    ASSERT_TRUE(plan.HasValue());
    EXPECT_EQ(plan->argv, std::vector<std::string>{(folder / "run-game.sh").native()});
    EXPECT_EQ(plan->workingDirectory, folder.native());
    // A folder plan carries no launcher identity, so id, name and location stay empty.
    EXPECT_TRUE(plan->id.empty() && plan->name.empty() && plan->location.empty());

    // A trailing slash on the folder must not reach the program path; argv still holds the plainly
    // joined path.
    const SLaunchPlan slashed = LauncherFromFolder(EGame::Kingpin, folder.native() + "/");
    ASSERT_TRUE(slashed.HasValue());
    EXPECT_EQ(slashed->argv.front(), (folder / "run-game.sh").native());
}

TEST_F(FolderLauncher, FolderWithoutTheGameIsRefusedWithItsReason)
{
    MakeKingpin(false);
    SLaunchPlan plan = Prx::MakeError(ELaunchError::NoWayToStart);
    std::string text = CaptureLog([&] { plan = LauncherFromFolder(EGame::Kingpin, folder.native()); });
    ASSERT_FALSE(plan.HasValue());
    EXPECT_EQ(plan.Error(), ELaunchError::FolderNotGame);
    // The missing layout file is named in the warning relative to the folder.
    EXPECT_THAT(text, HasSubstr(Warning("'main/pak0.pak' is missing")));

    WriteFile(folder / "main/pak0.pak", "");
    // With the pak now present, the next failure is the script's missing execute bits, reported
    // under the same FolderNotGame error.
    fs::permissions(folder / "run-game.sh", fs::perms(0644));
    text = CaptureLog([&] { plan = LauncherFromFolder(EGame::Kingpin, folder.native()); });
    ASSERT_FALSE(plan.HasValue());
    EXPECT_EQ(plan.Error(), ELaunchError::FolderNotGame);
    EXPECT_THAT(text, HasSubstr(Warning("'run-game.sh' is not executable")));

    // A missing path and a regular file are both reported as "not a folder".
    for (const fs::path& notFolder : {temp / "missing", folder / "kingpin.x86"})
    {
        text = CaptureLog([&] { plan = LauncherFromFolder(EGame::Kingpin, notFolder.native()); });
        ASSERT_FALSE(plan.HasValue());
        EXPECT_EQ(plan.Error(), ELaunchError::FolderNotGame);
        EXPECT_THAT(text, HasSubstr("'" + notFolder.native() +
                                    "' cannot start Kingpin: Life of Crime: it is not a folder"));
    }
}

// Games without a folder layout return NoFolderLayout and log nothing, even when pointed at a
// valid Kingpin folder.
TEST_F(FolderLauncher, GamesWithoutAFolderLayoutRefuseSilently)
{
    MakeKingpin(true);
    for (const EGame game : {EGame::Quake2, EGame::Et, EGame::Quake3})
    {
        SLaunchPlan plan = Prx::MakeError(ELaunchError::NoWayToStart);
        const std::string text = CaptureLog([&] { plan = LauncherFromFolder(game, folder.native()); });
        ASSERT_FALSE(plan.HasValue());
        EXPECT_EQ(plan.Error(), ELaunchError::NoFolderLayout);
        EXPECT_EQ(text, "");
    }
}

// argv is the plain split of the words. "steam" is neither looked up nor made absolute, and the
// plan has no working directory or id.
TEST(LauncherFromCommand, SplitsTheCommandWithoutLookingItUp)
{
    const SLaunchPlan plan = LauncherFromCommand("steam -applaunch 38430");
    ASSERT_TRUE(plan.HasValue());
    EXPECT_EQ(plan->argv, (std::vector<std::string>{"steam", "-applaunch", "38430"}));
    EXPECT_TRUE(plan->workingDirectory.empty());
    EXPECT_TRUE(plan->id.empty());

    // A command whose first word is an empty quoted string counts as empty, even though a second
    // word follows. A semicolon, an unclosed quote and a leading tilde each make the command
    // unsplittable.
    const std::pair<std::string_view, ELaunchError> refused[] = {
        {"", ELaunchError::CommandEmpty},
        {"   ", ELaunchError::CommandEmpty},
        {R"("" x)", ELaunchError::CommandEmpty},
        {"quake3 ; rm x", ELaunchError::CommandUnsplittable},
        {R"("quake3)", ELaunchError::CommandUnsplittable},
        {"~/q3/quake3", ELaunchError::CommandUnsplittable},
    };
    for (const auto& [command, error] : refused)
        EXPECT_EQ(LauncherFromCommand(command).Error(), error) << command;
}

// A detected launcher whose argv is "/bin/" plus its id; the chosen plan is recognised by its id.
SLauncher Launcher(std::string id)
{
    SLauncher launcher;
    launcher.id = std::move(id);
    launcher.argv = {"/bin/" + launcher.id};
    return launcher;
}

// A resolved install whose key is the id a caller can ask for; its plan may be a launcher or an
// error.
SResolvedInstall Install(std::string key, SLaunchPlan plan)
{
    return SResolvedInstall{std::move(key), "name", "location", std::move(plan)};
}

TEST(ChooseLaunchPlan, FollowsTheIdOrTheDefaultOrder)
{
    // Order matters: with no id, the first detected launcher wins.
    const std::vector<SLauncher> detected{Launcher("a.desktop"), Launcher("install-dir")};
    const std::vector<SLauncher> none;
    // Covers a broken plan, a working plan, and a key "install-dir" that also names a detected
    // launcher, to show which of the two wins.
    const std::vector<SResolvedInstall> installs{
        Install("install:1", Prx::MakeError(ELaunchError::CommandEmpty)),
        Install("install:2", Launcher("install:2")),
        Install("install-dir", Launcher("shadowing")),
    };
    const std::vector<SResolvedInstall> unusable{
        Install("install:1", Prx::MakeError(ELaunchError::FolderNotGame))};
    const std::vector<SResolvedInstall> noInstalls;

    struct SCase
    {
        const std::vector<SLauncher>& detected;
        const std::vector<SResolvedInstall>& installs;
        std::string_view id;
        std::string chosenId; // empty: expect error
        ELaunchError error;
    };
    // With no id, the first detected launcher is chosen, else the first install with a usable
    // plan, else NoWayToStart. An id naming a broken install returns that install's own error. An
    // install key shadows a detected launcher with the same id, which is used only when no install
    // has that key. An unknown id gives LauncherGone.
    const SCase cases[] = {
        {detected, installs, "", "a.desktop", {}},
        {none, installs, "", "install:2", {}},
        {none, unusable, "", "", ELaunchError::NoWayToStart},
        {none, noInstalls, "", "", ELaunchError::NoWayToStart},
        {detected, installs, "install:1", "", ELaunchError::CommandEmpty},
        {detected, installs, "install:2", "install:2", {}},
        {detected, installs, "install-dir", "shadowing", {}},
        {detected, noInstalls, "install-dir", "install-dir", {}},
        {detected, installs, "install:9", "", ELaunchError::LauncherGone},
        {none, noInstalls, "x", "", ELaunchError::LauncherGone},
    };
    for (const SCase& item : cases)
    {
        const SLaunchPlan plan = ChooseLaunchPlan(item.detected, item.installs, item.id);
        // An empty chosenId marks a row that expects an error, so the error field is read only on
        // those rows.
        if (item.chosenId.empty())
        {
            ASSERT_FALSE(plan.HasValue()) << item.id;
            EXPECT_EQ(plan.Error(), item.error) << item.id;
        }
        else
        {
            ASSERT_TRUE(plan.HasValue()) << item.id;
            EXPECT_EQ(plan->id, item.chosenId);
        }
    }
}

} // namespace
