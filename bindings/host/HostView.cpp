// What the session shows: the mask, the preview and the outline.
#include <algorithm>
#include <cstring>
#include <string>

#include "HostErrors.h"
#include "HostSession.h"
#include "ZORVSEHost.h"

using namespace zorvse_host;

namespace {

int notLoaded(const char* call) {
    return fail(ZORVSE_HOST_BAD_STATE, std::string(call) + ": no picture is loaded");
}

}  // namespace

extern "C" int zorvseHostHasResult(void) {
    std::lock_guard<std::mutex> lock(sessionLock());
    return session().shown.hasResult ? 1 : 0;
}

extern "C" int zorvseHostMask(uint8_t* out, uint8_t object, uint8_t background) {
    std::lock_guard<std::mutex> lock(sessionLock());
    const Session& s = session();
    if (!s.loaded()) return notLoaded("mask");
    if (!out) return fail(ZORVSE_HOST_BAD_ARGUMENT, "mask: the output buffer is null");
    const size_t n = s.pixels();
    if (!s.shown.hasResult) {
        std::memset(out, background, n);
        return succeed();
    }
    const uint8_t* in = s.shown.mask.data();
    const long long count = static_cast<long long>(n);
#pragma omp parallel for schedule(static)
    for (long long i = 0; i < count; ++i) out[i] = in[i] == kLibraryObject ? object : background;
    return succeed();
}

extern "C" int zorvseHostPreview(uint32_t* out) {
    std::lock_guard<std::mutex> lock(sessionLock());
    const Session& s = session();
    if (!s.loaded()) return notLoaded("preview");
    if (!out) return fail(ZORVSE_HOST_BAD_ARGUMENT, "preview: the output buffer is null");
    std::copy(s.shown.preview.begin(), s.shown.preview.end(), out);
    return succeed();
}

extern "C" int zorvseHostOutlines(int32_t* out, int capacity) {
    std::lock_guard<std::mutex> lock(sessionLock());
    const Session& s = session();
    if (!s.loaded()) return -notLoaded("outlines");
    if (capacity < 0 || (capacity > 0 && !out))
        return -fail(ZORVSE_HOST_BAD_ARGUMENT, "outlines: the output buffer is null or negative");
    const std::vector<int32_t>& all = s.shown.outlines;
    std::copy_n(all.begin(), std::min<size_t>(all.size(), static_cast<size_t>(capacity)), out);
    succeed();
    return static_cast<int>(all.size());
}
