// One full refresh of a fake server farm by the query engine, inside a private network namespace (it
// re-executes itself under unshare; needs root). The farm runs in a child process so that the figures
// below are the engine's own: wall time of the refresh, CPU time (getrusage of this process, and of the
// engine thread alone) and peak resident memory (ru_maxrss).
//
//   bench_refresh [--servers N] [--silent PERCENT] [--delay-ms MS] [--game ID]
//
// Defaults: 4000 servers, 25% silent, replies after 50 ms, Quake III Arena. The engine's design paces status
// requests at 500 a second with at most 256 in flight, which gives about 12 s for the default farm, and
// should cost under 5% of one core on average.

#include "query/QueryClient.h"
#include "support/FakeFarm.h"
#include "support/NetworkNamespace.h"

#include <fmt/format.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

using Qvl::Net::CQueryClient;
using Qvl::Net::QueryResult;
using Qvl::Query::EGame;
using Qvl::Query::SServerAddress;

struct SOptions
{
    std::uint32_t servers = 4000;
    double silentShare = 0.25;
    std::uint32_t delayMs = 50;
    std::string game = "quake3";
};

bool ReadOptions(int argc, char** argv, SOptions& options)
{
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

double Seconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct SEngineThread
{
    double cpuSeconds = -1.0;   // scheduler statistics of the thread "QuorvelNet"; -1 when not found
    std::uint64_t switches = 0; // times it went to sleep and woke again (voluntary context switches)
};

SEngineThread ReadEngineThread()
{
    SEngineThread engine;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != "QuorvelNet")
            continue;
        std::ifstream schedstat(task.path() / "schedstat");
        unsigned long long runNs = 0;
        if (schedstat >> runNs)
            engine.cpuSeconds = static_cast<double>(runNs) / 1e9;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("voluntary_ctxt_switches:"))
                engine.switches = std::stoull(line.substr(line.find(':') + 1));
    }
    return engine;
}

void RaiseDescriptorLimit(std::uint32_t needed)
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur >= needed)
        return;
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, needed);
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < needed)
        fmt::print(stderr, "bench_refresh: only {} descriptors allowed, {} wanted\n", limit.rlim_cur, needed);
}

// Runs the farm in a child process until the parent closes the pipe; returns its process id.
pid_t StartFarm(QvlTest::CFakeFarm& farm, int& keepAlive)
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
        const char status = farm.Start(error) ? 'y' : 'n';
        if (status == 'n')
            fmt::print(stderr, "bench_refresh: the fake farm cannot start: {}\n", error);
        [[maybe_unused]] const ssize_t written = write(ready[1], &status, 1);
        char byte = 0;
        while (read(alive[0], &byte, 1) > 0)
        {
        }
        farm.Stop();
        _exit(0);
    }
    close(ready[1]);
    close(alive[0]);
    char status = 'n';
    const bool started = child > 0 && read(ready[0], &status, 1) == 1 && status == 'y';
    close(ready[0]);
    keepAlive = alive[1];
    return started ? child : -1;
}

} // namespace

int main(int argc, char** argv)
{
    SOptions options;
    if (!ReadOptions(argc, argv, options))
    {
        fmt::print(stderr,
                   "usage: bench_refresh [--servers N] [--silent PERCENT] [--delay-ms MS] [--game ID]\n");
        return 1;
    }
    const Qvl::Query::SGameDefinition* const game = Qvl::Query::FindGame(options.game);
    if (game == nullptr)
    {
        fmt::print(stderr, "bench_refresh: unknown game '{}'\n", options.game);
        return 1;
    }
    if (!QvlTest::InsidePrivateNamespace())
    {
        const std::string unavailable = QvlTest::NamespaceUnavailableReason();
        if (!unavailable.empty())
        {
            fmt::print(stderr, "bench_refresh: cannot run: {}\n", unavailable);
            return 1;
        }
        std::vector<std::string> arguments{QvlTest::SelfExecutable()};
        for (int i = 1; i < argc; ++i)
            arguments.emplace_back(argv[i]);
        std::fflush(stdout);
        QvlTest::ExecInPrivateNamespace(arguments);
        std::perror("bench_refresh: cannot start unshare");
        return 1;
    }
    std::string error;
    if (!QvlTest::SetUpPrivateNetwork(error))
    {
        fmt::print(stderr, "bench_refresh: {}\n", error);
        return 1;
    }
    RaiseDescriptorLimit(options.servers + 256);

    // The farm: silent servers spread evenly, the addresses dealt round-robin to the game's masters.
    QvlTest::CFakeFarm farm;
    std::vector<std::vector<SServerAddress>> listings(game->masters.size());
    std::uint32_t silentCount = 0;
    for (std::uint32_t n = 0; n < options.servers; ++n)
    {
        QvlTest::SFakeServer server;
        server.address = QvlTest::FarmAddress(n);
        server.family = game->family;
        server.info = fmt::format("\\{}\\Bench server {}\\{}\\q3dm17\\{}\\16\\{}\\0", game->hostNameKey, n,
                                  game->mapKey, game->maxClientsKey, game->passwordKey);
        server.playerLines = {"10 50 \"first\"", "7 80 \"second\""};
        server.delay = std::chrono::milliseconds(options.delayMs);
        const bool silent = static_cast<std::uint32_t>(static_cast<double>(n + 1) * options.silentShare) >
                            static_cast<std::uint32_t>(static_cast<double>(n) * options.silentShare);
        server.reply = silent ? QvlTest::EFakeReply::Silent : QvlTest::EFakeReply::Answer;
        silentCount += silent ? 1 : 0;
        farm.AddServer(std::move(server));
        listings[n % listings.size()].push_back(QvlTest::FarmAddress(n));
    }
    for (std::size_t m = 0; m < listings.size(); ++m)
    {
        QvlTest::SFakeMaster master;
        master.address = QvlTest::MasterAddress(game->game, m);
        master.family = game->family;
        master.listed = std::move(listings[m]);
        master.perDatagram = 112;
        farm.AddMaster(std::move(master));
    }
    int keepAlive = -1;
    const pid_t farmProcess = StartFarm(farm, keepAlive);
    if (farmProcess < 0)
        return 1;

    std::mutex mutex;
    std::condition_variable condition;
    bool woken = false;
    CQueryClient client;
    const long peakBefore = PeakKiB();
    const double cpuBefore = CpuSeconds();
    const auto started = std::chrono::steady_clock::now();
    if (!client.Start(
            [&]
            {
                {
                    const std::lock_guard lock(mutex);
                    woken = true;
                }
                condition.notify_one();
            }))
        return 1;
    const std::uint32_t generation = client.Refresh(game->game, {});

    std::vector<QueryResult> results;
    std::size_t listed = 0;
    std::size_t answered = 0;
    std::size_t silent = 0;
    std::size_t mastersFailed = 0;
    bool done = false;
    while (!done && !client.HasFailed())
    {
        {
            std::unique_lock lock(mutex);
            condition.wait_for(lock, std::chrono::milliseconds(250), [&] { return woken; });
            woken = false;
        }
        client.TakeResults(results);
        for (const QueryResult& result : results)
        {
            if (const auto* list = std::get_if<Qvl::Net::SServersListed>(&result))
                listed += list->servers.size();
            else if (std::holds_alternative<Qvl::Net::SServerAnswered>(result))
                answered += 1;
            else if (std::holds_alternative<Qvl::Net::SServerSilent>(result))
                silent += 1;
            else if (std::holds_alternative<Qvl::Net::SMasterFailed>(result))
                mastersFailed += 1;
            else if (const auto* end = std::get_if<Qvl::Net::SRefreshDone>(&result))
                done = done || end->generation == generation;
        }
        results.clear();
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const SEngineThread engine = ReadEngineThread();
    client.Shutdown();
    const double cpu = CpuSeconds() - cpuBefore;
    const long peakAfter = PeakKiB();
    close(keepAlive);
    waitpid(farmProcess, nullptr, 0);

    const std::uint32_t requests = options.servers + silentCount; // silent servers are asked twice
    // Paced at 500 a second; the last retries then wait out their time-out, and the master quiet period
    // overlaps the sending.
    const double designWall = static_cast<double>(requests) / 500.0 + 2.0;
    fmt::print("Refresh of {} fake {} servers ({} silent, replies after {} ms), {} masters\n",
               options.servers, game->displayName, silentCount, options.delayMs, game->masters.size());
    fmt::print("  outcome        : {} listed, {} answered, {} silent, {} master failures{}\n", listed,
               answered, silent, mastersFailed, done ? "" : " (the engine stopped before the refresh ended)");
    fmt::print(
        "  wall time      : {:.2f} s (design: {} requests at 500/s + 2 s of last time-outs = {:.1f} s; "
        "{:+.1f}%)\n",
        wall, requests, designWall, (wall / designWall - 1.0) * 100.0);
    fmt::print("  CPU, process   : {:.3f} s = {:.2f}% of one core over the refresh (design: under 5%)\n", cpu,
               cpu / wall * 100.0);
    if (engine.cpuSeconds >= 0.0)
        fmt::print(
            "  CPU, engine    : {:.3f} s = {:.2f}% of one core (thread QuorvelNet alone), {} wake-ups = "
            "{:.0f} a second\n",
            engine.cpuSeconds, engine.cpuSeconds / wall * 100.0, engine.switches,
            static_cast<double>(engine.switches) / wall);
    fmt::print("  peak memory    : {:.1f} MiB resident ({:.1f} MiB before the engine started, +{:.1f} MiB)\n",
               static_cast<double>(peakAfter) / 1024.0, static_cast<double>(peakBefore) / 1024.0,
               static_cast<double>(peakAfter - peakBefore) / 1024.0);
    return done && answered + silent == listed ? 0 : 1;
}
