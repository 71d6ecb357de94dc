#include "TestSeams.h"

std::atomic<bool> seams::failAllocations{false};

extern "C" {

void* __real_ZORV_Malloc_Msg(unsigned size, const char* function, int line);

void* __wrap_ZORV_Malloc_Msg(unsigned size, const char* function, int line) {
    if (seams::failAllocations) return nullptr;
    return __real_ZORV_Malloc_Msg(size, function, line);
}

}  // extern "C"
