// Set-up shared by every fuzz target: the library's log is swallowed (a fuzz
// run logs thousands of refusals), except that a message saying an entry point
// caught an OpenCV error aborts. Such a message means a bad argument reached
// OpenCV unchecked, which an entry point must never let happen.
// ZORVSE_FUZZ_LOG=1 in the environment prints every message to stderr too.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ZORVSELog.h"

namespace {

bool g_printLog = false;

void fuzzLogSink(int prio, const char* tag, const char* message, void*) {
    if (g_printLog) std::fprintf(stderr, "%d/%s: %s\n", prio, tag, message);
    if (std::strstr(message, ": OpenCV error:") != nullptr ||
        std::strstr(message, ": unexpected failure") != nullptr) {
        std::fprintf(stderr, "unchecked failure reached the log: %s/%s\n", tag, message);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* log = std::getenv("ZORVSE_FUZZ_LOG");
    g_printLog = log != nullptr && std::strcmp(log, "1") == 0;
    ZORV_SetLogSink(fuzzLogSink, nullptr);
    return 0;
}
