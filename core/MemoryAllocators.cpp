/*
 * Implements the bump allocator and defines the global frame allocator, whose 16 MiB buffer is
 * taken from malloc during static initialisation.
 */
#include "core/MemoryAllocators.h"

#include "core/Memory.h"

#include <cstdlib>

namespace Prx::Memory
{

CLinearAllocator FrameAllocator(FrameAllocatorCapacity);

CLinearAllocator::CLinearAllocator(std::uint64_t capacity) : m_capacity(capacity)
{
    // From the C library, not the tagged global allocation: its use is counted under "Other" as it is handed
    // out.
    if (capacity != 0)
        m_buffer = static_cast<std::byte*>(std::malloc(capacity));
}

CLinearAllocator::~CLinearAllocator()
{
    std::free(m_buffer);
}

void* CLinearAllocator::Allocate(std::size_t size, std::size_t alignment)
{
    if (size == 0 || m_buffer == nullptr || alignment == 0 || (alignment & (alignment - 1)) != 0)
        return nullptr;
    const auto base = reinterpret_cast<std::uintptr_t>(m_buffer);
    // Rounds up to the alignment: with base 0x1000, offset 5 and alignment 8, start is 0x1008,
    // startOffset is 8, and a size of 16 leaves the offset at 24.
    const std::uintptr_t start = (base + m_offset + (alignment - 1)) & ~std::uintptr_t{alignment - 1};
    const std::uint64_t startOffset = start - base;
    // The size is compared against the remaining room by subtraction, so a huge size cannot wrap
    // past the capacity.
    if (startOffset > m_capacity || size > m_capacity - startOffset)
        return nullptr;
    m_offset = startOffset + size;
    m_totalAllocated.fetch_add(size, std::memory_order_relaxed);
    m_currentUsage.fetch_add(size, std::memory_order_relaxed);
    m_allocationCount.fetch_add(1, std::memory_order_relaxed);
    RecordAllocation(OtherTag, size);
    return m_buffer + startOffset;
}

void CLinearAllocator::Deallocate(void*)
{
}

void CLinearAllocator::Reset()
{
    const std::uint64_t usage = m_currentUsage.load(std::memory_order_relaxed);
    // Everything handed out since the last reset is returned to the Other tag in one record.
    if (usage != 0)
        RecordFree(OtherTag, usage);
    m_offset = 0;
    m_currentUsage.store(0, std::memory_order_relaxed);
}

} // namespace Prx::Memory
