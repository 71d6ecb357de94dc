// A push into the history that its request can still take back until it
// commits. While a HeldPush lives, updateBitPlane either writes the mask
// when withdraw can later restore the history exactly (nothing to redo), or
// keeps it and writes nothing (there are results to redo, which the push
// would overwrite). commit() writes a kept push; a request that ends
// without committing (it was cancelled) leaves the history exactly as it
// was, the results that could be redone included.
//
// Request thread only. A kept mask must outlive the hold (it is the
// request's result, released at the end of the request).
#pragma once

#include <opencv2/core/core_c.h>

#include "ZORVSEManageUndoRedo.h"

class HeldPush {
  public:
    HeldPush();
    ~HeldPush();  // a push not committed is taken back or dropped
    HeldPush(const HeldPush&) = delete;
    HeldPush& operator=(const HeldPush&) = delete;

    // Makes the push final, writing a kept one; true when it wrote one.
    bool commit();

    // For updateBitPlane: true when a hold is on and the mask was kept, so
    // that nothing is to be written now.
    static bool keep(const IplImage* mask);

  private:
    static bool s_holding;
    static bool s_pushed;  // written, and withdrawable to s_before
    static ZORVSEManageUndoRedo::Position s_before;
    static const IplImage* s_kept;
};
