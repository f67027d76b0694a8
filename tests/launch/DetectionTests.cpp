/*
 * Checks DetectLaunchers, which collects a game's launchers from desktop entries found through an
 * XDG-style data search and from a default folder under the home directory. The Detection fixture
 * builds a temporary tree with a home, a data home, a system data folder and a bin folder, and an
 * SLaunchEnvironment that points at them. Each test writes entries, programs or folders, runs
 * detection, and checks both the launchers returned and the exact text logged while it ran. The
 * tests that depend on permission bits run the detection through RunAsNobody, so the bits actually
 * restrict access.
 */
#include "launch/Detection.h"
#include "launch/LaunchTestSupport.h"
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{

namespace fs = std::filesystem;
using Qvl::Launch::DetectLaunchers;
using Qvl::Launch::FindDesktopFile;
using Qvl::Launch::MaxDesktopEntrySize;
using Qvl::Launch::SLaunchEnvironment;
using Qvl::Launch::SLauncher;
using Qvl::Query::EGame;
using QvlTest::CaptureLog;
using QvlTest::CLogCapture;
using QvlTest::CountOf;
using QvlTest::CTempDirectory;
using QvlTest::WriteFile;
using QvlTest::WriteProgram;
using testing::HasSubstr;

constexpr std::string_view KingpinEntry = "kingpin-native.desktop";
constexpr std::string_view KingpinName = "Kingpin: Life of Crime";

class Detection : public testing::Test
{
protected:
    CTempDirectory temp;
    // These paths are initialized in declaration order from temp, so temp must stay declared above
    // them.
    fs::path home = temp / "home";
    fs::path dataHome = home / ".local/share";
    fs::path system = temp / "usr/share";
    fs::path bin = temp / "bin";
    fs::path gameFolder = home / "Games/Kingpin";
    SLaunchEnvironment environment;

    void SetUp() override
    {
        fs::create_directories(dataHome / "applications");
        fs::create_directories(system / "applications");
        fs::create_directories(bin);
        // The search path puts a relative element ahead of bin; the tests expect every program
        // found there to resolve to an absolute path under bin.
        environment = {dataHome, {system}, home, "relative:" + bin.native()};
    }

    fs::path UserEntry() const { return dataHome / "applications" / KingpinEntry; }
    fs::path SystemEntry() const { return system / "applications" / KingpinEntry; }

    static void WriteEntry(const fs::path& file, const std::string& keys)
    {
        WriteFile(file, "[Desktop Entry]\n" + keys);
    }

    // Lays out the default game folder; pak0.pak is written only when usable is set, and without
    // it detection logs why the folder is refused.
    void MakeGameFolder(bool usable)
    {
        fs::create_directories(gameFolder / "main");
        WriteFile(gameFolder / "kingpin.x86", "");
        if (usable)
            WriteFile(gameFolder / "main/pak0.pak", "");
        WriteProgram(gameFolder / "run-game.sh");
    }

    std::vector<SLauncher> DetectKingpin() const { return DetectLaunchers(EGame::Kingpin, environment); }

    // Detection where permissions bind: "launchers: {count}" and what it logged.
    std::string DetectKingpinUnprivileged() const
    {
        // RunAsNobody hands back a single string, so the launcher count is folded into the front
        // of the logged text.
        return QvlTest::RunAsNobody(temp.Path(),
                                    [this]
                                    {
                                        std::size_t found = 0;
                                        const std::string text =
                                            CaptureLog([&] { found = DetectKingpin().size(); });
                                        return "launchers: " + std::to_string(found) + "\n" + text;
                                    });
    }

    // The exact wording of the log line for a skipped entry; the tests match it as a substring.
    static std::string Skipped(const fs::path& file, const std::string& reason)
    {
        return "The launcher '" + file.native() + "' is skipped: " + reason;
    }
};

// These games have no known entry or folder, so even with a working Kingpin entry and folder in
// place they find nothing and log nothing.
TEST_F(Detection, GamesWithoutALayoutDetectNothingSilently)
{
    WriteProgram(bin / "kingpin");
    WriteEntry(UserEntry(), "Type=Application\nExec=kingpin\n");
    MakeGameFolder(true);
    CLogCapture log;
    std::size_t found = 0;
    for (const EGame game : {EGame::Quake2, EGame::Et, EGame::Quake3})
        found += DetectLaunchers(game, environment).size();
    const std::string text = log.Text();
    EXPECT_EQ(found, 0u);
    EXPECT_EQ(text, "");
}

// MakeLaunchEnvironment reads HOME, XDG_DATA_DIRS and PATH, with XDG_DATA_HOME unset. The two
// results also show the order: desktop launchers come first and the default folder comes last.
TEST_F(Detection, EnvironmentOfTheProcessLeadsToEntriesAndFolders)
{
    WriteProgram(bin / "kingpin");
    WriteEntry(SystemEntry(), "Type=Application\nExec=kingpin\n");
    MakeGameFolder(true);
    const QvlTest::CScopedEnv homeVariable("HOME", home.native());
    const QvlTest::CScopedEnv dataHomeVariable("XDG_DATA_HOME", std::nullopt);
    const QvlTest::CScopedEnv dataDirsVariable("XDG_DATA_DIRS", "relative:" + system.native());
    const QvlTest::CScopedEnv pathVariable("PATH", bin.native());
    const auto launchers = DetectLaunchers(EGame::Kingpin, Qvl::Launch::MakeLaunchEnvironment());
    ASSERT_EQ(launchers.size(), 2u);
    EXPECT_EQ(launchers[0].argv.front(), (bin / "kingpin").native());
    EXPECT_EQ(launchers[1].location, "~/Games/Kingpin");
}

// %f has no file to fill in and disappears, while %c becomes the Name as a single argument. With
// no Path key the working directory is empty, and the location is the folder the program was found
// in.
TEST_F(Detection, DesktopEntryFoundThroughTheSearchPath)
{
    WriteProgram(bin / "kingpin");
    WriteEntry(SystemEntry(), "Type=Application\nName=Kingpin Native\nExec=kingpin %f +set x %c\n");
    CLogCapture log;
    const auto launchers = DetectKingpin();
    const std::string text = log.Text();
    EXPECT_EQ(text, "");
    ASSERT_EQ(launchers.size(), 1u);
    const SLauncher& launcher = launchers.front();
    EXPECT_EQ(launcher.id, KingpinEntry);
    EXPECT_EQ(launcher.name, "Kingpin Native");
    EXPECT_EQ(launcher.location, bin.native());
    EXPECT_EQ(launcher.argv,
              (std::vector<std::string>{(bin / "kingpin").native(), "+set", "x", "Kingpin Native"}));
    EXPECT_EQ(launcher.workingDirectory, "");
}

// With no Name the entry is named after its file, and a location under home is shown with "~".
TEST_F(Detection, EntryWithoutNameIsNamedAfterItsFile)
{
    WriteProgram(home / "bin/kingpin");
    environment.searchPath = (home / "bin").native();
    WriteEntry(UserEntry(), "Type=Application\nExec=kingpin\n");
    const auto launchers = DetectKingpin();
    ASSERT_EQ(launchers.size(), 1u);
    EXPECT_EQ(launchers.front().name, KingpinEntry);
    EXPECT_EQ(launchers.front().location, "~/bin");
}

// A relative Exec is resolved against Path, and "sub/.." is folded out even though sub does not
// exist.
TEST_F(Detection, EntryPathIsTheWorkingDirectoryAndTheBaseOfRelativePrograms)
{
    const fs::path folder = home / "opt/kingpin";
    WriteProgram(folder / "kingpin");
    WriteEntry(UserEntry(), "Type=Application\nPath=" + folder.native() + "\nExec=./sub/../kingpin\n");
    const auto launchers = DetectKingpin();
    ASSERT_EQ(launchers.size(), 1u);
    EXPECT_EQ(launchers.front().argv, std::vector<std::string>{(folder / "kingpin").native()});
    EXPECT_EQ(launchers.front().workingDirectory, folder.native());
    EXPECT_EQ(launchers.front().location, "~/opt/kingpin");
}

// %c and %k each expand to a single literal argument. The %k inside the Name is not expanded a
// second time, and the quotes and $HOME stay verbatim.
TEST_F(Detection, NameAndFileSubstituteAsLiteralWords)
{
    WriteProgram(bin / "kingpin");
    WriteEntry(UserEntry(), "Type=Application\nName=Kingpin %k \"x\" $HOME\nExec=kingpin --title=%c %k\n");
    const auto launchers = DetectKingpin();
    ASSERT_EQ(launchers.size(), 1u);
    EXPECT_EQ(launchers.front().argv,
              (std::vector<std::string>{(bin / "kingpin").native(), "--title=Kingpin %k \"x\" $HOME",
                                        UserEntry().native()}));
}

// The user copy with the same file name takes the place of the system copy even when it cannot be
// used, so only the user copy is reported and nothing is launched.
TEST_F(Detection, UserCopyHidesTheSystemCopyEvenWhenBroken)
{
    WriteProgram(bin / "kingpin");
    WriteEntry(SystemEntry(), "Type=Application\nExec=kingpin\n");
    WriteEntry(UserEntry(), "Type=Application\nExec=\"kingpin\n");
    CLogCapture log;
    const auto launchers = DetectKingpin();
    const std::string text = log.Text();
    EXPECT_TRUE(launchers.empty());
    EXPECT_THAT(text, HasSubstr(Skipped(UserEntry(), "its Exec cannot be split: a quote is never closed")));
    EXPECT_EQ(CountOf(text, "is skipped"), 1u);
    EXPECT_EQ(FindDesktopFile(KingpinEntry, environment), UserEntry());
}

// Each case must produce exactly one skip line with its reason. A non-executable file found
// through the search path counts as not found, while the same kind of file given by absolute path
// is reported as not executable. Exec made only of field codes is empty after expansion, the Type
// comparison is case sensitive, and parse errors are reported before any key is examined.
TEST_F(Detection, EachUnusableEntryIsSkippedWithItsReason)
{
    WriteProgram(bin / "kingpin");
    WriteProgram(bin / "kingpin-plain", fs::perms(0644));
    WriteProgram(temp / "plain", fs::perms(0644));
    const std::pair<std::string, std::string> cases[] = {
        {"Name=x\n", "it has no Type"},
        {"Type=Link\nExec=kingpin\n", "its Type is 'Link', not Application"},
        {"Type=application\nExec=kingpin\n", "its Type is 'application', not Application"},
        {"Type=Application\nPath=games/kingpin\nExec=kingpin\n", "its Path 'games/kingpin' is not absolute"},
        {"Type=Application\nExec=king'pin\n",
         "its Exec cannot be split: a shell character is not in double quotes"},
        {"Type=Application\nExec=kingpin %z\n",
         "its Exec cannot be expanded: it holds an unknown % field code"},
        {"Type=Application\nExec=%f %U\n", "its Exec is empty"},
        {"Type=Application\nExec=\n", "its Exec is empty"},
        {"Type=Application\nExec=\"\"\n", "its program '' cannot be found"},
        {"Type=Application\nTryExec=kingpin-gone\nExec=kingpin\n",
         "its TryExec program 'kingpin-gone' cannot be found"},
        {"Type=Application\nExec=kingpin-gone\n", "its program 'kingpin-gone' cannot be found"},
        {"Type=Application\nExec=kingpin-plain\n", "its program 'kingpin-plain' cannot be found"},
        {"Type=Application\nExec=" + (temp / "plain").native() + "\n",
         "its program '" + (temp / "plain").native() + "' is not executable"},
        {"Type=Application\nExec=" + bin.native() + "\n",
         "its program '" + bin.native() + "' is not a regular file"},
        {"Type=Application\nExec=a\\xb\n", R"(a value holds an escape other than \s \n \t \r or \\)"},
        {"Hidden=maybe\n", "a boolean is neither true, false, 1 nor 0"},
    };
    for (const auto& [keys, reason] : cases)
    {
        WriteEntry(UserEntry(), keys);
        CLogCapture log;
        const auto launchers = DetectKingpin();
        const std::string text = log.Text();
        EXPECT_TRUE(launchers.empty()) << keys;
        EXPECT_THAT(text, HasSubstr(Skipped(UserEntry(), reason))) << keys;
        EXPECT_EQ(CountOf(text, "is skipped"), 1u) << keys;
    }
    // Without a header the parser finds no group, whatever keys follow.
    WriteFile(UserEntry(), "Type=Application\n");
    CLogCapture log;
    const auto launchers = DetectKingpin();
    const std::string text = log.Text();
    EXPECT_TRUE(launchers.empty());
    EXPECT_THAT(text, HasSubstr(Skipped(UserEntry(), "it has no [Desktop Entry] group")));
}

TEST_F(Detection, HiddenEntryIsLeftOutWithoutAWord)
{
    WriteProgram(bin / "kingpin");
    WriteEntry(UserEntry(), "Type=Application\nExec=kingpin\nHidden=true\n");
    CLogCapture log;
    const auto launchers = DetectKingpin();
    const std::string text = log.Text();
    EXPECT_TRUE(launchers.empty());
    EXPECT_EQ(text, "");
    // NoDisplay does not hide a launcher; only Hidden does.
    WriteEntry(UserEntry(), "Type=Application\nExec=kingpin\nNoDisplay=true\n");
    EXPECT_EQ(DetectKingpin().size(), 1u);
}

TEST_F(Detection, EntriesThatAreNoRegularFilesAreNotRead)
{
    // A directory in the place of the entry file is refused before it is opened.
    fs::create_directories(UserEntry());
    std::vector<SLauncher> launchers;
    std::string text = CaptureLog([&] { launchers = DetectKingpin(); });
    EXPECT_TRUE(launchers.empty());
    EXPECT_THAT(text, HasSubstr(Skipped(UserEntry(), "it is not a regular file")));

    fs::remove(UserEntry());
    ASSERT_EQ(mkfifo(UserEntry().c_str(), 0600), 0);
    text = CaptureLog([&] { launchers = DetectKingpin(); }); // returns instead of waiting for a writer
    EXPECT_TRUE(launchers.empty());
    EXPECT_THAT(text, HasSubstr(Skipped(UserEntry(), "it is not a regular file")));
}

TEST_F(Detection, OversizedEntryIsRefusedUnread)
{
    WriteProgram(bin / "kingpin");
    const std::string keys = "Type=Application\nExec=kingpin\n";
    // The header adds 16 bytes and the final newline 1, so this first file is 15 bytes under
    // MaxDesktopEntrySize and the second, 32 bytes longer, is 17 over.
    const std::string padding(MaxDesktopEntrySize - keys.size() - 32, '#');
    WriteEntry(UserEntry(), keys + padding + "\n");
    EXPECT_EQ(DetectKingpin().size(), 1u);
    WriteEntry(UserEntry(), keys + padding + std::string(32, '#') + "\n");
    CLogCapture log;
    const auto launchers = DetectKingpin();
    const std::string text = log.Text();
    EXPECT_TRUE(launchers.empty());
    EXPECT_THAT(text, HasSubstr(Skipped(UserEntry(), "it is larger than 1048576 bytes")));
}

// With no folder nothing is logged, a folder without pak0.pak is logged with the reason, and with
// pak0.pak present the folder yields the "install-dir" launcher, which runs run-game.sh from
// within the folder.
TEST_F(Detection, DefaultFolderIsCheckedUnderTheHomeDirectory)
{
    std::vector<SLauncher> launchers;
    std::string text = CaptureLog([&] { launchers = DetectKingpin(); });
    EXPECT_TRUE(launchers.empty());
    EXPECT_EQ(text, "");

    MakeGameFolder(false);
    text = CaptureLog([&] { launchers = DetectKingpin(); });
    EXPECT_TRUE(launchers.empty());
    EXPECT_THAT(text, HasSubstr("'" + gameFolder.native() + "' is not used to start " +
                                std::string(KingpinName) + ": 'main/pak0.pak' is missing"));

    WriteFile(gameFolder / "main/pak0.pak", "");
    text = CaptureLog([&] { launchers = DetectKingpin(); });
    EXPECT_EQ(text, "");
    ASSERT_EQ(launchers.size(), 1u);
    EXPECT_EQ(launchers.front().id, "install-dir");
    EXPECT_EQ(launchers.front().name, KingpinName);
    EXPECT_EQ(launchers.front().location, "~/Games/Kingpin");
    EXPECT_EQ(launchers.front().argv, std::vector<std::string>{(gameFolder / "run-game.sh").native()});
    EXPECT_EQ(launchers.front().workingDirectory, gameFolder.native());
}

TEST_F(Detection, DefaultFolderThatCannotBeExaminedIsReported)
{
    // Games is a regular file here, so looking into the folder fails with ENOTDIR and that failure
    // is reported.
    fs::create_directories(gameFolder.parent_path().parent_path());
    WriteFile(gameFolder.parent_path(), "a file where the Games folder should be");
    std::vector<SLauncher> launchers;
    const std::string text = CaptureLog([&] { launchers = DetectKingpin(); });
    EXPECT_TRUE(launchers.empty());
    EXPECT_THAT(text, HasSubstr("Cannot look into '" + gameFolder.native() + "' for " +
                                std::string(KingpinName) + ": Not a directory"));
}

// A file where the game folder itself should be is simply not a folder, and it is passed over
// without a log line.
TEST_F(Detection, DefaultFolderThatIsAFileIsPassedOverSilently)
{
    fs::create_directories(gameFolder.parent_path());
    WriteFile(gameFolder, "");
    std::vector<SLauncher> launchers;
    const std::string text = CaptureLog([&] { launchers = DetectKingpin(); });
    EXPECT_TRUE(launchers.empty());
    EXPECT_EQ(text, "");
}

TEST_F(Detection, WithoutHomeTheDefaultFolderIsNotCheckedButEntriesAreRead)
{
    WriteProgram(bin / "kingpin");
    WriteEntry(SystemEntry(), "Type=Application\nExec=kingpin\n");
    // Clearing dataHome as well leaves only the system data folders to search. The skipped default
    // folder is logged once per game, and Wolfenstein logs it too although it has no entries.
    environment.home.clear();
    environment.dataHome.clear();
    CLogCapture log;
    const auto kingpin = DetectKingpin();
    const auto wolfenstein = DetectLaunchers(EGame::Rtcw, environment);
    const std::string text = log.Text();
    EXPECT_EQ(kingpin.size(), 1u);
    EXPECT_TRUE(wolfenstein.empty());
    EXPECT_EQ(CountOf(text, "Kingpin: Life of Crime's default folder ~/Games/Kingpin is not checked: HOME is "
                            "unset or not an absolute path"),
              1u);
    EXPECT_EQ(CountOf(text, "Return to Castle Wolfenstein's default folder ~/Games/id-linux is not checked: "
                            "HOME is unset or not an absolute path"),
              1u);
}

TEST_F(Detection, DesktopLauncherOfTheSameProgramHidesTheDefaultFolder)
{
    MakeGameFolder(true);
    // The entry's program is a symlink to the folder's run-game.sh, so both launchers start the
    // same program and only the entry is kept; a separate script in bin brings the folder launcher
    // back.
    fs::create_symlink(gameFolder / "run-game.sh", bin / "kingpin");
    WriteEntry(UserEntry(), "Type=Application\nExec=kingpin\n");
    auto launchers = DetectKingpin();
    ASSERT_EQ(launchers.size(), 1u);
    EXPECT_EQ(launchers.front().id, KingpinEntry);

    fs::remove(bin / "kingpin");
    WriteProgram(bin / "kingpin");
    launchers = DetectKingpin();
    ASSERT_EQ(launchers.size(), 2u);
    EXPECT_EQ(launchers[0].id, KingpinEntry);
    EXPECT_EQ(launchers[1].id, "install-dir");
}

// Wolfenstein's folder is recognized by its rtcw/.installed-rtcw-mp marker and runs rtcw-mp. The
// location of its entry is the folder of the program that Exec names.
TEST_F(Detection, WolfensteinHasItsOwnEntryAndFolder)
{
    const fs::path folder = home / "Games/id-linux";
    WriteProgram(folder / "kit/id-run");
    fs::create_directories(folder / "rtcw");
    WriteFile(folder / "rtcw/.installed-rtcw-mp", "");
    WriteProgram(folder / "rtcw-mp");
    WriteEntry(system / "applications/id-linux-rtcw-mp.desktop",
               "Type=Application\nName=RtCW\nExec=" + (folder / "kit/id-run").native() + " rtcw-mp\n");
    const auto launchers = DetectLaunchers(EGame::Rtcw, environment);
    ASSERT_EQ(launchers.size(), 2u);
    EXPECT_EQ(launchers[0].id, "id-linux-rtcw-mp.desktop");
    EXPECT_EQ(launchers[0].location, "~/Games/id-linux/kit");
    EXPECT_EQ(launchers[1].argv, std::vector<std::string>{(folder / "rtcw-mp").native()});
    EXPECT_EQ(launchers[1].location, "~/Games/id-linux");
}

TEST_F(Detection, UnsearchableDataHomeIsReportedAndTheSearchGoesOn)
{
    WriteProgram(bin / "kingpin");
    WriteEntry(SystemEntry(), "Type=Application\nExec=kingpin\n");
    // Without the search bit on applications, even looking up the user entry fails; the failure is
    // reported and the system copy is still found.
    fs::permissions(dataHome / "applications", fs::perms(0600));
    const std::string text = DetectKingpinUnprivileged();
    fs::permissions(dataHome / "applications", fs::perms(0700));
    EXPECT_THAT(text, HasSubstr("launchers: 1\n"));
    EXPECT_THAT(text,
                HasSubstr("Cannot look for the launcher '" + UserEntry().native() + "': Permission denied"));
}

TEST_F(Detection, UnreadableEntryAndFolderAreReported)
{
    WriteEntry(UserEntry(), "Type=Application\nExec=kingpin\n");
    // The entry is write-only and the Games folder has no permissions at all, so the entry cannot
    // be opened and the game folder cannot be looked into; each failure gets its own message.
    fs::permissions(UserEntry(), fs::perms(0200));
    fs::create_directories(gameFolder);
    fs::permissions(gameFolder.parent_path(), fs::perms(0));
    const std::string text = DetectKingpinUnprivileged();
    fs::permissions(gameFolder.parent_path(), fs::perms(0700));
    EXPECT_THAT(text, HasSubstr("launchers: 0\n"));
    EXPECT_THAT(text, HasSubstr(Skipped(UserEntry(), "it cannot be opened: Permission denied")));
    EXPECT_THAT(text, HasSubstr("Cannot look into '" + gameFolder.native() + "' for " +
                                std::string(KingpinName) + ": Permission denied"));
}

} // namespace
