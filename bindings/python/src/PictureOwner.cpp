/*
 * Keeps the process's one picture with a single user by two plain variables, a session pointer and
 * a count of cut_box calls, each checked before the other may change. They have no lock, since the
 * GIL guards them; the mutex in queue() only lines up the cut_box work itself.
 */
#include "PictureOwner.h"

#include "Errors.h"

namespace zorvse_py {

namespace {
Session* g_session = nullptr;  // the open session holding the picture
int g_oneShots = 0;            // cut_box calls running or waiting
}  // namespace

void claimPicture(Session* session) {
    if (g_session != nullptr)
        raiseStateError("Session: another Session is open and holds the process's one picture; close it first");
    if (g_oneShots > 0)
        raiseStateError("Session: a cut_box call is running on another thread and holds the process's one picture");
    g_session = session;
}

void releasePicture(Session* session) {
    // A session that is not the holder changes nothing here.
    if (g_session == session) g_session = nullptr;
}

OneShotGuard::OneShotGuard(const char* call) {
    if (g_session != nullptr)
        raiseStateError(std::string(call) +
                        ": a Session is open and holds the process's one picture; use its box_cut, or close it first");
    // Counted before runAlone drops the GIL, so a session opened while this call still waits is
    // refused.
    ++g_oneShots;
}

OneShotGuard::~OneShotGuard() { --g_oneShots; }

std::mutex& OneShotGuard::queue() {
    static std::mutex m;
    return m;
}

}  // namespace zorvse_py
