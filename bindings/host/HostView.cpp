// What the session shows: the mask, the preview and the outline.
#include <algorithm>
#include <cstring>
#include <string>

#include "HostErrors.h"
#include "HostSession.h"
#include "OutlineOrder.h"
#include "ZORVSEHost.h"
#include "ZORVSETeam.h"

using namespace zorvse_host;

namespace {

// Refuses a null or short output buffer.
int checkOutput(const char* call, const void* out, size_t size, size_t needed, const char* unit) {
    if (!out) return fail(ZORVSE_HOST_BAD_ARGUMENT, std::string(call) + ": the output buffer is null");
    // `size` counts elements, not bytes, so the preview's 32-bit words are compared with pixels
    // directly; a larger buffer passes.
    if (size < needed)
        return fail(ZORVSE_HOST_BAD_ARGUMENT, std::string(call) + ": the output buffer holds " +
                                                  std::to_string(size) + " " + unit + ", the picture needs " +
                                                  std::to_string(needed));
    return ZORVSE_HOST_OK;
}

}  // namespace

extern "C" int zorvseHostHasResult(void) {
    std::lock_guard<std::mutex> lock(sessionLock());
    return session().shown.hasResult ? 1 : 0;
}

extern "C" long long zorvseHostObjectPixels(void) {
    std::lock_guard<std::mutex> lock(sessionLock());
    const Session& s = session();
    // -1 tells "no picture" apart from 0, a picture with no object pixels.
    if (!s.loaded()) return -1;
    if (!s.shown.hasResult) return 0;
    return static_cast<long long>(
        std::count(s.shown.mask.begin(), s.shown.mask.end(), kLibraryObject));
}

extern "C" int zorvseHostMask(uint8_t* out, size_t size, uint8_t object, uint8_t background) {
    // Held through the copy, since a gesture swaps these buffers under the same lock; the call
    // therefore waits while a cut runs.
    std::lock_guard<std::mutex> lock(sessionLock());
    const Session& s = session();
    if (!s.loaded()) return notLoaded("mask");
    const size_t n = s.pixels();
    if (const int status = checkOutput("mask", out, size, n, "bytes")) return status;
    // Without a result the kept mask is empty and must not be indexed: every pixel counts as
    // background.
    if (!s.shown.hasResult) {
        std::memset(out, background, n);
        return succeed();
    }
    const uint8_t* in = s.shown.mask.data();
    const long long count = static_cast<long long>(n);
    // Each index writes only its own byte, so the threads need no further locking.
    parallelFor(teamFor(count, kGrainCheap), 0LL, count,
                [&](long long i) { out[i] = in[i] == kLibraryObject ? object : background; });
    return succeed();
}

extern "C" int zorvseHostPreview(uint32_t* out, size_t size) {
    std::lock_guard<std::mutex> lock(sessionLock());
    const Session& s = session();
    if (!s.loaded()) return notLoaded("preview");
    if (const int status = checkOutput("preview", out, size, s.pixels(), "words")) return status;
    // No check for a result: load, reset and an undo past the first cut all leave the plain
    // picture here.
    std::copy(s.shown.preview.begin(), s.shown.preview.end(), out);
    return succeed();
}

extern "C" int zorvseHostOutlines(int32_t* out, int capacity) {
    std::lock_guard<std::mutex> lock(sessionLock());
    const Session& s = session();
    // Errors are returned negated because a normal return is a count of values.
    if (!s.loaded()) return -notLoaded("outlines");
    // A null buffer is accepted with capacity 0, which asks for the length alone.
    if (capacity < 0 || (capacity > 0 && !out))
        return -fail(ZORVSE_HOST_BAD_ARGUMENT, "outlines: the output buffer is null or negative");
    const std::vector<int32_t>& all = s.shown.outlines;
    // Copies what fits but returns the full length: with 10 values and capacity 4, 4 are written
    // and 10 returned, so the caller can see the list was cut short.
    std::copy_n(all.begin(), std::min<size_t>(all.size(), static_cast<size_t>(capacity)), out);
    succeed();
    return static_cast<int>(all.size());
}

extern "C" int zorvseHostOuterOutlines(void) {
    std::lock_guard<std::mutex> lock(sessionLock());
    const Session& s = session();
    if (!s.loaded()) return -notLoaded("outerOutlines");
    succeed();
    // With no result the list is the single 0 set by forget(), not an empty vector.
    return outerOutlines(s.shown.outlines);
}
