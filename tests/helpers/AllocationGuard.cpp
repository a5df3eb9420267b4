/*
 * Counts heap allocations per thread for `AllocationGuard`. Normally it replaces the malloc family
 * and the global `operator new`/`delete`: each replacement notes the allocation and forwards to
 * glibc's `__libc_` functions. Under AddressSanitizer or ThreadSanitizer, whose runtimes own those
 * functions, it registers a malloc hook instead. A `thread_local` flag enables counting only while
 * a guard lives on that thread. Each guard snapshots the running total and restores the previous
 * flag, so guards can nest. Frees are never counted.
 */
#include "helpers/AllocationGuard.h"

#include <cstdlib>
#include <new>

// Under a sanitizer the allocation functions belong to its runtime: count through its hooks
// instead of replacing them.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
 #define QUORVANE_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
 #if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
  #define QUORVANE_SANITIZED_ALLOCATOR 1
 #endif
#endif

// The replacements forward to these entry points; calling `malloc` from the replacement `malloc`
// would recurse into itself.
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void __libc_free(void*);

namespace
{
    // `thread_local`, so allocations made on other threads never count toward a guard on this one.
    thread_local bool counting = false;
    thread_local std::size_t allocations = 0;

    inline void noteAllocation() noexcept
    {
        // The count rises before the allocation is attempted, so a failed allocation is still
        // counted.
        if (counting)
            ++allocations;
    }
} // namespace

#if QUORVANE_SANITIZED_ALLOCATOR
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*));
namespace
{
    void onMalloc(const volatile void*, std::size_t) { noteAllocation(); }
    void onFree(const volatile void*) {}
    // Runs during static initialisation, so the hook is installed before any test starts; the
    // constant exists only to force that call.
    [[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
} // namespace
#else
// `realloc` counts as one allocation, whether it grows, shrinks or gets a null pointer.
extern "C" void* malloc(std::size_t size)
{
    noteAllocation();
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t n, std::size_t size)
{
    noteAllocation();
    return __libc_calloc(n, size);
}

extern "C" void* realloc(void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc(p, size);
}

// Only allocations are counted; releasing memory leaves the count unchanged.
extern "C" void free(void* p)
{
    __libc_free(p);
}

void* operator new(std::size_t size)
{
    noteAllocation();
    // A zero-size request becomes one byte, so each `new` returns its own non-null pointer.
    if (void* p = __libc_malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    // Forwards to scalar `new`, so an array allocation is counted exactly once.
    return operator new(size);
}

// Unlike the throwing form, a failed allocation here returns null instead of throwing
// `std::bad_alloc`.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc(size == 0 ? 1 : size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc(size == 0 ? 1 : size);
}

// Every delete form goes to `__libc_free`, matching the memory the replacement news obtained from
// `__libc_malloc` and `posix_memalign`.
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t) noexcept { __libc_free(p); }
#endif

namespace testing_support
{

// `wasActive` records whether an enclosing guard was already counting; `startCount` snapshots the
// thread's running total.
AllocationGuard::AllocationGuard() : startCount(allocations), wasActive(counting)
{
    counting = true;
}

AllocationGuard::~AllocationGuard()
{
    // Restores the earlier flag rather than clearing it, so an outer guard keeps counting after an
    // inner one ends.
    counting = wasActive;
}

std::size_t AllocationGuard::count() const
{
    // For example, a guard made when the total was 10 reports 3 once it reaches 13; allocations
    // counted by nested guards are included.
    return allocations - startCount;
}

} // namespace testing_support

#if ! QUORVANE_SANITIZED_ALLOCATOR
void* operator new(std::size_t size, std::align_val_t align)
{
    noteAllocation();
    void* p = nullptr;
    // `posix_memalign` returns an error code instead of null; any non-zero result is turned into
    // `std::bad_alloc`.
    if (posix_memalign(&p, static_cast<std::size_t>(align), size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    return p;
}

void* operator new[](std::size_t size, std::align_val_t align)
{
    return operator new(size, align);
}

void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
#endif
