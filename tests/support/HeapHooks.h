#pragma once

// One wrapper of the C allocator (HeapHooks.cpp) for the programs that watch
// the heap: the benchmarks measure the most a piece of work has in use, the
// real-time test counts what the audio thread allocates. A program that
// links the wrapper defines both hooks. They run inside the allocator, on the
// thread that called it, so they must neither allocate nor lock.

#include <cstddef>

namespace vexotest
{
// After every call that hands out a block (malloc, calloc, realloc,
// memalign, aligned_alloc, posix_memalign), whether or not it succeeded:
// the block, or null.
void heapBlockAllocated (void* block) noexcept;

// For every block given back, by free or by a realloc that moved or freed
// it: the block's usable size as the allocator counts it.
void heapBlockReleased (std::size_t usableSize) noexcept;
} // namespace vexotest
