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

#include "bench/BenchFarm.h"
#include "query/QueryClient.h"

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

} // namespace

int main(int argc, char** argv)
{
    QvlBench::SFarmBench bench;
    if (!QvlBench::StartFarmBench(argc, argv, "bench_refresh", bench))
        return 1;
    const QvlBench::SFarmOptions& options = bench.options;
    const Qvl::Query::SGameDefinition* const game = bench.game;
    const std::uint32_t silentCount = bench.silentCount;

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
    QvlBench::StopFarmBench(bench);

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
