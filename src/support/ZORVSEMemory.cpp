#include "ZORVSEMemory.h"

#include <cstdlib>

#include "ZORVSELog.h"

namespace {

void logFailure(unsigned long long bytes, const char* function, int line) {
    ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_MEM,
                  "Failed to allocate %d bytes in function : %s, Line : %d !",
                  static_cast<int>(bytes), function ? function : "", line);
}

}  // namespace

extern "C" void* ZORV_Malloc_Msg(unsigned size, const char* function, int line) {
    void* block = std::malloc(size);
    if (block == nullptr) logFailure(size, function, line);
    return block;
}

extern "C" void* ZORV_Calloc_Msg(unsigned count, unsigned size, const char* function, int line) {
    void* block = std::calloc(count, size);
    if (block == nullptr) logFailure(static_cast<unsigned long long>(count) * size, function, line);
    return block;
}

extern "C" void ZORV_Free_Msg(void* block, const char* function, int line) {
    if (block == nullptr) {
        ZORV_LogPrint(ZORV_LOG_WARN, ZORV_TAG_MEM,
                      "Trying to free invalid pointer : %x in function : %s, Line : %d !", 0u,
                      function ? function : "", line);
        return;
    }
    std::free(block);
}
