// The allocation counter itself: a counter that misses allocations would let real-time tests pass falsely.
#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// A volatile sink keeps the compiler from eliding an allocation and its release.
void* volatile sink = nullptr;
} // namespace

TEST (AllocationCounter, CountsNewAndTheMallocFamilyOnThisThread)
{
    if (!ScopedAllocationCounter::isSupported())
        GTEST_SKIP() << "sanitizer build: allocations are not counted";

    ScopedAllocationCounter counter;
    // Creating the counter allocates nothing, so the count starts at 0.
    EXPECT_EQ (counter.getCount(), 0);

    sink = new int (1);
    delete static_cast<int*> (sink);
    EXPECT_EQ (counter.getCount(), 1);

    sink = new float[16];
    delete[] static_cast<float*> (sink);
    sink = std::malloc (32);
    sink = std::realloc (sink, 64);
    std::free (sink);
    sink = std::calloc (4, 8);
    std::free (sink);
    // The tally so far is the int (1), the float array (2), malloc (3), realloc (4) and calloc
    // (5); frees and deletes are never counted.
    EXPECT_EQ (counter.getCount(), 5);

    std::vector<float> grows;
    grows.resize (1000);
    // Growing an empty vector to 1000 floats takes one operator new, which makes 6.
    EXPECT_EQ (counter.getCount(), 6);
}

TEST (AllocationCounter, IgnoresOtherThreadsAndTimeOutsideTheScope)
{
    if (!ScopedAllocationCounter::isSupported())
        GTEST_SKIP() << "sanitizer build: allocations are not counted";

    std::atomic<int> phase { 0 };
    // The thread is created before the counter because starting it may allocate on this thread.
    std::thread other (
        [&phase]
        {
            while (phase.load() != 1)
                std::this_thread::yield();
            sink = std::malloc (16);
            std::free (sink);
            phase.store (2);
        });

    {
        ScopedAllocationCounter counter;
        // The other thread allocates only after phase 1, while the counter is alive here;
        // meanwhile this thread only spins on atomics.
        phase.store (1);
        while (phase.load() != 2)
            std::this_thread::yield();
        EXPECT_EQ (counter.getCount(), 0);
    }
    other.join();

    sink = std::malloc (16); // after the scope
    std::free (sink);

    ScopedAllocationCounter later;
    // The malloc above ran with counting off, so the per-thread total did not move.
    EXPECT_EQ (later.getCount(), 0);
}
