// Figures for the core library: tasks posted to the event loop from several threads, and small blocks through
// the tagged global allocation against the same work on plain malloc.

#include "core/Memory.h"
#include "core/Threading.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <new>
#include <thread>
#include <vector>

// Declared by hand because no standard header exposes them; LibcMallocRun calls them to reach
// glibc's allocator directly.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void __libc_free(void* block);

namespace
{

using Clock = std::chrono::steady_clock;

// Every figure printed is the best of this many runs, which keeps a run slowed by unrelated load
// out of the result.
constexpr int Repeats = 5;

// Keeps the compiler from dropping an allocation whose block is never read.
void Escape(void* block)
{
    // The empty asm takes the pointer as an input and clobbers memory, so the compiler must assume
    // the block is read and keeps both the allocation and the write before it.
    asm volatile("" : : "g"(block) : "memory");
}

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// Times how long Producers threads take to post PerProducer tasks each and have the loop run all
// of them; for example, 4 producers give 1,000,000 tasks per repeat.
void BenchPosting(int Producers)
{
    constexpr int PerProducer = 250'000;
    double best = 1e9;
    for (int repeat = 0; repeat < Repeats; ++repeat)
    {
        Prx::Threading::CEventLoop loop;
        // If the loop's thread cannot start, the function prints a note and returns without
        // figures for this producer count.
        if (!loop.Start("BenchLoop"))
        {
            std::puts("event loop: cannot start");
            return;
        }
        // ran reaches zero only after every posted task has run on the loop, so waiting on it
        // times execution and not just posting; go releases all producers at once, right after the
        // clock starts.
        std::latch ran(Producers * PerProducer);
        std::latch go(1);
        std::vector<std::thread> producers;
        for (int p = 0; p < Producers; ++p)
            producers.emplace_back(
                [&]
                {
                    go.wait();
                    for (int i = 0; i < PerProducer; ++i)
                        loop.Post([&ran] { ran.count_down(); });
                });
        const auto start = Clock::now();
        go.count_down();
        ran.wait();
        // The time is taken before joining and stopping, so thread teardown stays out of the
        // figure.
        best = std::min(best, Seconds(Clock::now() - start));
        for (std::thread& producer : producers)
            producer.join();
        loop.Stop();
    }
    // For example, a best of 0.5 s for 1,000,000 posts prints 500.0 ms, 500 ns per task and 2.00 M
    // tasks/s.
    const double posts = static_cast<double>(Producers) * PerProducer;
    std::printf("event loop: %d thread(s) x %d posts: best %.1f ms, %.0f ns per task, %.2f M tasks/s\n",
                Producers, PerProducer, best * 1e3, best * 1e9 / posts, posts / best / 1e6);
}

constexpr std::size_t Batch = 1000;
constexpr int Rounds = 5000;

std::array<std::size_t, Batch> MakeSizes()
{
    std::array<std::size_t, Batch> sizes{};
    std::uint32_t state = 12345;
    for (std::size_t& size : sizes)
    {
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits avoids this kind of generator's short-period low bits; (state >>
        // 8) % 241 lies in 0 to 240. The fixed seed gives every allocator and every run identical
        // sizes.
        size = 16 + (state >> 8) % 241; // 16 to 256 bytes
    }
    return sizes;
}

template <class Allocate, class Free>
double TimeAllocations(Allocate allocate, Free release)
{
    // A function-local static is built once on the first call, with thread-safe initialisation,
    // and is then shared by every later call and thread.
    static const std::array<std::size_t, Batch> sizes = MakeSizes();
    std::array<void*, Batch> blocks{};
    const auto start = Clock::now();
    for (int round = 0; round < Rounds; ++round)
    {
        for (std::size_t i = 0; i < Batch; ++i)
        {
            blocks[i] = allocate(sizes[i]);
            // Writing the first byte touches each block, as real use would.
            static_cast<char*>(blocks[i])[0] = 1;
            Escape(blocks[i]);
        }
        for (std::size_t i = 0; i < Batch; ++i)
            release(blocks[i], sizes[i]);
    }
    return Seconds(Clock::now() - start);
}

double TaggedRun()
{
    return TimeAllocations([](std::size_t size) { return ::operator new(size); },
                           [](void* block, std::size_t size) { ::operator delete(block, size); });
}

double MallocRun()
{
    return TimeAllocations([](std::size_t size) { return std::malloc(size); },
                           [](void* block, std::size_t) { std::free(block); });
}

// glibc's own allocator: malloc itself resolves to mimalloc wherever libmimalloc is loaded.
double LibcMallocRun()
{
    return TimeAllocations([](std::size_t size) { return __libc_malloc(size); },
                           [](void* block, std::size_t) { __libc_free(block); });
}

// Best per-thread time of `threads` threads running the same work at once.
template <class Run>
double Concurrent(int threads, Run run)
{
    std::vector<double> times(static_cast<std::size_t>(threads));
    std::latch go(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(
            [&, t]
            {
                // arrive_and_wait holds every worker until all of them have been created, so they
                // start the work together.
                go.arrive_and_wait();
                times[static_cast<std::size_t>(t)] = run();
            });
    for (std::thread& worker : workers)
        worker.join();
    // Returns the largest of the threads' times, that is, the time until the slowest thread
    // finished.
    return *std::max_element(times.begin(), times.end());
}

void BenchAllocation(int threads)
{
    double tagged = 1e9;
    double plain = 1e9;
    double libc = 1e9;
    for (int repeat = 0; repeat < Repeats; ++repeat)
    {
        // The three allocators run back to back in each repeat, and each keeps its smallest result
        // over the repeats.
        tagged = std::min(tagged, Concurrent(threads, TaggedRun));
        plain = std::min(plain, Concurrent(threads, MallocRun));
        libc = std::min(libc, Concurrent(threads, LibcMallocRun));
    }
    // 1,000 blocks times 5,000 rounds gives 5,000,000 allocate-and-free pairs per thread, so the
    // ns figures are per pair on one thread.
    const double operations = static_cast<double>(Batch) * Rounds;
    std::printf("allocation, %d thread(s), 16-256 bytes, per allocate+free: tagged %.1f ns, malloc %.1f ns, "
                "glibc malloc %.1f ns\n",
                threads, tagged * 1e9 / operations, plain * 1e9 / operations, libc * 1e9 / operations);
    // A ratio below 1.00 means the tagged allocation was faster.
    std::printf("  ratio tagged/malloc %.2fx, tagged/glibc malloc %.2fx (goal at most 1.5x)\n",
                tagged / plain, tagged / libc);
}

} // namespace

int main()
{
    // Initialize runs before any allocation is timed, and Terminate runs only after the last
    // benchmark.
    Prx::Memory::Initialize();
    BenchPosting(1);
    BenchPosting(4);
    BenchAllocation(1);
    BenchAllocation(4);
    Prx::Memory::Terminate();
    return 0;
}
