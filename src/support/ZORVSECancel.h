// Polling for cancellation in the long loops of a segmentation request.
//
// The flag ZORVSEMarker::m_exitApp is raised by the host (from any thread)
// or by the solver when the time limit passes. The engine's cuts and solves
// test it directly. The loops shared with commands that must always finish
// (the history copies, which undo, redo and the touch-up also use) test it
// only while a segmentation request has armed a ZORVSECancelScope, so those
// commands are never cut short by a pending cancellation.
//
// A test is one relaxed atomic load: cheap enough for once per row or tile.
// A loop that sees it true stops early; its caller drops what it made and
// reports no result, and nothing half-made reaches the host or the history.
#pragma once

#include <atomic>

#include "ZORVSEMarker.h"

// True while a segmentation request runs on the request thread.
extern std::atomic<bool> g_cancellableRequest;

// The running segmentation request has been cancelled or has timed out.
inline bool ZORV_RequestCancelled() noexcept {
    return g_cancellableRequest.load(std::memory_order_relaxed) &&
           ZORVSEMarker::m_exitApp.load(std::memory_order_relaxed);
}

// Arms ZORV_RequestCancelled for the life of a segmentation request.
class ZORVSECancelScope {
  public:
    ZORVSECancelScope() noexcept { g_cancellableRequest.store(true, std::memory_order_relaxed); }
    ~ZORVSECancelScope() { g_cancellableRequest.store(false, std::memory_order_relaxed); }
    ZORVSECancelScope(const ZORVSECancelScope&) = delete;
    ZORVSECancelScope& operator=(const ZORVSECancelScope&) = delete;
};
