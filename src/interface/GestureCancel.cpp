#include "GestureCancel.h"

#include <mutex>

#include "ZORVSEMarker.h"
#include "ZORVSE_Lib.h"

namespace {

enum class Phase { None, InProgress, Cancelled, Committed };

// Guards the phase together with the flag's raise and its taking back, so
// that a cancel either reaches the gesture before its commit or finds none;
// held for a few instructions, never during the work.
std::mutex g_lock;
Phase g_phase = Phase::None;
bool g_raisedFlag = false;  // this gesture's cancel raised the flag
bool g_oneCall = false;     // a one-call box cut runs

void raiseFlagLocked() {
    if (!ZORVSEMarker::m_exitApp.exchange(true)) g_raisedFlag = true;
}

void endLocked() {
    if (g_raisedFlag) ZORVSEMarker::m_exitApp.store(false);
    g_raisedFlag = false;
    g_phase = Phase::None;
}

}  // namespace

void armGesture() {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_oneCall) return;
    endLocked();
    g_phase = Phase::InProgress;
}

int cancelArmedGesture() {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_phase == Phase::Cancelled) return 1;
    if (g_phase != Phase::InProgress) return 0;
    g_phase = Phase::Cancelled;
    raiseFlagLocked();
    return 1;
}

bool gestureCancelled() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_phase == Phase::Cancelled;
}

bool commitGesture(bool flagStops) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_phase == Phase::Cancelled) return false;
    if (flagStops && ZORVSEMarker::m_exitApp.load()) return false;
    g_phase = Phase::Committed;
    return true;
}

void reraiseGestureCancel() {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_phase == Phase::Cancelled) raiseFlagLocked();
}

void endGesture() {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_oneCall) endLocked();
}

OneCallGesture::OneCallGesture() {
    std::lock_guard<std::mutex> hold(g_lock);
    endLocked();
    g_phase = Phase::InProgress;
    g_oneCall = true;
}

OneCallGesture::~OneCallGesture() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_oneCall = false;
    endLocked();
}

extern "C" int cancelGesture(void) {
    return cancelArmedGesture();
}
