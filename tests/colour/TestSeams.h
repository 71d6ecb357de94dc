// Failure injection for the colour tests. The test executable is linked with
// --wrap for pthread_create and ZORV_Malloc_Msg, so the library's calls come
// here first; without injected failures they pass straight through.
#pragma once

#include <atomic>

namespace seams {

// Every pthread_create attempt made by the library since the last reset.
extern std::atomic<int> threadStartAttempts;
// Bit t set: attempts with (attempt index % 4) == t fail with EAGAIN. The
// k-means starts its threads in order 0..3 each pass, so bit t fails thread t.
extern std::atomic<unsigned> failingThreadMask;
// While set, ZORV_Malloc_Msg returns null.
extern std::atomic<bool> failAllocations;

inline void reset() {
    threadStartAttempts = 0;
    failingThreadMask = 0;
    failAllocations = false;
}

}  // namespace seams
