// The C allocator's entry points, wrapped around glibc's own, so that every
// allocation of the program reaches the hooks of HeapHooks.h: operator new in
// all its forms, JUCE's HeapBlock and the C library's strdup all end here.
// It goes into each executable that uses it, never into a library, so that it
// takes the place of the C library's functions for the whole program.

#include "HeapHooks.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VEXOTEST_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VEXOTEST_SANITIZER_ALLOCATOR 1
#endif

#ifdef VEXOTEST_SANITIZER_ALLOCATOR
// The sanitizer replaces malloc and every operator new with its own checked
// allocator; a malloc defined here would bypass its checks, and pointers
// from either allocator would end up in the other's free. Instead, its
// allocator calls a hook for every allocation and every release, whichever
// function asked (a realloc is both).
extern "C"
{
    int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                   void (*) (const volatile void*));
    std::size_t __sanitizer_get_allocated_size (const volatile void*);
}

namespace
{
void onSanitizerAllocation (const volatile void* block, std::size_t)
{
    vexotest::heapBlockAllocated (const_cast<void*> (block));
}

// Called before the block is released, while the allocator still knows its size.
void onSanitizerFree (const volatile void* block)
{
    if (block != nullptr)
        vexotest::heapBlockReleased (__sanitizer_get_allocated_size (block));
}

// Should this fail, the real-time test's AllocationCountSeesEveryForm fails
// for every form.
[[maybe_unused]] const bool hooksInstalled =
    __sanitizer_install_malloc_and_free_hooks (onSanitizerAllocation, onSanitizerFree) != 0;
} // namespace
#else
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
void* reported (void* block) noexcept
{
    vexotest::heapBlockAllocated (block);
    return block;
}
} // namespace

extern "C"
{
    void* malloc (size_t size) noexcept { return reported (__libc_malloc (size)); }

    void* calloc (size_t count, size_t size) noexcept { return reported (__libc_calloc (count, size)); }

    void* realloc (void* block, size_t size) noexcept
    {
        const auto before = block != nullptr ? malloc_usable_size (block) : 0;
        auto* moved = __libc_realloc (block, size);
        if (block != nullptr && (moved != nullptr || size == 0))
            vexotest::heapBlockReleased (before);
        return reported (moved);
    }

    void* memalign (size_t alignment, size_t size) noexcept { return reported (__libc_memalign (alignment, size)); }

    void* aligned_alloc (size_t alignment, size_t size) noexcept
    {
        return reported (__libc_memalign (alignment, size));
    }

    int posix_memalign (void** result, size_t alignment, size_t size) noexcept
    {
        const bool valid = alignment != 0 && alignment % sizeof (void*) == 0 && (alignment & (alignment - 1)) == 0;
        auto* block = reported (valid ? __libc_memalign (alignment, size) : nullptr);
        if (! valid)
            return EINVAL;
        if (block == nullptr)
            return ENOMEM;
        *result = block;
        return 0;
    }

    void free (void* block) noexcept
    {
        if (block != nullptr)
            vexotest::heapBlockReleased (malloc_usable_size (block));
        __libc_free (block);
    }
}
#endif
