// The benchmark program's hooks of the heap wrapper (support/HeapHooks.h):
// every block the program allocates or releases moves the count of bytes in
// use and, at a new height, its peak.

#include "HeapCounter.h"

#include "support/HeapHooks.h"

#include <atomic>
#include <malloc.h>

namespace
{
std::atomic<std::size_t> inUse { 0 };
std::atomic<std::size_t> peak { 0 };
} // namespace

namespace vexotest
{
void heapBlockAllocated (void* block) noexcept
{
    if (block != nullptr)
    {
        const auto size = malloc_usable_size (block);
        const auto now = inUse.fetch_add (size, std::memory_order_relaxed) + size;
        auto highest = peak.load (std::memory_order_relaxed);
        while (now > highest && ! peak.compare_exchange_weak (highest, now, std::memory_order_relaxed))
        {
        }
    }
}

void heapBlockReleased (std::size_t usableSize) noexcept { inUse.fetch_sub (usableSize, std::memory_order_relaxed); }
} // namespace vexotest

namespace vexobench
{
std::size_t heapInUse() noexcept { return inUse.load (std::memory_order_relaxed); }
std::size_t heapPeak() noexcept { return peak.load (std::memory_order_relaxed); }
void resetHeapPeak() noexcept { peak.store (inUse.load (std::memory_order_relaxed), std::memory_order_relaxed); }
} // namespace vexobench
