#pragma once

// The general allocator behind the global operator new family. Sanitizer builds use the C library so the
// sanitizer sees every block.

#include <cstddef>
#include <cstdlib>

#ifndef PRX_MEMORY_SYSTEM_BACKEND
#include <mimalloc.h>
#endif

namespace Prx::Memory::Backend
{

#ifdef PRX_MEMORY_SYSTEM_BACKEND

inline constexpr const char* Name = "C library";

inline void* Allocate(std::size_t size)
{
    return std::malloc(size);
}
inline void* AllocateAligned(std::size_t size, std::size_t alignment)
{
    // aligned_alloc wants the size to be a multiple of the alignment.
    const std::size_t rounded = (size + alignment - 1) & ~(alignment - 1);
    return rounded < size ? nullptr : std::aligned_alloc(alignment, rounded);
}
inline void Free(void* block)
{
    std::free(block);
}
inline bool InitializeProcess()
{
    return true;
}
inline void InitializeThread()
{
}
inline void FinalizeThread()
{
}

#else

inline constexpr const char* Name = "mimalloc";

inline void* Allocate(std::size_t size)
{
    return mi_malloc(size);
}
inline void* AllocateAligned(std::size_t size, std::size_t alignment)
{
    return mi_malloc_aligned(size, alignment);
}
inline void Free(void* block)
{
    mi_free(block);
}
inline bool InitializeProcess()
{
    mi_process_init();
    // mimalloc reports no failure of its own set-up; a first block shows whether it can hand out memory.
    void* probe = mi_malloc(1);
    mi_free(probe);
    return probe != nullptr;
}
inline void InitializeThread()
{
    mi_thread_init();
}
inline void FinalizeThread()
{
    mi_thread_done();
}

#endif

} // namespace Prx::Memory::Backend
