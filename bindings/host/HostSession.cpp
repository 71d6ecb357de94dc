#include "HostSession.h"

#include "ZORVSE_Lib.h"

namespace zorvse_host {

namespace {

// The gesture's phases, as zorvseHostCancel sees them.
enum class Phase { Idle, Preparing, InLibrary, Finishing };

// Guards the phase and `g_cancelled` together with the library call that
// forwards a cancel, so that a cancel is either honoured by the gesture that
// runs or reported as finding none; held for a few instructions only,
// never during a cut.
std::mutex g_cancelLock;
Phase g_phase = Phase::Idle;
bool g_cancellable = false;
bool g_cancelled = false;
std::atomic<bool> g_busy{false};

}  // namespace

std::mutex& sessionLock() {
    static std::mutex lock;
    return lock;
}

Session& session() {
    static Session s;
    return s;
}

Running::Running(bool cancellable) {
    std::lock_guard<std::mutex> guard(g_cancelLock);
    g_phase = Phase::Preparing;
    g_cancellable = cancellable;
    g_cancelled = false;
    g_busy.store(true);
}

Running::~Running() {
    std::lock_guard<std::mutex> guard(g_cancelLock);
    g_phase = Phase::Idle;
    g_busy.store(false);
}

bool Running::enterLibrary() {
    std::lock_guard<std::mutex> guard(g_cancelLock);
    if (g_cancelled) return false;
    g_phase = Phase::InLibrary;
    return true;
}

void Running::leaveLibrary() {
    std::lock_guard<std::mutex> guard(g_cancelLock);
    g_phase = Phase::Finishing;
}

bool Running::cancelled() const {
    std::lock_guard<std::mutex> guard(g_cancelLock);
    return g_cancelled;
}

}  // namespace zorvse_host

extern "C" int zorvseHostCancel(void) {
    using namespace zorvse_host;
    std::lock_guard<std::mutex> guard(g_cancelLock);
    if (!g_cancellable || g_phase == Phase::Idle || g_phase == Phase::Finishing) return 0;
    if (g_cancelled) return 1;
    if (g_phase == Phase::Preparing)
        g_cancelled = true;
    else
        g_cancelled = cancelGesture() == 1;
    return g_cancelled ? 1 : 0;
}

extern "C" int zorvseHostBusy(void) { return zorvse_host::g_busy.load() ? 1 : 0; }
