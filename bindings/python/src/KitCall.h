// One call into the host kit, made without the GIL: its status, the kit's
// message when it failed, and the time it took (for the overhead benchmark).
#ifndef ZORVSE_PY_KIT_CALL_H
#define ZORVSE_PY_KIT_CALL_H

#include <chrono>
#include <string>
#include <vector>

#include "ZORVSEHost.h"

namespace zorvse_py {

struct KitStatus {
    int status = ZORVSE_HOST_OK;
    std::string message;  // the kit's own sentence when status != OK
};

// Native time of each kit call made by the current binding call on this
// thread, in seconds, in call order. Reset at the start of each binding call
// that runs one.
void resetNativeSeconds();
void addNativeSeconds(double seconds);
const std::vector<double>& lastNativeSeconds();

// Runs one kit call returning a status; safe without the GIL. The kit's
// message is per thread, so it is read here, on the thread that made the call.
template <class F>
KitStatus kitCall(F&& call) {
    const auto start = std::chrono::steady_clock::now();
    KitStatus result;
    result.status = call();
    addNativeSeconds(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (result.status != ZORVSE_HOST_OK) result.message = zorvseHostLastError();
    return result;
}

}  // namespace zorvse_py

#endif
