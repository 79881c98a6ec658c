// Replacement allocation functions for the whole test binary, counting per thread while asked to.
#include "AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
// Clang reports sanitizers through __has_feature, while GCC defines __SANITIZE_THREAD__ or
// __SANITIZE_ADDRESS__ instead; either one sets the flag.
#define SORVANE_SANITIZED_BUILD 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define SORVANE_SANITIZED_BUILD 1
#endif

#if !defined(SORVANE_SANITIZED_BUILD)

#if defined(__GLIBC__)
// glibc's own entry points, so the malloc family below can be replaced and still forward.
#define SORVANE_COUNTS_MALLOC 1
// glibc's internal allocators are declared by hand, so the replaced malloc family and operator new
// reach the real allocator without calling back into the counting wrappers.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
}
#endif

namespace
{
// Trivial thread-locals of the executable itself: reading them never allocates.
thread_local bool countingOnThisThread = false;
// This only grows while counting is on and is never reset; counters measure it as a difference
// from their starting snapshot.
thread_local long long allocationsOnThisThread = 0;
thread_local bool failingOnThisThread = false;

inline void noteAllocation() noexcept
{
    if (countingOnThisThread)
        ++allocationsOnThisThread;
}

void* rawAllocate (std::size_t size) noexcept
{
#if defined(SORVANE_COUNTS_MALLOC)
    // A zero-byte request becomes one byte, so operator new still gets a non-null block rather
    // than a null that countedNew would turn into bad_alloc. Calling __libc_malloc directly keeps
    // a single new from also counting as a malloc.
    return __libc_malloc (size == 0 ? 1 : size);
#else
    return std::malloc (size == 0 ? 1 : size);
#endif
}

void* rawAllocateAligned (std::size_t size, std::size_t alignment) noexcept
{
#if defined(SORVANE_COUNTS_MALLOC)
    return __libc_memalign (alignment, size == 0 ? 1 : size);
#else
    // aligned_alloc wants a size that is a multiple of the alignment, so 10 bytes at alignment 64
    // become (10 + 63) / 64 * 64 = 64.
    const auto rounded = ((size == 0 ? 1 : size) + alignment - 1) / alignment * alignment;
    return std::aligned_alloc (alignment, rounded);
#endif
}

void* countedNew (std::size_t size)
{
    // The allocation is counted before the failure check, so a forced bad_alloc still adds one to
    // the count.
    noteAllocation();
    if (failingOnThisThread)
        throw std::bad_alloc();
    if (auto* p = rawAllocate (size))
        return p;
    throw std::bad_alloc();
}

void* countedNewAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    if (failingOnThisThread)
        throw std::bad_alloc();
    if (auto* p = rawAllocateAligned (size, static_cast<std::size_t> (alignment)))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return countedNew (size); }
void* operator new[] (std::size_t size) { return countedNew (size); }
// The nothrow forms count the request but ignore ScopedAllocationFailure; they return null only
// when the allocator itself fails.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return rawAllocate (size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return rawAllocate (size);
}
void* operator new (std::size_t size, std::align_val_t alignment)
{
    return countedNewAligned (size, alignment);
}
void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return countedNewAligned (size, alignment);
}
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return rawAllocateAligned (size, static_cast<std::size_t> (alignment));
}
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return rawAllocateAligned (size, static_cast<std::size_t> (alignment));
}

// Blocks from both allocation paths, including memalign and aligned_alloc, are released with free.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }

#if defined(SORVANE_COUNTS_MALLOC)
// free() stays glibc's: everything below hands out glibc's own blocks.
extern "C"
{
    // Unlike rawAllocate, this passes a size of 0 through unchanged and leaves the result to
    // glibc.
    void* malloc (std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size) noexcept
    {
        // realloc counts as one allocation even when it only shrinks or resizes in place.
        noteAllocation();
        return __libc_realloc (p, size);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        // The request is counted even when rejected. The alignment must be a power of two and a
        // multiple of the pointer size; on a 64-bit target, 24 fails the power-of-two test and 4
        // fails the pointer-size test.
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return 22; // EINVAL
        auto* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return 12; // ENOMEM
        *result = p;
        // *result is written only on success.
        return 0;
    }
}
#endif

ScopedAllocationCounter::ScopedAllocationCounter() noexcept
    : wasCounting (countingOnThisThread), countAtStart (allocationsOnThisThread)
{
    countingOnThisThread = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter() noexcept { countingOnThisThread = wasCounting; }

long long ScopedAllocationCounter::getCount() const noexcept
{
    // This includes allocations counted by any nested counter, since all counters on a thread
    // share one total.
    return allocationsOnThisThread - countAtStart;
}

bool ScopedAllocationCounter::isSupported() noexcept { return true; }

// The previous flag is saved so that nested failure scopes restore correctly.
ScopedAllocationFailure::ScopedAllocationFailure() noexcept : wasFailing (failingOnThisThread)
{
    failingOnThisThread = true;
}

ScopedAllocationFailure::~ScopedAllocationFailure() noexcept { failingOnThisThread = wasFailing; }

#else // sanitized build: the sanitizer runtime owns every allocation function

// In sanitized builds nothing is replaced. Counts stay 0 and failure scopes have no effect, so
// tests must check isSupported first.
ScopedAllocationCounter::ScopedAllocationCounter() noexcept : wasCounting (false), countAtStart (0) {}
ScopedAllocationCounter::~ScopedAllocationCounter() noexcept = default;
long long ScopedAllocationCounter::getCount() const noexcept { return 0; }
bool ScopedAllocationCounter::isSupported() noexcept { return false; }

ScopedAllocationFailure::ScopedAllocationFailure() noexcept : wasFailing (false) {}
ScopedAllocationFailure::~ScopedAllocationFailure() noexcept = default;

#endif
