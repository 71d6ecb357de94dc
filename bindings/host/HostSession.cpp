#include "HostSession.h"

#include "ZORVSE_Lib.h"

namespace zorvse_host {

namespace {

// Guards `g_running` and `g_cancelAsked` together with the library call that
// forwards a cancel, so a cancel is either seen by the gesture that runs or
// by none; it is held for a few instructions only, never during a cut.
std::mutex g_cancelLock;
bool g_running = false;
bool g_cancelAsked = false;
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

Running::Running() {
    std::lock_guard<std::mutex> guard(g_cancelLock);
    g_running = true;
    g_cancelAsked = false;
    g_busy.store(true);
}

Running::~Running() {
    bool clear = false;
    {
        std::lock_guard<std::mutex> guard(g_cancelLock);
        g_running = false;
        clear = g_cancelAsked;
        g_busy.store(false);
    }
    // A cancellation stays pending in the library until its engine is made
    // again (the history stays); without this every later cut would stop.
    if (clear) initSegmentationEngine(0);
}

bool Running::cancelled() const {
    std::lock_guard<std::mutex> guard(g_cancelLock);
    return g_cancelAsked;
}

}  // namespace zorvse_host

extern "C" void zorvseHostCancel(void) {
    std::lock_guard<std::mutex> guard(zorvse_host::g_cancelLock);
    if (!zorvse_host::g_running || zorvse_host::g_cancelAsked) return;
    zorvse_host::g_cancelAsked = true;
    cancelSegmentation();
}

extern "C" int zorvseHostBusy(void) { return zorvse_host::g_busy.load() ? 1 : 0; }
