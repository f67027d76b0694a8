/*
 * Sets up the fake server farm for the benchmarks. Options are read, the program re-executes
 * itself inside a private network namespace, and the farm's servers and masters are built here,
 * then served from a forked child. Parent and child are tied by two pipes: one carries the child's
 * single start-status byte, and the other is held open by the parent until its close tells the
 * child to stop. StopFarmBench closes that pipe and reaps the child.
 */
#include "bench/BenchFarm.h"

#include "support/FakeFarm.h"
#include "support/NetworkNamespace.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace QvlBench
{
namespace
{

// Only the soft limit is raised, never above the hard limit. When that still falls short, a line
// on standard error says so and the run goes on.
void RaiseDescriptorLimit(std::uint32_t needed)
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur >= needed)
        return;
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, needed);
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < needed)
        fmt::print(stderr, "bench: only {} descriptors allowed, {} wanted\n", limit.rlim_cur, needed);
}

bool ReadFarmOptions(int argc, char** argv, SFarmOptions& options)
{
    // Options come as name-value pairs: a name with no value after it fails the read, as does an
    // unknown name.
    for (int i = 1; i < argc; ++i)
    {
        const std::string name = argv[i];
        if (i + 1 >= argc)
            return false;
        const std::string value = argv[++i];
        if (name == "--servers")
            options.servers = static_cast<std::uint32_t>(std::stoul(value));
        else if (name == "--silent")
            options.silentShare = std::stod(value) / 100.0;
        else if (name == "--delay-ms")
            options.delayMs = static_cast<std::uint32_t>(std::stoul(value));
        else if (name == "--game")
            options.game = value;
        else
            return false;
    }
    return options.servers > 0 && options.servers <= 60000 && options.silentShare >= 0.0 &&
           options.silentShare <= 1.0;
}

std::uint32_t BuildFarm(const SFarmOptions& options, const Qvl::Query::SGameDefinition& game,
                        QvlTest::CFakeFarm& farm)
{
    RaiseDescriptorLimit(options.servers + 256);
    std::vector<std::vector<Qvl::Query::SServerAddress>> listings(game.masters.size());
    std::uint32_t silentCount = 0;
    for (std::uint32_t n = 0; n < options.servers; ++n)
    {
        QvlTest::SFakeServer server;
        server.address = QvlTest::FarmAddress(n);
        server.family = game.family;
        server.info = fmt::format("\\{}\\Bench server {}\\{}\\q3dm17\\{}\\16\\{}\\0", game.hostNameKey, n,
                                  game.mapKey, game.maxClientsKey, game.passwordKey);
        server.playerLines = {"10 50 \"first\"", "7 80 \"second\""};
        server.delay = std::chrono::milliseconds(options.delayMs);
        // Server n is silent when floor((n+1)*share) exceeds floor(n*share). This spreads
        // floor(servers*share) silent servers evenly: with share 0.25, servers 3, 7, 11 and so on
        // are silent.
        const bool silent = static_cast<std::uint32_t>(static_cast<double>(n + 1) * options.silentShare) >
                            static_cast<std::uint32_t>(static_cast<double>(n) * options.silentShare);
        server.reply = silent ? QvlTest::EFakeReply::Silent : QvlTest::EFakeReply::Answer;
        silentCount += silent ? 1 : 0;
        farm.AddServer(std::move(server));
        // Addresses are dealt to the masters in turn: with three masters, server 4 is listed by
        // master 1.
        listings[n % listings.size()].push_back(QvlTest::FarmAddress(n));
    }
    for (std::size_t m = 0; m < listings.size(); ++m)
    {
        QvlTest::SFakeMaster master;
        master.address = QvlTest::MasterAddress(game.game, m);
        master.family = game.family;
        master.listed = std::move(listings[m]);
        master.perDatagram = 112;
        farm.AddMaster(std::move(master));
    }
    return silentCount;
}

// Runs the farm in a child process until the parent closes the pipe; returns its process id.
pid_t StartFarmProcess(QvlTest::CFakeFarm& farm, int& keepAlive)
{
    int ready[2];
    int alive[2];
    if (pipe(ready) != 0 || pipe(alive) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0)
    {
        close(ready[0]);
        close(alive[1]);
        std::string error;
        // The farm starts in the child, so its serving runs in that process. The parent learns the
        // outcome from one byte, 'y' or 'n'.
        const char status = farm.Start(error) ? 'y' : 'n';
        if (status == 'n')
            fmt::print(stderr, "bench: the fake farm cannot start: {}\n", error);
        [[maybe_unused]] const ssize_t written = write(ready[1], &status, 1);
        char byte = 0;
        // Blocks until the parent closes its end of the alive pipe and read returns 0. The farm
        // then stops, and _exit leaves without running exit handlers inherited from the parent.
        while (read(alive[0], &byte, 1) > 0)
        {
        }
        farm.Stop();
        _exit(0);
    }
    close(ready[1]);
    close(alive[0]);
    char status = 'n';
    // A failed fork (child -1), or a child that did not report 'y', gives -1. keepAlive is set
    // either way.
    const bool started = child > 0 && read(ready[0], &status, 1) == 1 && status == 'y';
    close(ready[0]);
    keepAlive = alive[1];
    return started ? child : -1;
}

} // namespace

bool EnterPrivateNetwork(int argc, char** argv, const char* name)
{
    if (!QvlTest::InsidePrivateNamespace())
    {
        const std::string unavailable = QvlTest::NamespaceUnavailableReason();
        if (!unavailable.empty())
        {
            fmt::print(stderr, "{}: cannot run: {}\n", name, unavailable);
            return false;
        }
        std::vector<std::string> arguments{QvlTest::SelfExecutable()};
        for (int i = 1; i < argc; ++i)
            arguments.emplace_back(argv[i]);
        // Buffered output is flushed first because a successful exec replaces the process and
        // discards it.
        std::fflush(stdout);
        QvlTest::ExecInPrivateNamespace(arguments);
        // Reached only when the re-exec did not happen.
        fmt::print(stderr, "{}: cannot start unshare\n", name);
        return false;
    }
    std::string error;
    if (!QvlTest::SetUpPrivateNetwork(error))
    {
        fmt::print(stderr, "{}: {}\n", name, error);
        return false;
    }
    return true;
}

bool StartFarmBench(int argc, char** argv, const char* name, SFarmBench& bench)
{
    if (!ReadFarmOptions(argc, argv, bench.options))
    {
        fmt::print(stderr, "usage: {} [--servers N] [--silent PERCENT] [--delay-ms MS] [--game ID]\n", name);
        return false;
    }
    bench.game = Qvl::Query::FindGame(bench.options.game);
    if (bench.game == nullptr)
    {
        fmt::print(stderr, "{}: unknown game '{}'\n", name, bench.options.game);
        return false;
    }
    if (!EnterPrivateNetwork(argc, argv, name))
        return false;
    // The farm is built before the fork, so the child gets a full copy. The parent's copy is never
    // started and goes away when this function returns.
    QvlTest::CFakeFarm farm;
    bench.silentCount = BuildFarm(bench.options, *bench.game, farm);
    bench.farmProcess = StartFarmProcess(farm, bench.keepAlive);
    return bench.farmProcess >= 0;
}

void StopFarmBench(const SFarmBench& bench)
{
    // Closing the write end gives the child end-of-file, so it stops the farm and exits; waitpid
    // then reaps it.
    close(bench.keepAlive);
    waitpid(bench.farmProcess, nullptr, 0);
}

} // namespace QvlBench
