// Statuses and the per-thread message of the last failed kit call.
#pragma once

#include <string>

#include "ZORVSEHost.h"

namespace zorvse_host {

// Records `message` as this thread's last error and returns `status`.
int fail(int status, std::string message);

// "CALL: no picture is loaded" as ZORVSE_HOST_BAD_STATE.
int notLoaded(const char* call);

// Clears this thread's last error; returns ZORVSE_HOST_OK.
int succeed();

// Runs `body` (returning a status), turning an allocation failure into
// ZORVSE_HOST_NO_MEMORY: no exception leaves the kit.
template <typename Body>
int guarded(const char* call, Body&& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return fail(ZORVSE_HOST_NO_MEMORY, std::string(call) + ": out of memory");
    } catch (const std::exception& e) {
        return fail(ZORVSE_HOST_BAD_ARGUMENT, std::string(call) + ": " + e.what());
    }
}

}  // namespace zorvse_host
