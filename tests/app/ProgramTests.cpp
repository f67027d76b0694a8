// The real quorvel binary: command line, exit codes, directories and log files.
#include "core/LogTestSupport.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using QvlTest::RunProcess;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// The child is started with this path as argv[0], which is why the usage line in Help contains it.
const std::string Binary = QUORVEL_BINARY;
// The game ids in the order the program names them in its messages. --list accepts these ids, and
// case counts, as the Quake3 row shows.
const std::string GameIds = "kingpin, quake2, rtcw, et, quake3";

// An error raised before logging starts is one red line, opened by SGR 31 and reset by SGR 0,
// tagged [Pre-init]. It is coloured even when standard error is a pipe.
std::string PreInitError(const std::string& text)
{
    return "\x1b[31m[Pre-init] [ERROR] " + text + "\x1b[0m\n";
}

// The exact help text, compared byte for byte.
std::string Help()
{
    return "Usage: " + Binary + " [options]\n" + "Options:\n" +
           "  --list <game>  Print the game's servers and exit; <game> is one of: " + GameIds + "\n" +
           "  --version      Show the version\n" + "  --help         Show this help message\n";
}

// One command line: the arguments after argv[0], the expected exit code, and the exact standard
// output and error.
struct SCommandCase
{
    std::vector<std::string> arguments;
    int exitCode;
    std::string out;
    std::string err;
};

class CommandLineTable : public testing::TestWithParam<SCommandCase>
{
};

// Each case gets a fresh HOME with the XDG variables unset, so nothing left by an earlier case can
// change the result.
TEST_P(CommandLineTable, PrintsAndExitsAsTheArgumentsSay)
{
    const SCommandCase& test = GetParam();
    QvlTest::CTempDirectory home;
    std::vector<std::string> argv{Binary};
    argv.insert(argv.end(), test.arguments.begin(), test.arguments.end());

    const auto result = RunProcess(argv, {{"HOME", home.Path().string()},
                                          {"XDG_CONFIG_HOME", std::nullopt},
                                          {"XDG_STATE_HOME", std::nullopt}});

    EXPECT_EQ(result.exitCode, test.exitCode);
    EXPECT_EQ(result.out, test.out);
    EXPECT_EQ(result.err, test.err);
}

// Arguments are read left to right. An unknown option met before --help ends the run with 1. One
// met after it is still reported, but the help prints and the exit code is 0. --help wins over
// --version, and --version wins over --list. The word after --list is always taken as the game,
// even --help.
INSTANTIATE_TEST_SUITE_P(
    Program, CommandLineTable,
    testing::Values(
        SCommandCase{{"--version"}, 0, "Quorvel 1.1.0\n", ""}, SCommandCase{{"--help"}, 0, Help(), ""},
        SCommandCase{{"--help", "--bogus"}, 0, Help(), PreInitError("Unknown option '--bogus' - try --help")},
        SCommandCase{{"--bogus", "--help"}, 1, "", PreInitError("Unknown option '--bogus' - try --help")},
        SCommandCase{{"--version", "--help"}, 0, Help(), ""},
        SCommandCase{{"--list"}, 1, "", PreInitError("--list needs a game, one of: " + GameIds)},
        SCommandCase{
            {"--list", "--help"}, 1, "", PreInitError("Unknown game '--help' - expected one of: " + GameIds)},
        SCommandCase{
            {"--list", "Quake3"}, 1, "", PreInitError("Unknown game 'Quake3' - expected one of: " + GameIds)},
        SCommandCase{{"--list", "et", "--version"}, 0, "Quorvel 1.1.0\n", ""},
        SCommandCase{{"--list=et"}, 1, "", PreInitError("Unknown option '--list=et' - try --help")},
        SCommandCase{{"--bogus", "--list"}, 1, "", PreInitError("Unknown option '--bogus' - try --help")}));

// Both options must turn a failed write to /dev/full into exit code 1, with a pre-init error
// naming what could not be written.
TEST(Program, OutputThatCannotBeWrittenFails)
{
    const std::pair<std::string, std::string> cases[] = {{"--help", "the help text"},
                                                         {"--version", "the version"}};
    for (const auto& [option, what] : cases)
    {
        QvlTest::CTempDirectory home;
        const auto result = RunProcess({Binary, option}, {{"HOME", home.Path().string()}}, "/dev/full");
        EXPECT_EQ(result.exitCode, 1) << option;
        EXPECT_EQ(result.err,
                  PreInitError("Cannot write " + what + " to standard output: No space left on device"));
    }
}

// Keeps only names beginning with prx_ and sorts them, because directory_iterator gives no order.
// The start time sits in the name in fixed-width fields, so name order is also start order.
std::vector<fs::path> LogFiles(const fs::path& directory)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(directory))
        if (entry.path().filename().string().starts_with("prx_"))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// A window-mode run with HOME in a temporary directory and no video driver to open the window with: the
// start-up and shut-down around the window run as always, and the run ends with 1.
class ProgramRun : public testing::Test
{
protected:
    // try_emplace keeps any entry the caller passed, so a test can override or unset HOME or an
    // XDG variable and only the rest get these defaults. SDL_VIDEO_DRIVER names a driver that
    // cannot be opened, which makes video start-up fail.
    QvlTest::SProcessResult Run(QvlTest::EnvironmentChanges environment = {})
    {
        environment.try_emplace("HOME", m_home.Path().string());
        environment.try_emplace("XDG_CONFIG_HOME", std::nullopt);
        environment.try_emplace("XDG_STATE_HOME", std::nullopt);
        environment.try_emplace("SDL_VIDEO_DRIVER", "unavailable");
        return RunProcess({Binary}, environment);
    }
    fs::path LogDirectory() const { return m_home / ".local/state/quorvel/logs"; }
    fs::path ConfigDirectory() const { return m_home / ".config/quorvel"; }

    // HOME for every run of the fixture, made fresh for each test.
    QvlTest::CTempDirectory m_home;
};

TEST_F(ProgramRun, CreatesItsDirectoriesAndWritesOneLogFileNamedByTheStartTime)
{
    const auto result = Run();

    EXPECT_TRUE(fs::is_directory(ConfigDirectory()));
    const auto logs = LogFiles(LogDirectory());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_TRUE(QvlTest::HasShape(logs[0].filename().string(), "prx_9999-99-99_99-99-99.log"));
    const std::string log = QvlTest::ReadFile(logs[0]);
    const std::size_t at = log.find(" [INFO] [Quorvel] Quorvel 1.1.0 started\n");
    // Checking at >= 8 keeps at - 8 from wrapping as an unsigned value before the 8-character
    // bracketed time stamp is cut out.
    ASSERT_TRUE(at != std::string::npos && at >= 8);
    EXPECT_TRUE(QvlTest::HasShape(log.substr(at - 8, 8), "[99.999]"));
    EXPECT_THAT(log, HasSubstr("[INFO] [Quorvel] Quorvel terminated\n"));
    // The start line also reaches standard output, not only the log.
    EXPECT_THAT(result.out, HasSubstr("[Quorvel] Quorvel 1.1.0 started\n"));
}

TEST_F(ProgramRun, AWindowThatCannotOpenEndsTheRunWithOneAndTheSettingsAreStillSaved)
{
    const auto result = Run();

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr("[ERROR] [Ui] Cannot initialize SDL video: "));
    // The settings file is written even though the run failed at the window.
    EXPECT_TRUE(fs::is_regular_file(ConfigDirectory() / "config.json"));
}

TEST_F(ProgramRun, LoggingConfigurationSetsTheLevelsOfACategory)
{
    fs::create_directories(ConfigDirectory());
    // A comment line, then a level setting for the Quorvel category. That category's start-up INFO
    // line must be missing from both standard output and the log, while the Prx category still
    // prints.
    QvlTest::WriteFile(ConfigDirectory() / "logging.cfg", "# quiet start-up\nQuorvel = E\n");

    const auto result = Run();

    EXPECT_THAT(result.out, Not(HasSubstr("Quorvel 1.1.0 started")));
    EXPECT_THAT(result.out, HasSubstr("[Prx] Initializing Core..."));
    EXPECT_THAT(QvlTest::ReadFile(LogFiles(LogDirectory()).at(0)), Not(HasSubstr("started")));
}

TEST_F(ProgramRun, WithoutAHomeNeitherDirectoryIsUsedAndBothProblemsAreLogged)
{
    // With HOME unset and XDG_CONFIG_HOME relative, neither directory can be placed.
    // XDG_STATE_HOME stays unset through the fixture's default. The run still starts, and the
    // empty temporary home shows nothing was written under it.
    const auto result = Run({{"HOME", std::nullopt}, {"XDG_CONFIG_HOME", "relative/config"}});

    EXPECT_THAT(result.err,
                HasSubstr("[ERROR] [Quorvel] Cannot locate the config directory: HOME is unset or not "
                          "an absolute path"));
    EXPECT_THAT(result.err,
                HasSubstr("[ERROR] [Quorvel] Cannot locate the log directory, logging to the terminal "
                          "only: HOME is unset or not an absolute path"));
    EXPECT_THAT(result.out, HasSubstr("Quorvel 1.1.0 started"));
    EXPECT_TRUE(fs::is_empty(m_home.Path()));
}

TEST_F(ProgramRun, AnUncreatableLogDirectoryIsReportedAndTheRunGoesOn)
{
    // A plain file at the state path makes creating state/quorvel/logs fail with ENOTDIR, reported
    // as "Not a directory". Logging falls back to the terminal and the run goes on.
    QvlTest::WriteFile(m_home / "state", "a file where a directory should be");

    const auto result = Run({{"XDG_STATE_HOME", (m_home / "state").string()}});

    EXPECT_THAT(result.err,
                HasSubstr("Cannot create the log directory '" + (m_home / "state/quorvel/logs").string() +
                          "', logging to the terminal only: Not a directory"));
    EXPECT_THAT(result.out, HasSubstr("Quorvel 1.1.0 started"));
}

TEST_F(ProgramRun, KeepsTheTenNewestLogFilesAndNothingElseIsTouched)
{
    fs::create_directories(LogDirectory());
    // Eleven old logs named by seconds 00 to 10, zero-padded so that name order equals time order.
    // With the new run's file that makes twelve, so keeping ten removes the two oldest, 00 and 01.
    for (int second = 0; second < 11; ++second)
        QvlTest::WriteFile(LogDirectory() / ("prx_2020-01-01_00-00-" + std::string(second < 10 ? "0" : "") +
                                             std::to_string(second) + ".log"),
                           "old\n");
    // A file with another name, a prx_ name ending in .log.old, and a directory named like a log
    // are all older than the kept logs. None of them may be removed.
    QvlTest::WriteFile(LogDirectory() / "notes.txt", "mine\n");
    QvlTest::WriteFile(LogDirectory() / "prx_2000-01-01_00-00-00.log.old", "kept\n");
    fs::create_directory(LogDirectory() / "prx_1999-01-01_00-00-00.log");
    QvlTest::WriteFile(LogDirectory() / "prx_1999-01-01_00-00-00.log" / "inside", "kept\n");

    Run();

    EXPECT_FALSE(fs::exists(LogDirectory() / "prx_2020-01-01_00-00-00.log"));
    EXPECT_FALSE(fs::exists(LogDirectory() / "prx_2020-01-01_00-00-01.log"));
    EXPECT_TRUE(fs::exists(LogDirectory() / "prx_2020-01-01_00-00-02.log"));
    EXPECT_TRUE(fs::exists(LogDirectory() / "notes.txt"));
    EXPECT_TRUE(fs::exists(LogDirectory() / "prx_2000-01-01_00-00-00.log.old"));
    EXPECT_TRUE(fs::exists(LogDirectory() / "prx_1999-01-01_00-00-00.log" / "inside"));
}

TEST_F(ProgramRun, TenLogFilesAreAllKept)
{
    fs::create_directories(LogDirectory());
    // Nine old logs plus the new run's file make exactly ten, so none is removed.
    for (int second = 0; second < 9; ++second)
        QvlTest::WriteFile(LogDirectory() / ("prx_2020-01-01_00-00-0" + std::to_string(second) + ".log"),
                           "old\n");

    Run();

    EXPECT_EQ(LogFiles(LogDirectory()).size(), 10u);
}

TEST(Program, AnEmptyArgumentVectorDoesNotCrash)
{
    // A program may be started with no arguments at all, not even its name.
    const std::string script = "import os,sys; os.execve(sys.argv[1], [], {'HOME': sys.argv[2]})";
    QvlTest::CTempDirectory home;
    if (!fs::exists("/usr/bin/python3"))
        GTEST_SKIP() << "python3 is needed to start a program with an empty argument vector";
    // python3 gets the binary path and the home as its own arguments. The script then calls execve
    // with an empty argument list and an environment that holds only HOME.
    const auto result = RunProcess({"/usr/bin/python3", "-c", script, Binary, home.Path().string()});
    // The child must end by itself, not through a signal.
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitCode, 1); // no display to open the window on
}

} // namespace
