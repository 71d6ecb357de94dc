// A push into the history that waits for its request to commit. While a
// HeldPush lives, updateBitPlane keeps the mask it is given instead of
// writing it; commit() writes it then, and a request that ends without
// committing (it was cancelled) leaves the history exactly as it was, the
// results that could be redone included, at no cost.
//
// Request thread only. The kept mask must outlive the hold (it is the
// request's result, released at the end of the request).
#pragma once

#include <opencv2/core/core_c.h>

class HeldPush {
  public:
    HeldPush();
    ~HeldPush();  // a push not committed is dropped
    HeldPush(const HeldPush&) = delete;
    HeldPush& operator=(const HeldPush&) = delete;

    // Writes the kept push, if there is one.
    void commit();

    // For updateBitPlane: true when a hold is on and the mask was kept.
    static bool keep(const IplImage* mask);

  private:
    static bool s_holding;
    static const IplImage* s_kept;
};
