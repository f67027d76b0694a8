/*
 * Provides test helpers for the launch tests: CLogCapture collects the console output that Google
 * Test captures, CountOf counts matches, and WriteProgram writes a shell script with a chosen
 * mode. CFreedSecretWatch installs allocator hooks that record each live block in a fixed table
 * and, when a block is freed, search its bytes for the secret. All of that state lives in g_watch
 * behind a spin lock, because the hooks run inside the allocator and must not allocate.
 */
#include "launch/LaunchTestSupport.h"

#include "core/Memory.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace QvlTest
{

CLogCapture::CLogCapture()
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
}

CLogCapture::~CLogCapture()
{
    // Ends the capture even if Text was never called, so the console is restored.
    Text();
}

// Only the first call collects the output, standard output first and standard error after; later
// calls return the stored copy.
const std::string& CLogCapture::Text()
{
    if (!m_taken)
    {
        m_taken = true;
        m_text = testing::internal::GetCapturedStdout();
        m_text += testing::internal::GetCapturedStderr();
    }
    return m_text;
}

std::size_t CountOf(std::string_view text, std::string_view part)
{
    std::size_t count = 0;
    // The search resumes past each match, so matches never overlap: "aaaa" holds "aa" twice.
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + part.size()))
        ++count;
    return count;
}

void WriteProgram(const std::filesystem::path& path, std::filesystem::perms mode)
{
    std::filesystem::create_directories(path.parent_path());
    WriteFile(path, "#!/bin/sh\nexit 0\n");
    // The mode is set after the write, so a mode without write permission still yields a file with
    // the script in it.
    std::filesystem::permissions(path, mode);
}

namespace
{

// The hooks run inside the allocator, on any thread: they take a spin lock and never allocate.
struct SWatchState
{
    struct SBlock
    {
        const void* block;
        std::size_t size;
    };
    // At most 16384 blocks can be followed while alive at once; past that, new blocks go
    // unrecorded and overflowed is set.
    static constexpr std::size_t MaxBlocks = 1 << 14;
    static constexpr std::size_t MaxSecret = 256;

    std::atomic_flag lock;
    SBlock blocks[MaxBlocks];
    std::size_t blockCount = 0;
    char needle[MaxSecret];
    std::size_t needleSize = 0;
    int freedHolding = 0;
    int freedWatched = 0;
    bool overflowed = false;
};
SWatchState g_watch;

class CWatchLock
{
public:
    CWatchLock()
    {
        // Spins until the flag is clear; acquire pairs with the release in the destructor, so the
        // table writes made under the lock are visible to the next holder.
        while (g_watch.lock.test_and_set(std::memory_order_acquire))
        {
        }
    }
    ~CWatchLock() { g_watch.lock.clear(std::memory_order_release); }
    CWatchLock(const CWatchLock&) = delete;
    CWatchLock& operator=(const CWatchLock&) = delete;
};

void OnAllocate(void* block, std::size_t size)
{
    const CWatchLock guard;
    if (g_watch.blockCount == SWatchState::MaxBlocks)
        g_watch.overflowed = true;
    else
        g_watch.blocks[g_watch.blockCount++] = {block, size};
}

// Called before the block goes back to the allocator, so its bytes are still the program's to read.
void OnFree(const void* block)
{
    const CWatchLock guard;
    // Searches from the newest entry and removes a match by moving the last entry into its slot,
    // so table order is not kept. A block allocated before the watch began is not found, and it is
    // ignored.
    for (std::size_t index = g_watch.blockCount; index-- > 0;)
    {
        if (g_watch.blocks[index].block != block)
            continue;
        ++g_watch.freedWatched;
        if (::memmem(block, g_watch.blocks[index].size, g_watch.needle, g_watch.needleSize) != nullptr)
            ++g_watch.freedHolding;
        g_watch.blocks[index] = g_watch.blocks[--g_watch.blockCount];
        return;
    }
}

} // namespace

CFreedSecretWatch::CFreedSecretWatch(std::string_view secret)
{
    EXPECT_GE(secret.size(), 2u);
    EXPECT_LE(secret.size(), SWatchState::MaxSecret + 1);
    {
        const CWatchLock guard;
        // The needle is the secret without its first byte, capped at MaxSecret; a 10-byte secret
        // gives a 9-byte needle taken from index 1. All counts are reset under the lock before the
        // hooks go in.
        g_watch.needleSize = std::min(secret.size(), SWatchState::MaxSecret + 1) - 1;
        std::memcpy(g_watch.needle, secret.data() + 1, g_watch.needleSize);
        g_watch.blockCount = 0;
        g_watch.freedHolding = 0;
        g_watch.freedWatched = 0;
        g_watch.overflowed = false;
    }
    Prx::Memory::SetHooks(&OnAllocate, &OnFree);
}

CFreedSecretWatch::~CFreedSecretWatch()
{
    Prx::Memory::SetHooks(nullptr, nullptr);
}

int CFreedSecretWatch::FreedHolding() const
{
    // Read under the lock because hooks on other threads may be updating the counts.
    const CWatchLock guard;
    return g_watch.freedHolding;
}

int CFreedSecretWatch::FreedWatched() const
{
    const CWatchLock guard;
    return g_watch.freedWatched;
}

bool CFreedSecretWatch::Overflowed() const
{
    const CWatchLock guard;
    return g_watch.overflowed;
}

} // namespace QvlTest
