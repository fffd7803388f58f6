// The C allocator's entry points, wrapped around glibc's own, so that every
// allocation of the program counts: operator new, JUCE's HeapBlock and the
// C library's strdup all end here.

#include "HeapCounter.h"

#include <atomic>
#include <cerrno>
#include <malloc.h>
#include <stdlib.h>

extern "C"
{
    void* __libc_malloc (size_t size);
    void* __libc_calloc (size_t count, size_t size);
    void* __libc_realloc (void* block, size_t size);
    void* __libc_memalign (size_t alignment, size_t size);
    void __libc_free (void* block);
}

namespace
{
std::atomic<std::size_t> inUse { 0 };
std::atomic<std::size_t> peak { 0 };

void* added (void* block) noexcept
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
    return block;
}

void removed (void* block) noexcept
{
    if (block != nullptr)
        inUse.fetch_sub (malloc_usable_size (block), std::memory_order_relaxed);
}
} // namespace

extern "C"
{
    void* malloc (size_t size) noexcept { return added (__libc_malloc (size)); }

    void* calloc (size_t count, size_t size) noexcept { return added (__libc_calloc (count, size)); }

    void* realloc (void* block, size_t size) noexcept
    {
        const auto before = block != nullptr ? malloc_usable_size (block) : 0;
        auto* moved = __libc_realloc (block, size);
        if (moved != nullptr || size == 0)
        {
            inUse.fetch_sub (before, std::memory_order_relaxed);
            added (moved);
        }
        return moved;
    }

    void* memalign (size_t alignment, size_t size) noexcept { return added (__libc_memalign (alignment, size)); }

    void* aligned_alloc (size_t alignment, size_t size) noexcept { return added (__libc_memalign (alignment, size)); }

    int posix_memalign (void** result, size_t alignment, size_t size) noexcept
    {
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        auto* block = added (__libc_memalign (alignment, size));
        if (block == nullptr)
            return ENOMEM;
        *result = block;
        return 0;
    }

    void free (void* block) noexcept
    {
        removed (block);
        __libc_free (block);
    }
}

namespace vexobench
{
std::size_t heapInUse() noexcept { return inUse.load (std::memory_order_relaxed); }
std::size_t heapPeak() noexcept { return peak.load (std::memory_order_relaxed); }
void resetHeapPeak() noexcept { peak.store (inUse.load (std::memory_order_relaxed), std::memory_order_relaxed); }
} // namespace vexobench
