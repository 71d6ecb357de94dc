// The early result: handed to the host's handler in the middle of a request
// as the result of the request in progress, so that the usual delivery
// functions take it; the request's own result and outline are untouched.
#include "EarlyResult.h"

#include <opencv2/core/core_c.h>

#include "Delivery.h"
#include "EntryGuard.h"
#include "ZORVSEHybrid.h"
#include "ZORVSEInterfaceState.h"
#include "ZORVSE_Lib.h"

namespace {

ZORVSEEarlyResultHandler g_handler = nullptr;
void* g_user = nullptr;

// The delivery state the early result borrows, put back when it leaves.
class BorrowedDelivery {
  public:
    explicit BorrowedDelivery(const IplImage* early)
        : result_(g_resultMask),
          storage_(storage),
          contours_(contours),
          hasContours_(g_hasContours) {
        storage = nullptr;
        contours = nullptr;
        g_hasContours = 0;
        g_resultMask = const_cast<IplImage*>(early);  // read only by the delivery functions
    }
    ~BorrowedDelivery() {
        // What the handler did not fetch of the early outline is forgotten.
        releaseContourStorage();
        g_resultMask = result_;
        storage = storage_;
        contours = contours_;
        g_hasContours = hasContours_;
    }
    BorrowedDelivery(const BorrowedDelivery&) = delete;
    BorrowedDelivery& operator=(const BorrowedDelivery&) = delete;

  private:
    IplImage* result_;
    CvMemStorage* storage_;
    CvSeq* contours_;
    int32_t hasContours_;
};

void handToHost(const IplImage* early) {
    const ZORVSEEarlyResultHandler handler = g_handler;
    if (handler == nullptr) return;
    BorrowedDelivery borrowed(early);
    // Its outline is there for fetch_path_array, as after a request.
    findResultOutline();
    // A C++ host's exception stops here: the segmentation goes on.
    guardedCall("early result handler", [&] { handler(g_user); });
}

}  // namespace

EarlyResultOffer::EarlyResultOffer(ZORVSEHybrid& engine) : engine_(engine) {
    if (g_handler != nullptr) engine_.m_earlyResultSink = handToHost;
}

EarlyResultOffer::~EarlyResultOffer() {
    engine_.m_earlyResultSink = nullptr;
}

extern "C" void setEarlyResultHandler(ZORVSEEarlyResultHandler handler, void* user) {
    guardedCall("setEarlyResultHandler", [&] {
        g_handler = handler;
        g_user = handler != nullptr ? user : nullptr;
    });
}
