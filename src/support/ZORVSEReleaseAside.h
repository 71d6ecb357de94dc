// Releasing a finished picture's big buffers off the caller's path.
//
// Giving back a 12 MP picture's buffers to the system takes several
// milliseconds (the kernel unmaps every page), all of it before the next
// picture can start. With threads to spare the release runs on a thread of
// its own while the caller goes on; one release runs at a time (a new one
// waits for the one before), and the last one is waited for when the library
// is unloaded. With at most two threads, or when no thread can be started,
// the release runs on the calling thread. A child forked during a release
// starts without it (its copy of those blocks is not released).
#pragma once

#include <functional>

// Runs `release`, which must touch nothing but the blocks it owns.
void ZORV_ReleaseAside(std::function<void()> release);

// Returns once every release handed over so far has run.
void ZORV_WaitForReleases();
