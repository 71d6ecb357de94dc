// The early result of a cut: the library's result of the working-size cut,
// handed to the host's handler (zorvseHostSetEarlyResultHandler) as a mask,
// a preview and an outline before the gesture's final result.
#pragma once

#include "HostSession.h"

namespace zorvse_host {

// While it lives, the library hands the early result of the request that
// runs to the host's handler, when the host has set one.
class EarlyResultHandOver {
  public:
    explicit EarlyResultHandOver(const Session& s);
    ~EarlyResultHandOver();
    EarlyResultHandOver(const EarlyResultHandOver&) = delete;
    EarlyResultHandOver& operator=(const EarlyResultHandOver&) = delete;

  private:
    bool armed_ = false;
};

// Frees the buffers the early results were handed over in (call under the
// session lock); the handler stays set.
void releaseEarlyResultBuffers();

}  // namespace zorvse_host
