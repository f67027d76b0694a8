// The global allocation path: the replaced operator new/delete family, the accounting it does on every block,
// the current tag and the hooks, kept in one unit so the path inlines. Every executable that links prx_core
// keeps this object through the linker anchor below (see core/CMakeLists.txt), even when nothing else names
// it.

#include "core/Memory.h"
#include "core/MemoryBackend.h"
#include "core/MemoryStats.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

extern "C" void PrxMemoryOperatorsAnchor()
{
}

namespace Prx::Memory
{
namespace
{

// Blocks are allocated and freed from the first static initialiser to the last static destructor, so the
// statistics are constant-initialised and never destroyed.
union UStatsStorage
{
    constexpr UStatsStorage() : state() {}
    // A union member's destructor runs only if called explicitly, so this empty body leaves the
    // lock and tables alive for frees in late static destructors.
    ~UStatsStorage() {}
    Detail::SStatsState state;
};
constinit UStatsStorage g_storage;

// Tags past the table (never registered) are counted under "Other", the same way for allocation and free.
std::size_t Slot(std::uint16_t tag)
{
    return tag < MaxTags ? tag : OtherTag;
}

// Each new thread starts counting under the global tag.
thread_local std::uint16_t t_currentTag = GlobalTag;

// The hooks are atomic because any thread's allocation reads them; the release stores pair with
// the acquire loads below.
constinit std::atomic<AllocHook> g_allocHook{nullptr};
constinit std::atomic<FreeHook> g_freeHook{nullptr};

} // namespace

Detail::SStatsState& Detail::Stats()
{
    return g_storage.state;
}

void RecordAllocation(std::uint16_t tag, std::uint64_t size)
{
    Detail::SStatsState& state = g_storage.state;
    const std::lock_guard guard(state.lock);
    STagStats& stats = state.stats[Slot(tag)];
    stats.allocated += size;
    ++stats.allocations;
    // Peak is updated after the addition: with 100 allocated, 40 freed and a peak of 50, a 30-byte
    // block makes 90 in use and the peak 90.
    const std::uint64_t inUse = stats.allocated - stats.freed;
    if (inUse > stats.peak)
        stats.peak = inUse;
}

void RecordFree(std::uint16_t tag, std::uint64_t size)
{
    Detail::SStatsState& state = g_storage.state;
    const std::lock_guard guard(state.lock);
    STagStats& stats = state.stats[Slot(tag)];
    stats.freed += size;
    ++stats.frees;
}

std::uint16_t GetCurrentTag()
{
    return t_currentTag;
}

void SetCurrentTag(std::uint16_t tag)
{
    t_currentTag = tag;
}

void SetHooks(AllocHook onAllocate, FreeHook onFree)
{
    g_allocHook.store(onAllocate, std::memory_order_release);
    g_freeHook.store(onFree, std::memory_order_release);
}

void CallAllocHook(void* block, std::size_t size)
{
    const AllocHook hook = g_allocHook.load(std::memory_order_acquire);
    // Hooks never see a null block.
    if (hook != nullptr && block != nullptr)
        hook(block, size);
}

void CallFreeHook(const void* block)
{
    const FreeHook hook = g_freeHook.load(std::memory_order_acquire);
    if (hook != nullptr && block != nullptr)
        hook(block);
}

} // namespace Prx::Memory

namespace
{

using namespace Prx::Memory;

// Alignment 0 means a plain block: header then user part, 16 bytes in.
std::size_t PadFor(std::size_t alignment)
{
    // For alignment 8 the pad is (8+15)&~7 = 16; for 32 it is 32; for 64 it is 64. The block start
    // plus a pad that is a multiple of the alignment keeps the user part aligned.
    return alignment == 0 ? BlockHeaderSize : AlignedPad(alignment);
}

void* Refuse(bool nothrow)
{
    if (nothrow)
        return nullptr;
    throw std::bad_alloc();
}

void* AllocateBlock(std::size_t size, std::size_t alignment, bool nothrow)
{
    const std::size_t pad = PadFor(alignment);
    // Checks that adding the pad cannot wrap around size_t.
    if (size > std::numeric_limits<std::size_t>::max() - pad)
        return Refuse(nothrow);
    const std::size_t total = size + pad;

    void* block = nullptr;
    for (;;)
    {
        block = alignment == 0 ? Backend::Allocate(total) : Backend::AllocateAligned(total, alignment);
        if (block != nullptr)
            break;
        // Follows the standard new-handler loop: with no handler the allocation fails, and
        // otherwise the handler runs and the allocation is tried again.
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            return Refuse(nothrow);
        if (!nothrow)
        {
            handler();
            continue;
        }
        // The nothrow forms turn a bad_alloc thrown by the handler into a null result.
        try
        {
            handler();
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
    }

    const std::uint16_t tag = GetCurrentTag();
    // The header holds the tag current at allocation and the requested size, not the padded total.
    std::construct_at(static_cast<SBlockHeader*>(block), SBlockHeader{tag, size});
    RecordAllocation(tag, size);
    void* const user = static_cast<std::byte*>(block) + pad;
    // The hook receives the user pointer and the requested size.
    CallAllocHook(user, size);
    return user;
}

// The size of a sized delete is not trusted: the header's size is what was counted.
void FreeBlock(void* user, std::size_t alignment) noexcept
{
    if (user == nullptr)
        return;
    // The hook runs while the block is still allocated.
    CallFreeHook(user);
    // The pad is recomputed from the alignment given to delete, so it must match the alignment the
    // block was allocated with, or the header is read from the wrong place.
    void* const block = static_cast<std::byte*>(user) - PadFor(alignment);
    SBlockHeader header;
    std::memcpy(&header, block, sizeof(header));
    // The free is counted under the tag in the header, not the current one, so a block freed
    // inside another scoped tag still balances the tag that allocated it.
    RecordFree(header.tag, header.size);
    Backend::Free(block);
}

std::size_t AlignmentOf(std::align_val_t alignment)
{
    return static_cast<std::size_t>(alignment);
}

} // namespace

void* operator new(std::size_t size)
{
    return AllocateBlock(size, 0, false);
}

void* operator new[](std::size_t size)
{
    return AllocateBlock(size, 0, false);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateBlock(size, 0, true);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateBlock(size, 0, true);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    return AllocateBlock(size, AlignmentOf(alignment), false);
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return AllocateBlock(size, AlignmentOf(alignment), false);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateBlock(size, AlignmentOf(alignment), true);
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateBlock(size, AlignmentOf(alignment), true);
}

void operator delete(void* block) noexcept
{
    FreeBlock(block, 0);
}

void operator delete[](void* block) noexcept
{
    FreeBlock(block, 0);
}

void operator delete(void* block, std::size_t) noexcept
{
    FreeBlock(block, 0);
}

void operator delete[](void* block, std::size_t) noexcept
{
    FreeBlock(block, 0);
}

// The nothrow deletes are what the runtime calls when a constructor throws after a nothrow new.
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    FreeBlock(block, 0);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    FreeBlock(block, 0);
}

void operator delete(void* block, std::align_val_t alignment) noexcept
{
    FreeBlock(block, AlignmentOf(alignment));
}

void operator delete[](void* block, std::align_val_t alignment) noexcept
{
    FreeBlock(block, AlignmentOf(alignment));
}

void operator delete(void* block, std::size_t, std::align_val_t alignment) noexcept
{
    FreeBlock(block, AlignmentOf(alignment));
}

void operator delete[](void* block, std::size_t, std::align_val_t alignment) noexcept
{
    FreeBlock(block, AlignmentOf(alignment));
}

void operator delete(void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    FreeBlock(block, AlignmentOf(alignment));
}

void operator delete[](void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    FreeBlock(block, AlignmentOf(alignment));
}
