// Counts heap allocations and frees in this test binary (global operator new/delete are replaced), so a
// test can prove that a stretch of real-time work touched the heap not at all.
#pragma once

namespace fv3test
{

// Number of operator new and operator delete calls (every form) since the program started.
long heapEvents();

} // namespace fv3test
