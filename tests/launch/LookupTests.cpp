/*
 * Tests the program-lookup helpers of the launch code against real environment variables and a
 * temporary directory tree. MakeLaunchEnvironment is checked by overriding HOME, XDG_DATA_HOME,
 * XDG_DATA_DIRS and PATH through scoped guards. The ProgramLookup fixture creates programs, plain
 * files, folders and links under its own temporary folder and passes their paths to
 * CheckExecutable and FindProgram. Two tests change the process's current directory and set it
 * back before asserting, so a failing assertion cannot leave it changed for later tests. TildePath
 * and ProgramProblemText are checked as pure functions over tables of cases.
 */
#include "launch/LaunchTestSupport.h"
#include "launch/Lookup.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

namespace fs = std::filesystem;
using Qvl::Launch::CheckExecutable;
using Qvl::Launch::EProgramProblem;
using Qvl::Launch::FindProgram;
using Qvl::Launch::MakeLaunchEnvironment;
using Qvl::Launch::ProgramProblemText;
using Qvl::Launch::SplitSearchPath;
using Qvl::Launch::TildePath;
using QvlTest::CScopedEnv;
using QvlTest::CTempDirectory;
using QvlTest::WriteProgram;

using CPaths = std::vector<fs::path>;
using CValue = std::optional<std::string>;

// One row of the environment table: four optional inputs and the four values MakeLaunchEnvironment
// must derive from them.
struct SEnvironmentCase
{
    CValue home;
    CValue dataHome;
    CValue dataDirs;
    CValue path;
    fs::path expectedHome;
    fs::path expectedDataHome;
    CPaths expectedDataDirs;
    std::string expectedSearchPath;
};

TEST(MakeLaunchEnvironment, KeepsOnlyAbsoluteDirectoriesAndFillsDefaults)
{
    const CPaths defaultDirs{"/usr/local/share", "/usr/share"};
    const std::string defaultPath = "/usr/local/bin:/usr/bin:/bin";
    // Unset and empty variables both give an empty home, an empty data home and the defaults. A
    // relative HOME or XDG_DATA_HOME is dropped, and a data home is kept without HOME. An absolute
    // HOME alone yields HOME/.local/share, which also replaces a relative data home. Relative
    // XDG_DATA_DIRS entries are removed, and a list left empty (last row) stays empty rather than
    // falling back. PATH passes through as written, even with relative entries.
    const SEnvironmentCase cases[] = {
        {{}, {}, {}, {}, "", "", defaultDirs, defaultPath},
        {"", "", "", "", "", "", defaultDirs, defaultPath},
        {"relative/home", "rel", {}, {}, "", "", defaultDirs, defaultPath},
        {{}, "/x/data", {}, {}, "", "/x/data", defaultDirs, defaultPath},
        {"/home/u", {}, {}, {}, "/home/u", "/home/u/.local/share", defaultDirs, defaultPath},
        {"/home/u", "relative", "relative:/opt/share", ":bin:/usr/bin:", "/home/u", "/home/u/.local/share",
         CPaths{"/opt/share"}, ":bin:/usr/bin:"},
        {"/home/u", "/d", "relative", "/p", "/home/u", "/d", CPaths{}, "/p"},
    };
    for (const SEnvironmentCase& item : cases)
    {
        // The guards are declared inside the loop body, so each row sets all four variables
        // afresh.
        const CScopedEnv home("HOME", item.home);
        const CScopedEnv dataHome("XDG_DATA_HOME", item.dataHome);
        const CScopedEnv dataDirs("XDG_DATA_DIRS", item.dataDirs);
        const CScopedEnv path("PATH", item.path);
        const auto environment = MakeLaunchEnvironment();
        EXPECT_EQ(environment.home, item.expectedHome);
        EXPECT_EQ(environment.dataHome, item.expectedDataHome);
        EXPECT_EQ(environment.dataDirs, item.expectedDataDirs);
        EXPECT_EQ(environment.searchPath, item.expectedSearchPath);
    }
}

TEST(SplitSearchPath, KeepsAbsoluteEntriesInOrder)
{
    // Empty entries are dropped, but duplicates stay, so both "/a" entries keep their places.
    EXPECT_EQ(SplitSearchPath("/a::/b:/a"), (CPaths{"/a", "/b", "/a"}));
    // The leading and trailing empty entries and the relative "bin" are all removed, leaving only
    // "/usr/bin".
    EXPECT_EQ(SplitSearchPath(":bin:/usr/bin:"), CPaths{"/usr/bin"});
    EXPECT_EQ(SplitSearchPath(""), CPaths{});
    // Entries are not normalised: ".." and the trailing slash survive as written.
    EXPECT_EQ(SplitSearchPath("/a/../b/"), CPaths{"/a/../b/"});
}

// Gives each test a fresh temporary directory. Path joins a relative name onto it.
class ProgramLookup : public testing::Test
{
protected:
    CTempDirectory temp;
    fs::path Path(const std::string& relative) const { return temp / relative; }
};

// The link to an executable passes, so the check follows symbolic links. A directory and a 0644
// file each get their own problem code.
TEST_F(ProgramLookup, CheckExecutableNamesTheProblem)
{
    WriteProgram(Path("run.sh"));
    WriteProgram(Path("plain.txt"), fs::perms(0644));
    fs::create_directories(Path("folder"));
    fs::create_symlink(Path("run.sh"), Path("link"));
    EXPECT_TRUE(CheckExecutable(Path("run.sh")).HasValue());
    EXPECT_TRUE(CheckExecutable(Path("link")).HasValue());
    EXPECT_EQ(CheckExecutable(Path("missing")).Error(), EProgramProblem::NotFound);
    EXPECT_EQ(CheckExecutable(Path("folder")).Error(), EProgramProblem::NotRegularFile);
    EXPECT_EQ(CheckExecutable(Path("plain.txt")).Error(), EProgramProblem::NotExecutable);
}

TEST_F(ProgramLookup, PathNamesAreMadeAbsoluteAndNormalised)
{
    WriteProgram(Path("games/kp/run.sh"));
    // "./run.sh" is resolved against the base argument, and the result is the absolute path
    // without the "./".
    const auto fromBase = FindProgram("./run.sh", Path("games/kp"), "");
    ASSERT_TRUE(fromBase.HasValue());
    EXPECT_EQ(*fromBase, Path("games/kp/run.sh"));

    // The base "/elsewhere" is ignored for an absolute name, and ".", ".." and the doubled slash
    // are collapsed.
    const auto absolute = FindProgram((temp.Path() / "games/./kp/../kp//run.sh").native(), "/elsewhere", "");
    ASSERT_TRUE(absolute.HasValue());
    EXPECT_EQ(*absolute, Path("games/kp/run.sh"));

    // With an empty base, a relative name containing a slash is resolved against the current
    // directory. The directory is restored before any ASSERT can return early.
    const fs::path previous = fs::current_path();
    fs::current_path(Path("games/kp"));
    const auto fromCurrent = FindProgram("bin/../run.sh", "", "");
    fs::current_path(previous);
    ASSERT_TRUE(fromCurrent.HasValue());
    EXPECT_EQ(*fromCurrent, Path("games/kp/run.sh"));

    fs::create_directories(Path("opt/game"));
    WriteProgram(Path("opt/plain"), fs::perms(0644));
    EXPECT_EQ(FindProgram(Path("opt/game").native(), "", "").Error(), EProgramProblem::NotRegularFile);
    EXPECT_EQ(FindProgram(Path("opt/plain").native(), "", "").Error(), EProgramProblem::NotExecutable);
    // An empty name yields NotFound even though the search path points at an existing directory.
    EXPECT_EQ(FindProgram("", "", Path("opt").native()).Error(), EProgramProblem::NotFound);
}

TEST_F(ProgramLookup, BareNamesAreSearchedInThePathOnly)
{
    fs::create_directories(Path("x/quake3"));
    WriteProgram(Path("usr/bin/quake3"));
    WriteProgram(Path("usr/bin/notexec"), fs::perms(0644));
    WriteProgram(Path("base/local"));
    // Three entries: "x", whose "quake3" is a directory; a relative entry the lookup must skip;
    // and "usr/bin", which holds the real program.
    const std::string searchPath = Path("x").native() + ":relative:" + Path("usr/bin").native();

    // The base plays no part for a bare name, and the directory "x/quake3" is passed over so the
    // search goes on to "usr/bin".
    const auto found = FindProgram("quake3", Path("base"), searchPath);
    ASSERT_TRUE(found.HasValue());
    EXPECT_EQ(*found, Path("usr/bin/quake3"));
    // Unlike a path name, a bare name that finds only a directory or a non-executable file reports
    // NotFound rather than the specific problem.
    EXPECT_EQ(FindProgram("quake3", "", Path("x").native()).Error(), EProgramProblem::NotFound);
    EXPECT_EQ(FindProgram("notexec", "", searchPath).Error(), EProgramProblem::NotFound);
    // "base/local" exists and is executable, but bare names are never looked up in the base
    // directory.
    EXPECT_EQ(FindProgram("local", Path("base"), searchPath).Error(), EProgramProblem::NotFound);

    const fs::path previous = fs::current_path();
    fs::current_path(Path("base"));
    // Neither "relative" nor "." is absolute, so both are dropped and the current directory is not
    // searched, even though it holds "local".
    const auto notInCurrent = FindProgram("local", "", "relative:.");
    fs::current_path(previous);
    EXPECT_FALSE(notInCurrent.HasValue());
}

TEST(TildePath, WritesTheHomeDirectoryAsTilde)
{
    // Each row is path, home and expected text. The home prefix must end at a component boundary,
    // so "/home/user2" is not under "/home/u". Trailing slashes on home are ignored. Paths are
    // compared as written, so "/home/./u/x" is left alone. An empty home disables the rewrite, and
    // a home of "/" turns only "/" itself into "~".
    const std::tuple<std::string_view, fs::path, std::string_view> cases[] = {
        {"/home/u", "/home/u", "~"},
        {"/home/u/Games/Kingpin", "/home/u", "~/Games/Kingpin"},
        {"/home/u/Games/Kingpin", "/home/u/", "~/Games/Kingpin"},
        {"/home/u", "/home/u//", "~"},
        {"/home/user2/x", "/home/u", "/home/user2/x"},
        {"/opt/x", "/home/u", "/opt/x"},
        {"/home", "/home/u", "/home"},
        {"/home/./u/x", "/home/u", "/home/./u/x"},
        {"/home/u/x", "", "/home/u/x"},
        {"/", "/", "~"},
        {"/usr/x", "/", "/usr/x"},
    };
    for (const auto& [path, home, expected] : cases)
        EXPECT_EQ(TildePath(path, home), expected) << path << " with home " << home;
}

TEST(ProgramProblemText, ReadsUnknownErrorPastTheTable)
{
    EXPECT_EQ(ProgramProblemText(EProgramProblem::NotExecutable), "is not executable");
    // A value past the wording table must give the fallback text.
    EXPECT_EQ(ProgramProblemText(static_cast<EProgramProblem>(3)), "unknown error");
}

} // namespace
