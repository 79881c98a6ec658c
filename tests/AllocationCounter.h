// Counts heap allocations made on the calling thread, so tests can prove audio code never allocates.
#pragma once

// While a ScopedAllocationCounter is alive, every operator new / new[] and (on glibc) every
// malloc, calloc, realloc and aligned allocation made by the same thread is counted; other
// threads, and this thread outside the scope, are unaffected. JUCE's own containers allocate
// with malloc, which is why that family is counted too. Sanitizer builds own the allocator, so
// there the counter is unsupported and tests should skip (GTEST_SKIP) when isSupported() is false.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter() noexcept;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    // Allocations on this thread since the counter was created.
    long long getCount() const noexcept;

    static bool isSupported() noexcept;

private:
    // Unread in sanitizer builds, where counting is unsupported.
    [[maybe_unused]] bool wasCounting;
    [[maybe_unused]] long long countAtStart;
};

// While alive, every throwing operator new on the calling thread throws std::bad_alloc, as when
// memory runs out. Only works where ScopedAllocationCounter::isSupported().
class ScopedAllocationFailure
{
public:
    ScopedAllocationFailure() noexcept;
    ~ScopedAllocationFailure() noexcept;

    ScopedAllocationFailure (const ScopedAllocationFailure&) = delete;
    ScopedAllocationFailure& operator= (const ScopedAllocationFailure&) = delete;

private:
    [[maybe_unused]] bool wasFailing; // unread in sanitizer builds
};
