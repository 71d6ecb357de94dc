// The early result of a cut, in the kit's own forms: the library's host
// mask turned round, the preview painted on a copy of the plain picture,
// and the outline.
#include "HostEarlyResult.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "HostErrors.h"
#include "OutlineOrder.h"
#include "ZORVSEHost.h"
#include "ZORVSETeam.h"
#include "ZORVSE_Lib.h"

namespace zorvse_host {
namespace {

// The host's handler and the buffers of the result it is handed; set and
// used under the session lock.
struct EarlyResultState {
    ZORVSEHostEarlyResultHandler handler = nullptr;
    void* user = nullptr;
    const Session* session = nullptr;  // of the gesture that runs
    std::vector<uint8_t> mask;
    std::vector<int32_t> outlines;
};

EarlyResultState& state() {
    static EarlyResultState s;
    return s;
}

// The early result being handed to the host on this thread, for
// zorvseHostEarlyPreview; null outside the host's handler.
thread_local const Session* t_handingOver = nullptr;

// The library's handler: its early result, in the middle of the request.
void handOver(void*) {
    EarlyResultState& e = state();
    if (e.handler == nullptr || e.session == nullptr) return;
    const Session& s = *e.session;
    const size_t n = s.pixels();
    e.mask.resize(n);
    e.mask[0] = kUntouched;
    loadMaskImageInfo(e.mask.data());
    if (e.mask[0] == kUntouched) return;  // the library has logged why
    // Byte work: a few threads keep the memory busy.
    uint8_t* m = e.mask.data();
    const long long objects = parallelReduce(
        std::min(4, teamFor(static_cast<int64_t>(n), kGrainCheap)), size_t{0}, n, 0LL,
        [m](long long& count, size_t i) {
            const uint8_t object = m[i] == kLibraryObject ? 1 : 0;
            m[i] = object;
            count += object;
        },
        [](long long a, long long b) { return a + b; });
    e.outlines = fetchOutlines();
    ZORVSEHostEarlyResult result;
    result.width = s.width;
    result.height = s.height;
    result.mask = e.mask.data();
    result.outlines = e.outlines.data();
    result.outlineValues = static_cast<int>(e.outlines.size());
    result.objectPixels = objects;
    t_handingOver = &s;
    struct Leave {
        ~Leave() { t_handingOver = nullptr; }
    } leave;
    e.handler(&result, e.user);
}

}  // namespace

EarlyResultHandOver::EarlyResultHandOver(const Session& s) {
    EarlyResultState& e = state();
    if (e.handler == nullptr) return;
    e.session = &s;
    setEarlyResultHandler(handOver, nullptr);
    armed_ = true;
}

EarlyResultHandOver::~EarlyResultHandOver() {
    if (!armed_) return;
    setEarlyResultHandler(nullptr, nullptr);
    state().session = nullptr;
}

}  // namespace zorvse_host

using namespace zorvse_host;

extern "C" void zorvseHostSetEarlyResultHandler(ZORVSEHostEarlyResultHandler handler, void* user) {
    std::lock_guard<std::mutex> lock(sessionLock());
    EarlyResultState& e = state();
    e.handler = handler;
    e.user = handler != nullptr ? user : nullptr;
}

namespace zorvse_host {

void releaseEarlyResultBuffers() {
    EarlyResultState& e = state();
    std::vector<uint8_t>().swap(e.mask);
    std::vector<int32_t>().swap(e.outlines);
}

}  // namespace zorvse_host

extern "C" int zorvseHostEarlyPreview(uint32_t* out, size_t size) {
    // No lock: the gesture that calls the handler holds it, on this thread.
    const Session* s = t_handingOver;
    if (s == nullptr)
        return fail(ZORVSE_HOST_BAD_STATE,
                    "earlyPreview: there is an early result only inside its handler");
    if (out == nullptr) return fail(ZORVSE_HOST_BAD_ARGUMENT, "earlyPreview: the buffer is null");
    if (size < s->pixels())
        return fail(ZORVSE_HOST_BAD_ARGUMENT, "earlyPreview: a buffer of " + std::to_string(size) +
                                                  " words cannot hold the " +
                                                  std::to_string(s->width) + " x " +
                                                  std::to_string(s->height) + " picture");
    // The request's preview buffer holds the plain picture until its end.
    std::memcpy(out, s->preview.data(), s->pixels() * sizeof(uint32_t));
    loadBlendedImageInfo(out);
    return succeed();
}
