// Ctrl+C while a command cuts: the first one cancels the gesture running
// (the command then says "cancelled" and stops at its next step, writing
// nothing more); a second one ends the program at once, as Ctrl+C does
// everywhere else.
#pragma once

#include <pthread.h>

#include <atomic>

class CtrlCCancels {
  public:
    // Made before the library starts any thread, which inherit the blocked
    // signal, so that the watcher alone takes it. `cancel` is called on the
    // watcher's thread.
    explicit CtrlCCancels(int (*cancel)());
    ~CtrlCCancels();
    CtrlCCancels(const CtrlCCancels&) = delete;
    CtrlCCancels& operator=(const CtrlCCancels&) = delete;

    // True once Ctrl+C was pressed.
    bool pressed() const { return pressed_.load(); }

  private:
    static void* watch(void* self);
    int (*cancel_)();
    std::atomic<bool> pressed_{false};
    pthread_t watcher_{};
    bool running_ = false;
};
