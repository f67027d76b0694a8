// The whole `quorvel --list <game>` process against a fake server farm, inside a private network namespace
// (it re-executes itself under unshare; needs root), timed as a process: wall time, CPU time and peak
// resident memory of the quorvel process alone (the farm runs in a process of its own).
//
//   bench_list [--servers N] [--silent PERCENT] [--delay-ms MS] [--game ID]
//
// Defaults: 4000 servers, 25% silent, replies after 50 ms, Quake III Arena. Peak memory for 4,000 servers
// should stay under 32 MiB.

#include "bench/BenchFarm.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

double Seconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QvlBench::SFarmBench bench;
    if (!QvlBench::StartFarmBench(argc, argv, "bench_list", bench))
        return 1;
    const QvlBench::SFarmOptions& options = bench.options;
    const Qvl::Query::SGameDefinition* const game = bench.game;
    const std::uint32_t silentCount = bench.silentCount;

    // The list goes to /dev/null; the log files to a temporary home.
    char home[] = "/tmp/quorvel-bench-XXXXXX";
    if (mkdtemp(home) == nullptr)
        return 1;
    setenv("HOME", home, 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_STATE_HOME");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string gameId(game->id);
    char* const arguments[] = {const_cast<char*>(QUORVEL_BINARY), const_cast<char*>("--list"),
                               const_cast<char*>(gameId.c_str()), nullptr};
    const auto started = std::chrono::steady_clock::now();
    pid_t quorvel = 0;
    const int spawnError = posix_spawn(&quorvel, QUORVEL_BINARY, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0)
    {
        fmt::print(stderr, "bench_list: cannot start {}\n", QUORVEL_BINARY);
        return 1;
    }
    int status = 0;
    rusage usage{};
    wait4(quorvel, &status, 0, &usage);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    QvlBench::StopFarmBench(bench);
    const std::string removeHome = std::string("rm -rf ") + home;
    [[maybe_unused]] const int removed = std::system(removeHome.c_str());

    const double cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    const double peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    fmt::print("quorvel --list {} against {} fake servers ({} silent, replies after {} ms)\n", gameId,
               options.servers, silentCount, options.delayMs);
    fmt::print("  exit code   : {}\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    fmt::print("  wall time   : {:.2f} s\n", wall);
    fmt::print("  CPU time    : {:.3f} s ({:.2f}% of one core)\n", cpu, cpu / wall * 100.0);
    fmt::print("  peak memory : {:.1f} MiB resident (goal: under 32 MiB) {}\n", peakMiB,
               peakMiB < 32.0 ? "met" : "NOT MET");
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
