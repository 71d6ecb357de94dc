/*
 * Turns Ctrl+C into a call of the cancel function. Both signals are blocked and a watcher thread
 * collects them with sigwait, so the function runs as ordinary thread code, not inside a signal
 * handler.
 */
#include "Interrupt.h"

#include <signal.h>

namespace {

// Wakes the watcher when the command ends without a Ctrl+C.
constexpr int kQuit = SIGUSR1;

sigset_t watched() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, kQuit);
    return set;
}

}  // namespace

CtrlCCancels::CtrlCCancels(int (*cancel)()) : cancel_(cancel) {
    const sigset_t set = watched();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    running_ = pthread_create(&watcher_, nullptr, &CtrlCCancels::watch, this) == 0;
}

CtrlCCancels::~CtrlCCancels() {
    if (running_) {
        // Blocked in the watcher, the signal stays pending until a sigwait takes it, whichever of
        // the two waits comes next.
        pthread_kill(watcher_, kQuit);
        pthread_join(watcher_, nullptr);
    }
    const sigset_t set = watched();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void* CtrlCCancels::watch(void* self) {
    auto* me = static_cast<CtrlCCancels*>(self);
    const sigset_t set = watched();
    int got = 0;
    if (sigwait(&set, &got) != 0 || got != SIGINT) return nullptr;
    // Set before cancelling, so that code seeing the cancelled gesture already finds pressed()
    // true.
    me->pressed_.store(true);
    me->cancel_();
    // The next Ctrl+C takes its usual course: this thread alone lets it in.
    signal(SIGINT, SIG_DFL);
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, kQuit);
    sigwait(&quit, &got);
    return nullptr;
}
