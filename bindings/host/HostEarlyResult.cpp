// The early result of a cut, in the kit's own forms: the library's host
// mask turned round, the preview painted on a copy of the plain picture,
// and the outline.
#include "HostEarlyResult.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ZORVSEHost.h"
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
    std::vector<uint32_t> preview;
    std::vector<int32_t> outlines;
};

EarlyResultState& state() {
    static EarlyResultState s;
    return s;
}

std::vector<int32_t> takeOutlines() {
    int32_t* array = nullptr;
    int32_t count = 0;
    fetch_path_array(&array, &count);
    std::vector<int32_t> out;
    if (array && count > 0) out.assign(array, array + count);
    releasePathArray(array);
    if (out.empty()) out.push_back(0);
    return out;
}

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
    long long objects = 0;
    uint8_t* m = e.mask.data();
#pragma omp parallel for schedule(static) reduction(+ : objects) if (n > (size_t{1} << 20))
    for (long long i = 0; i < static_cast<long long>(n); ++i) {
        const uint8_t object = m[i] == kLibraryObject ? 1 : 0;
        m[i] = object;
        objects += object;
    }
    // The request's preview buffer holds the plain picture until the end.
    e.preview.resize(n);
    const uint32_t* plain = s.preview.data();
    uint32_t* copy = e.preview.data();
    constexpr long long kChunk = 1 << 18;
    const long long chunks = (static_cast<long long>(n) + kChunk - 1) / kChunk;
#pragma omp parallel for schedule(static) if (chunks > 4)
    for (long long c = 0; c < chunks; ++c) {
        const size_t from = static_cast<size_t>(c * kChunk);
        const size_t count = std::min(n - from, static_cast<size_t>(kChunk));
        std::memcpy(copy + from, plain + from, count * sizeof(uint32_t));
    }
    loadBlendedImageInfo(e.preview.data());
    e.outlines = takeOutlines();
    ZORVSEHostEarlyResult result;
    result.width = s.width;
    result.height = s.height;
    result.mask = e.mask.data();
    result.preview = e.preview.data();
    result.outlines = e.outlines.data();
    result.outlineValues = static_cast<int>(e.outlines.size());
    result.objectPixels = objects;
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
    std::vector<uint32_t>().swap(e.preview);
    std::vector<int32_t>().swap(e.outlines);
}

}  // namespace zorvse_host
