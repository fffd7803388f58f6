#pragma once

// Bytes of heap in use by the whole process, counted through the heap
// wrapper's hooks (HeapCounter.cpp), and the most in use since the last
// reset: what a piece of work needs at its peak, beyond what was in use
// before it. Counted as the allocator's usable size of each block, so
// the allocator's rounding counts, its own bookkeeping and free lists don't.

#include <cstddef>

namespace vexobench
{
std::size_t heapInUse() noexcept;
std::size_t heapPeak() noexcept;
void resetHeapPeak() noexcept;
} // namespace vexobench
