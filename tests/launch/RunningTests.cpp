/*
 * Tests CGameLauncher, which turns a server target and a launcher into a started game process and
 * then watches that process until it ends. Some tests use CFakeProcessTable, which records spawn
 * requests and reports whatever process states the test sets, to check refusal, spawn failure and
 * losing track of a game. The RealStart fixture spawns the LAUNCH_PROBE helper instead; the probe
 * writes its arguments and start-up conditions to a record file that ReadRecord parses, and the
 * tests call Reap until every game is gone. Along the way they check MakeConnectArguments'
 * password rules, the text logged for each outcome, and how the per-game log file is opened.
 */
#include "launch/LaunchTestSupport.h"
#include "launch/Running.h"
#include "support/TestSupport.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using Qvl::Launch::CGameLauncher;
using Qvl::Launch::CLaunchResult;
using Qvl::Launch::ELaunchError;
using Qvl::Launch::EProcessState;
using Qvl::Launch::IProcessTable;
using Qvl::Launch::LaunchErrorText;
using Qvl::Launch::MakeConnectArguments;
using Qvl::Launch::MakeSystemProcessTable;
using Qvl::Launch::SJoinTarget;
using Qvl::Launch::SLauncher;
using Qvl::Launch::SProcessState;
using Qvl::Launch::SRunningGame;
using Qvl::Launch::SSpawnRequest;
using Qvl::Query::EGame;
using Qvl::Query::GetGame;
using Qvl::Query::SServerAddress;
using QvlTest::CFreedSecretWatch;
using QvlTest::CLogCapture;
using QvlTest::CScopedEnv;
using QvlTest::CTempDirectory;
using QvlTest::ReadFile;
using QvlTest::WriteFile;
using testing::HasSubstr;
using testing::Not;

using CArgs = std::vector<std::string>;

const SServerAddress Server{0x01020304u, 27960};

// Builds a new target on each call, so a join that wipes its password cannot affect later cases.
SJoinTarget Target(std::string password = {})
{
    return SJoinTarget{Server, std::move(password)};
}

// Joins as the browser does, with a target of its own that the join wipes.
CLaunchResult JoinServer(CGameLauncher& launcher, EGame game, const SLauncher& how, std::string password = {})
{
    // Join receives this local target, which is the one whose password it wipes.
    SJoinTarget target = Target(std::move(password));
    return launcher.Join(GetGame(game), how, target);
}

TEST(MakeConnectArguments, AppendsConnectAndThePasswordWhenGiven)
{
    // Without a password, only "+connect" and the address are appended.
    const auto plain = MakeConnectArguments(Target());
    ASSERT_TRUE(plain.HasValue());
    EXPECT_EQ(*plain, (CArgs{"+connect", "1.2.3.4:27960"}));
    const auto withPassword = MakeConnectArguments(Target("s3cret"));
    ASSERT_TRUE(withPassword.HasValue());
    // With a password, "+set password <value>" is placed ahead of the connect command.
    EXPECT_EQ(*withPassword, (CArgs{"+set", "password", "s3cret", "+connect", "1.2.3.4:27960"}));
}

TEST(MakeConnectArguments, AcceptsOnlyPasswordsTheGamesCanReceive)
{
    const std::string accepted[] = {"x", std::string(63, 'a'), "a/b", "*/", "!#%&'()*,-.:<=>?@[]^_`{|}~"};
    for (const std::string& password : accepted)
        EXPECT_TRUE(MakeConnectArguments(Target(password)).HasValue()) << password;
    const std::string refused[] = {std::string(64, 'a'),
                                   "a b",
                                   "a\tb",
                                   "caf\xc3\xa9",
                                   "a\"b",
                                   "a$b",
                                   "a+b",
                                   "a;b",
                                   "a\\b",
                                   "a//b",
                                   "a/*b",
                                   "a\nb",
                                   std::string("a\0b", 3)};
    for (const std::string& password : refused)
    {
        const auto result = MakeConnectArguments(Target(password));
        ASSERT_FALSE(result.HasValue()) << password;
        EXPECT_EQ(result.Error(), ELaunchError::PasswordRejected);
    }
}

// A process table that starts nothing and reports what the test sets.
class CFakeProcessTable final : public IProcessTable
{
public:
    // Records each argv before deciding the outcome, so a failed spawn also appears in spawned. On
    // success, pids count up from 4242.
    Prx::CResult<std::int32_t, int> Spawn(const SSpawnRequest& request) override
    {
        spawned.emplace_back(request.argv.begin(), request.argv.end());
        if (spawnError != 0)
            return Prx::MakeError(spawnError);
        return nextPid++;
    }
    // operator[] inserts a value-initialised state for any pid the test never set.
    SProcessState Poll(std::int32_t pid) override { return states[pid]; }

    std::vector<CArgs> spawned;
    int spawnError = 0;
    std::int32_t nextPid = 4242;
    std::map<std::int32_t, SProcessState> states;
};

// A launcher with a fixed id, name and location. The name and location appear in the "Starting ...
// through" log line.
SLauncher ProbeLauncher(CArgs argv, std::string workingDirectory = {})
{
    return SLauncher{"probe.desktop", "Probe", "~/probe", std::move(argv), std::move(workingDirectory)};
}

TEST(GameLauncher, RefusedPasswordStartsNothingAndIsNeverLogged)
{
    auto table = std::make_unique<CFakeProcessTable>();
    // The reference is taken before the table is moved into the launcher, so the test can still
    // inspect what was spawned.
    CFakeProcessTable& fake = *table;
    CGameLauncher launcher(std::move(table));
    CLogCapture log;
    // The rejected password contains a space and a semicolon. The error line must name the server
    // and the game, but not the password.
    const auto result = JoinServer(launcher, EGame::Quake3, ProbeLauncher({"q3"}), "bad pass;word");
    const std::string text = log.Text();
    ASSERT_FALSE(result.HasValue());
    EXPECT_EQ(result.Error(), ELaunchError::PasswordRejected);
    EXPECT_TRUE(fake.spawned.empty());
    EXPECT_TRUE(launcher.Running().empty());
    EXPECT_THAT(text, HasSubstr("Cannot join 1.2.3.4:27960 with Quake III Arena: " +
                                std::string(LaunchErrorText(ELaunchError::PasswordRejected))));
    EXPECT_THAT(text, Not(HasSubstr("pass;word")));
}

TEST(GameLauncher, FailedSpawnIsLoggedWithTheReturnedError)
{
    auto table = std::make_unique<CFakeProcessTable>();
    // EACCES makes every spawn fail. errno is zeroed so that "Permission denied" in the log can
    // come only from the returned error, not from a leftover errno.
    table->spawnError = EACCES;
    CGameLauncher launcher(std::move(table));
    CLogCapture log;
    errno = 0;
    const auto result =
        JoinServer(launcher, EGame::Et, ProbeLauncher({"/opt/et/et", "-x"}, "/opt/et"), "hunter2");
    const std::string text = log.Text();
    ASSERT_FALSE(result.HasValue());
    EXPECT_EQ(result.Error(), ELaunchError::SpawnFailed);
    EXPECT_TRUE(launcher.Running().empty());
    EXPECT_THAT(text,
                HasSubstr("Cannot start Enemy Territory with '/opt/et/et' in '/opt/et': Permission denied"));
    EXPECT_THAT(text, Not(HasSubstr("hunter2")));
}

TEST(GameLauncher, GameThatCannotBeWatchedIsForgotten)
{
    auto table = std::make_unique<CFakeProcessTable>();
    CFakeProcessTable& fake = *table;
    CGameLauncher launcher(std::move(table));
    ASSERT_TRUE(JoinServer(launcher, EGame::Quake2, ProbeLauncher({"q2"})).HasValue());
    ASSERT_TRUE(JoinServer(launcher, EGame::Quake2, ProbeLauncher({"q2"})).HasValue());
    // The first game (pid 4242) is marked Lost with ECHILD. Reap must drop it, keep pid 4243, and
    // log the errno text.
    fake.states[4242] = {EProcessState::Lost, ECHILD};
    CLogCapture log;
    launcher.Reap();
    const std::string text = log.Text();
    ASSERT_EQ(launcher.Running().size(), 1u);
    EXPECT_EQ(launcher.Running().front().pid, 4243);
    EXPECT_THAT(text, HasSubstr("Lost track of Quake II (pid 4242): No child processes"));
}

TEST(RunningGame, WaitingForAProcessThatIsNoChildLosesTrack)
{
    // The test process polls itself through the real table. It is not its own child, so the wait
    // fails with ECHILD and Poll logs the loss and reports the game as ended.
    const auto table = MakeSystemProcessTable();
    const SRunningGame self{static_cast<std::int32_t>(getpid()), "Quake II", ""};
    CLogCapture log;
    const bool ended = self.Poll(*table);
    const std::string text = log.Text();
    EXPECT_TRUE(ended);
    EXPECT_THAT(
        text, HasSubstr("Lost track of Quake II (pid " + std::to_string(getpid()) + "): No child processes"));
}

// What the probe wrote about how it was started.
struct SProbeRecord
{
    CArgs args;
    std::map<std::string, std::string> values;
};

// Each line is key=value. Lines with the key "arg" are collected in order as argv, and every other
// key keeps its last value. For a line without '=', find gives npos, and npos + 1 wraps to 0, so
// the whole line becomes both key and value.
SProbeRecord ReadRecord(const fs::path& path)
{
    SProbeRecord record;
    std::istringstream lines(ReadFile(path));
    std::string line;
    while (std::getline(lines, line))
    {
        const std::size_t equals = line.find('=');
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "arg")
            record.args.push_back(value);
        else
            record.values[key] = value;
    }
    return record;
}

// Provides separate logs and work directories under a temporary folder, and a launcher that writes
// game logs into logs as game-<id>.log.
class RealStart : public testing::Test
{
protected:
    CTempDirectory temp;
    fs::path logs = temp / "logs";
    fs::path work = temp / "work";
    fs::path record = temp / "record.txt";
    CGameLauncher launcher;

    void SetUp() override
    {
        fs::create_directories(logs);
        fs::create_directories(work);
        launcher.SetLogDirectory(logs);
    }

    // The probe receives the record path and an end instruction such as "exit:3" or "signal:9".
    // The join arguments follow these.
    CArgs Probe(const std::string& end) const { return {LAUNCH_PROBE, record.native(), end}; }

    // Reaps until every started game has ended.
    bool WaitForGames() { return WaitForGames(launcher); }

    // Calls Reap every 5 ms for up to 30 seconds and reports whether all games ended before the
    // deadline, so a stuck game fails the test instead of hanging it.
    static bool WaitForGames(CGameLauncher& games)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!games.Running().empty() && std::chrono::steady_clock::now() < deadline)
        {
            games.Reap();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return games.Running().empty();
    }

    std::string GameLog(std::string_view id) const
    {
        return (logs / ("game-" + std::string(id) + ".log")).native();
    }
};

TEST_F(RealStart, GameStartsDetachedCleanAndConnected)
{
    // What the program itself has set up must not reach the game.
    const int leaked = ::open("/dev/null", O_RDONLY);
    // The descriptor must be above 2 to count as a leak distinct from standard input, output and
    // error.
    ASSERT_GE(leaked, 3);
    sigset_t blockUsr2;
    sigset_t previousMask;
    sigemptyset(&blockUsr2);
    sigaddset(&blockUsr2, SIGUSR2);
    // SIGUSR2 is blocked and SIGUSR1 ignored in this process before the join, and both are
    // restored right after it. The probe must still report an empty blocked set and no ignored
    // signals.
    pthread_sigmask(SIG_BLOCK, &blockUsr2, &previousMask);
    const auto previousUsr1 = std::signal(SIGUSR1, SIG_IGN);

    CLogCapture log;
    const auto result =
        JoinServer(launcher, EGame::Quake3, ProbeLauncher(Probe("exit:3"), work.native()), "s3cret-pw");
    std::signal(SIGUSR1, previousUsr1);
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    ::close(leaked);
    // Running is copied before waiting because the list empties as games are reaped.
    const std::vector<SRunningGame> running(launcher.Running().begin(), launcher.Running().end());
    const bool ended = WaitForGames();
    const std::string text = log.Text();

    ASSERT_TRUE(result.HasValue());
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running.front().gameName, "Quake III Arena");
    EXPECT_EQ(running.front().logPath, GameLog("quake3"));
    ASSERT_TRUE(ended);
    EXPECT_THAT(
        text, HasSubstr(std::string("Starting Quake III Arena for 1.2.3.4:27960 through Probe · ~/probe: ") +
                        LAUNCH_PROBE + " (with a password)"));
    EXPECT_THAT(text, HasSubstr("Quake III Arena exited with status 3; its output is in '" +
                                GameLog("quake3") + "'"));
    EXPECT_THAT(text, Not(HasSubstr("s3cret-pw")));

    const SProbeRecord probe = ReadRecord(record);
    // argv is the launcher's argv followed by the connect arguments, so the password reaches the
    // game although it never appears in the log.
    EXPECT_EQ(probe.args, (CArgs{LAUNCH_PROBE, record.native(), "exit:3", "+set", "password", "s3cret-pw",
                                 "+connect", "1.2.3.4:27960"}));
    EXPECT_EQ(probe.values.at("cwd"), work.native());
    // The record must show a session leader, only descriptors 0, 1 and 2 open, no blocked or
    // ignored signals, and "0" for stdin-read.
    EXPECT_EQ(probe.values.at("session-leader"), "1");
    EXPECT_EQ(probe.values.at("fds"), "0 1 2");
    EXPECT_EQ(probe.values.at("blocked"), "");
    EXPECT_EQ(probe.values.at("ignored"), "");
    EXPECT_EQ(probe.values.at("stdin-read"), "0");

    // Standard output and standard error both land in the game log, in the order the probe wrote
    // them.
    EXPECT_EQ(ReadFile(GameLog("quake3")), "probe standard output\nprobe standard error\n");
    struct stat status = {};
    ASSERT_EQ(::stat(GameLog("quake3").c_str(), &status), 0);
    // Only the owner's read and write bits may be set.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST_F(RealStart, PasswordIsWipedEverywhereButInTheGameOnceTheJoinIsOver)
{
    // A short password lives inside its string object, a longer one in a block of its own.
    const std::string shortPassword = "s3cret-pw";
    const std::string longPassword = "a-much-longer-s3cret-password-of-40-byte";
    const std::string missing = (temp / "no-such-game").native();
    struct SCase
    {
        std::string password;
        std::string program;
        std::optional<ELaunchError> error; // none: the game starts
    };
    // Each password length is tried with a successful start, with a spawn failure and with a
    // rejection, so the wiping is checked on every way out of Join.
    const SCase cases[] = {
        {shortPassword, LAUNCH_PROBE, std::nullopt},
        {longPassword, LAUNCH_PROBE, std::nullopt},
        {shortPassword, missing, ELaunchError::SpawnFailed},
        {longPassword, missing, ELaunchError::SpawnFailed},
        {"s3cret pw", LAUNCH_PROBE, ELaunchError::PasswordRejected},
        {"a-much-longer-s3cret-password;refused", LAUNCH_PROBE, ELaunchError::PasswordRejected},
    };
    for (const SCase& item : cases)
    {
        fs::remove(record);
        const SLauncher game = ProbeLauncher({item.program, record.native(), "exit:0"});
        SJoinTarget target = Target(item.password);
        // The buffer address and capacity are captured before the join, so the test can check
        // afterwards that those same bytes were zeroed in place.
        const char* const buffer = target.password.data();
        const std::size_t room = target.password.capacity();
        // Starts as monostate because the real result is assigned inside the captured lambda.
        CLaunchResult result = std::monostate{};
        int freedHolding = -1;
        int freedWatched = 0;
        bool overflowed = true;
        const std::string text = QvlTest::CaptureLog(
            [&]
            {
                // The watch spans only the Join call, and its counts are read inside the lambda
                // while it still exists.
                const CFreedSecretWatch watch(item.password);
                result = launcher.Join(GetGame(EGame::Quake3), game, target);
                freedHolding = watch.FreedHolding();
                freedWatched = watch.FreedWatched();
                overflowed = watch.Overflowed();
            });
        const bool ended = WaitForGames();

        // Success is expected exactly when the case names no error. The password and the log text
        // are printed on failure.
        ASSERT_EQ(result.HasValue(), !item.error) << item.password << "\n" << text;
        if (item.error)
        {
            EXPECT_EQ(result.Error(), *item.error) << item.password;
        }
        // The watch saw the join's own blocks come and go, and none of them still held the password.
        EXPECT_FALSE(overflowed);
        EXPECT_GT(freedWatched, 0);
        EXPECT_EQ(freedHolding, 0) << item.password;
        // The caller's copy is wiped where it is: every byte of its buffer, not only the text.
        EXPECT_TRUE(target.password.empty()) << item.password;
        // The string must still own the same buffer; otherwise the check below would inspect
        // memory it no longer holds.
        ASSERT_EQ(target.password.data(), buffer);
        EXPECT_TRUE(std::all_of(buffer, buffer + room, [](char byte) { return byte == '\0'; }))
            << item.password;
        ASSERT_TRUE(ended);
        if (!item.error)
        {
            EXPECT_EQ(ReadRecord(record).args,
                      (CArgs{item.program, record.native(), "exit:0", "+set", "password", item.password,
                             "+connect", "1.2.3.4:27960"}));
        }
    }
}

TEST_F(RealStart, EachEndIsReportedWithItsOwnWords)
{
    // A real-time signal has no name, so the expected message uses "signal" followed by its
    // number.
    const int realtimeSignal = SIGRTMIN + 2;
    struct SCase
    {
        EGame game;
        std::string end;
        std::string message; // empty: a clean end logs nothing
    };
    // Kingpin exits with 0, which logs nothing. The other rows cover a non-zero status, SIGKILL,
    // SIGSEGV and a real-time signal.
    const SCase cases[] = {
        {EGame::Kingpin, "exit:0", ""},
        {EGame::Quake2, "exit:255",
         "Quake II exited with status 255; its output is in '" + GameLog("quake2") + "'"},
        {EGame::Rtcw, "signal:9",
         "Return to Castle Wolfenstein was ended by SIGKILL; its output is in '" + GameLog("rtcw") + "'"},
        {EGame::Et, "signal:11",
         "Enemy Territory was ended by SIGSEGV; its output is in '" + GameLog("et") + "'"},
        {EGame::Quake3, "signal:" + std::to_string(realtimeSignal),
         "Quake III Arena was ended by signal " + std::to_string(realtimeSignal) + "; its output is in '" +
             GameLog("quake3") + "'"},
    };
    CLogCapture log;
    std::size_t started = 0;
    for (const SCase& item : cases)
    {
        // Several games run at once; each is watched on its own.
        const fs::path ownRecord = temp / (std::string(GetGame(item.game).id) + ".txt");
        // HasValue converts to 0 or 1, so started counts the successful joins.
        started +=
            JoinServer(launcher, item.game, ProbeLauncher({LAUNCH_PROBE, ownRecord.native(), item.end}))
                .HasValue();
    }
    const std::size_t running = launcher.Running().size();
    const bool ended = WaitForGames();
    const std::string text = log.Text();

    EXPECT_EQ(started, std::size(cases));
    EXPECT_EQ(running, std::size(cases));
    ASSERT_TRUE(ended);
    for (const SCase& item : cases)
    {
        if (!item.message.empty())
        {
            EXPECT_THAT(text, HasSubstr(item.message));
        }
    }
    // The clean Kingpin end must produce no line at all, and no join may mention a password
    // because none was given.
    EXPECT_THAT(text, Not(HasSubstr("Kingpin: Life of Crime exited")));
    EXPECT_THAT(text, Not(HasSubstr("Kingpin: Life of Crime was ended")));
    EXPECT_THAT(text, Not(HasSubstr("(with a password)")));
}

TEST_F(RealStart, WithoutLogDirectoryTheOutputIsDiscarded)
{
    // SetLogDirectory is never called on quiet, so it has no log directory.
    CGameLauncher quiet;
    CLogCapture log;
    const auto result = JoinServer(quiet, EGame::Quake3, ProbeLauncher(Probe("exit:3")));
    // "?" marks that no game is running, which is distinct from the empty logPath expected when
    // output is discarded.
    const std::string logPath = quiet.Running().empty() ? "?" : quiet.Running().front().logPath;
    const bool ended = WaitForGames(quiet);
    const std::string text = log.Text();

    ASSERT_TRUE(result.HasValue());
    EXPECT_EQ(logPath, "");
    ASSERT_TRUE(ended);
    EXPECT_THAT(text, HasSubstr("Quake III Arena exited with status 3"));
    EXPECT_THAT(text, Not(HasSubstr("its output is in")));
    EXPECT_THAT(text, Not(HasSubstr("game log")));
    // Even with its output discarded, the game still gets exactly descriptors 0, 1 and 2.
    EXPECT_EQ(ReadRecord(record).values.at("fds"), "0 1 2");
    // The other launcher must not create anything in the fixture's log directory.
    EXPECT_TRUE(fs::is_empty(logs));
}

TEST_F(RealStart, ExistingLogIsEmptiedAndMadePrivate)
{
    // The old content is longer than the new output, so leftover bytes would show if the file were
    // not truncated. Its 0644 mode must end up as 0600.
    WriteFile(GameLog("quake3"), "old output that is longer than the new one\n");
    fs::permissions(GameLog("quake3"), fs::perms(0644));
    ASSERT_TRUE(JoinServer(launcher, EGame::Quake3, ProbeLauncher(Probe("exit:0"))).HasValue());
    ASSERT_TRUE(WaitForGames());
    EXPECT_EQ(ReadFile(GameLog("quake3")), "probe standard output\nprobe standard error\n");
    struct stat status = {};
    ASSERT_EQ(::stat(GameLog("quake3").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST_F(RealStart, LogThatIsASymbolicLinkIsNotFollowed)
{
    const fs::path target = temp / "elsewhere.txt";
    WriteFile(target, "must stay");
    // The log path is a link to another file. Opening the log must refuse the link, leave the
    // target untouched, and still start the game with its output discarded.
    fs::create_symlink(target, GameLog("quake3"));
    CLogCapture log;
    const auto result = JoinServer(launcher, EGame::Quake3, ProbeLauncher(Probe("exit:3")));
    const std::string logPath = launcher.Running().empty() ? "?" : launcher.Running().front().logPath;
    const bool ended = WaitForGames();
    const std::string text = log.Text();

    ASSERT_TRUE(result.HasValue());
    EXPECT_EQ(logPath, "");
    ASSERT_TRUE(ended);
    EXPECT_EQ(ReadFile(target), "must stay");
    EXPECT_THAT(text, HasSubstr("Cannot open the game log '" + GameLog("quake3") +
                                "', so the game's output is discarded: Too many levels of symbolic links"));
    EXPECT_THAT(text, HasSubstr("Quake III Arena exited with status 3"));
    EXPECT_THAT(text, Not(HasSubstr("its output is in")));
}

TEST_F(RealStart, LogThatIsANamedPipeIsNotUsed)
{
    // The log path is made a FIFO once, and both cases reuse it.
    ASSERT_EQ(::mkfifo(GameLog("quake3").c_str(), 0600), 0);
    struct SCase
    {
        bool withReader;
        std::string reason;
    };
    // Without a reader, a blocking open would wait for one for ever; with one, the output would go to it.
    const SCase cases[] = {{false, "No such device or address"}, {true, "Invalid argument"}};
    for (const SCase& item : cases)
    {
        // The reader opens non-blocking so that the test itself does not wait for a writer.
        const int reader = item.withReader ? ::open(GameLog("quake3").c_str(), O_RDONLY | O_NONBLOCK) : -1;
        // Should the open block, a late reader releases it so that the test fails instead of hanging.
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        std::thread rescuer(
            [&]
            {
                std::unique_lock lock(mutex);
                // The rescuer waits up to 5 seconds for done. On timeout it opens the FIFO for
                // reading and closes it again, which releases a writer stuck in open.
                if (!changed.wait_for(lock, std::chrono::seconds(5), [&] { return done; }))
                    ::close(::open(GameLog("quake3").c_str(), O_RDONLY | O_NONBLOCK));
            });
        CLogCapture log;
        const auto result = JoinServer(launcher, EGame::Quake3, ProbeLauncher(Probe("exit:3")));
        {
            // done is set under the mutex before notifying, so the rescuer cannot miss the wake-up
            // and fire its rescue needlessly.
            const std::lock_guard lock(mutex);
            done = true;
        }
        changed.notify_one();
        rescuer.join();
        const std::string logPath = launcher.Running().empty() ? "?" : launcher.Running().front().logPath;
        const bool ended = WaitForGames();
        const std::string text = log.Text();
        char byte = 0;
        // A byte read from the pipe would mean the game's output went to the reader.
        const bool outputInPipe = reader >= 0 && ::read(reader, &byte, 1) > 0;
        if (reader >= 0)
            ::close(reader);

        ASSERT_TRUE(result.HasValue()) << item.reason;
        ASSERT_TRUE(ended);
        EXPECT_EQ(logPath, "") << item.reason;
        EXPECT_FALSE(outputInPipe);
        EXPECT_THAT(text, HasSubstr("Cannot open the game log '" + GameLog("quake3") +
                                    "', so the game's output is discarded: " + item.reason));
        EXPECT_THAT(text, HasSubstr("Quake III Arena exited with status 3"));
    }
}

TEST_F(RealStart, BareNameIsSearchedInThePathAndRelativePathsInTheWorkingDirectory)
{
    fs::create_directories(temp / "bin");
    // Two links to the probe: one in a PATH directory for the bare name, and one in the work
    // directory for the relative "./probe".
    fs::create_symlink(LAUNCH_PROBE, temp / "bin/qvl-probe");
    fs::create_symlink(LAUNCH_PROBE, work / "probe");
    {
        // PATH is overridden only around the first join.
        const CScopedEnv path("PATH", (temp / "bin").native());
        ASSERT_TRUE(JoinServer(launcher, EGame::Et, ProbeLauncher({"qvl-probe", record.native(), "exit:0"}))
                        .HasValue());
    }
    ASSERT_TRUE(WaitForGames());
    // argv[0] stays the bare name as given, not the path found through PATH.
    EXPECT_EQ(ReadRecord(record).args.front(), "qvl-probe");

    ASSERT_TRUE(
        JoinServer(launcher, EGame::Et, ProbeLauncher({"./probe", record.native(), "exit:0"}, work.native()))
            .HasValue());
    ASSERT_TRUE(WaitForGames());
    // "./probe" exists only in work, so finding it shows the name was resolved in the launcher's
    // working directory.
    EXPECT_EQ(ReadRecord(record).values.at("cwd"), work.native());
}

TEST_F(RealStart, MissingProgramFailsWithTheSystemsReason)
{
    const std::string missing = (temp / "no-such-game").native();
    // Covers a missing absolute program, a bare name not found on PATH, and a missing working
    // directory, whose message also names the directory.
    const std::pair<SLauncher, std::string> cases[] = {
        {ProbeLauncher({missing}),
         "Cannot start Quake III Arena with '" + missing + "': No such file or directory"},
        {ProbeLauncher({"qvl-no-such-game-anywhere"}),
         "Cannot start Quake III Arena with 'qvl-no-such-game-anywhere': No such file or directory"},
        {ProbeLauncher({LAUNCH_PROBE}, missing), std::string("Cannot start Quake III Arena with '") +
                                                     LAUNCH_PROBE + "' in '" + missing +
                                                     "': No such file or directory"},
    };
    // The bin directory is not created in this test, so the bare name cannot be found on PATH.
    const CScopedEnv path("PATH", (temp / "bin").native());
    for (const auto& [probeLauncher, message] : cases)
    {
        CLogCapture log;
        const auto result = JoinServer(launcher, EGame::Quake3, probeLauncher);
        const std::string text = log.Text();
        ASSERT_FALSE(result.HasValue());
        EXPECT_EQ(result.Error(), ELaunchError::SpawnFailed);
        EXPECT_THAT(text, HasSubstr(message));
    }
    EXPECT_TRUE(launcher.Running().empty());
}

TEST_F(RealStart, UnwritableLogDirectoryDiscardsTheOutput)
{
    // The log directory is made read-only and searchable for its owner only (0500), so the game
    // log cannot be created in it. The mode is set back to 0700 afterwards.
    fs::permissions(logs, fs::perms(0500));
    // The lambda's outcome is formatted into the returned string, which the outer assertions then
    // search.
    const std::string text = QvlTest::RunAsNobody(
        temp.Path(),
        [this]
        {
            // A game the unprivileged user can start wherever the build folder is.
            bool started = false;
            bool ended = false;
            const std::string log = QvlTest::CaptureLog(
                [&]
                {
                    started = JoinServer(launcher, EGame::Quake3, ProbeLauncher({"/bin/sh", "-c", "exit 0"}))
                                  .HasValue();
                    ended = WaitForGames();
                });
            // The flags go first so that a failed start or a timeout shows up in the same text as
            // the log.
            return fmt::format("started: {}, ended: {}\n{}", started, ended, log);
        });
    fs::permissions(logs, fs::perms(0700));
    EXPECT_THAT(text, HasSubstr("started: true, ended: true\n"));
    EXPECT_THAT(text, HasSubstr("Cannot open the game log '" + GameLog("quake3") +
                                "', so the game's output is discarded: Permission denied"));
}

} // namespace
