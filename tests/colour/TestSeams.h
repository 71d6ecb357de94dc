// Failure injection for the colour tests. The test executable is linked with
// --wrap for ZORV_Malloc_Msg, so the library's calls come here first; without
// an injected failure they pass straight through.
#pragma once

#include <atomic>

namespace seams {

// While set, ZORV_Malloc_Msg returns null.
extern std::atomic<bool> failAllocations;

inline void reset() {
    failAllocations = false;
}

}  // namespace seams
