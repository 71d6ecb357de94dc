/*
 * Wraps the C allocator so that a failed request or a free of null leaves a log line naming the
 * call site, while the caller still has to check the returned pointer.
 */
#include "ZORVSEMemory.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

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

extern "C" void ZORV_AdviseHugePages(void* data, unsigned long bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    // Rounds the start up and the end down, so neighbours sharing the edge pages get no advice: 6
    // MB at address 3 MB spans 3 to 9 and advises 4 to 8.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHugePage - 1);
    // A block holding no whole huge page ends at or before begin, and the unsigned length would
    // wrap without this test.
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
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
