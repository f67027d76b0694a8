#pragma once

#include "core/NoCopy.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Prx::Memory
{

// Never deleted through this interface, hence the protected, non-virtual destructor.
class IAllocator
{
public:
    virtual void* Allocate(std::size_t size, std::size_t alignment) = 0;
    virtual void Deallocate(void* block) = 0;
    virtual std::string_view GetName() const = 0;
    virtual std::uint64_t GetTotalAllocated() const = 0;
    virtual std::uint64_t GetCurrentUsage() const = 0;
    virtual std::uint64_t GetAllocationCount() const = 0;
    virtual std::uint64_t GetDeallocationCount() const = 0;

protected:
    IAllocator() = default;
    ~IAllocator() = default;
    IAllocator(const IAllocator&) = default;
    IAllocator& operator=(const IAllocator&) = default;
};

// Counters that other threads may read at any time.
class CTrackedAllocator : public IAllocator, private SNoCopyNoMove
{
public:
    std::uint64_t GetTotalAllocated() const override
    {
        return m_totalAllocated.load(std::memory_order_relaxed);
    }
    std::uint64_t GetCurrentUsage() const override { return m_currentUsage.load(std::memory_order_relaxed); }
    std::uint64_t GetAllocationCount() const override
    {
        return m_allocationCount.load(std::memory_order_relaxed);
    }
    std::uint64_t GetDeallocationCount() const override
    {
        return m_deallocationCount.load(std::memory_order_relaxed);
    }

protected:
    CTrackedAllocator() = default;
    ~CTrackedAllocator() = default;

    std::atomic<std::uint64_t> m_totalAllocated{0};
    std::atomic<std::uint64_t> m_currentUsage{0};
    std::atomic<std::uint64_t> m_allocationCount{0};
    std::atomic<std::uint64_t> m_deallocationCount{0};
};

// A bump allocator over one buffer from the C library; memory comes back only through Reset. Allocate and
// Reset are for one thread at a time.
class CLinearAllocator final : public CTrackedAllocator
{
public:
    explicit CLinearAllocator(std::uint64_t capacity);
    ~CLinearAllocator();

    // alignment must be a power of two; anything else gives null.
    void* Allocate(std::size_t size, std::size_t alignment) override;
    void Deallocate(void* block) override;
    std::string_view GetName() const override { return "LinearAllocator"; }
    void Reset();

    std::uint64_t GetCapacity() const { return m_capacity; }
    std::uint64_t GetOffset() const { return m_offset; }

private:
    std::byte* m_buffer = nullptr;
    std::uint64_t m_capacity = 0;
    std::uint64_t m_offset = 0;
};

inline constexpr std::uint64_t FrameAllocatorCapacity = 16 * 1024 * 1024;

// Reset once per frame by the core module.
extern CLinearAllocator FrameAllocator;

} // namespace Prx::Memory
