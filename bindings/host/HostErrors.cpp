/*
 * Keeps one last-error text per thread, set by fail and emptied by succeed.
 */
#include "HostErrors.h"

#include <utility>

namespace zorvse_host {

namespace {
thread_local std::string t_lastError;
}

int fail(int status, std::string message) {
    t_lastError = std::move(message);
    return status;
}

int notLoaded(const char* call) {
    return fail(ZORVSE_HOST_BAD_STATE, std::string(call) + ": no picture is loaded");
}

int succeed() {
    t_lastError.clear();
    return ZORVSE_HOST_OK;
}

}  // namespace zorvse_host

// The pointer is good until this thread's next fail or succeed changes the string.
extern "C" const char* zorvseHostLastError(void) { return zorvse_host::t_lastError.c_str(); }
