// Loading, resetting and closing the session's picture.
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "HostErrors.h"
#include "HostSession.h"
#include "ZORVSEHost.h"
#include "ZORVSETeam.h"
#include "ZORVSE_Lib.h"

namespace zorvse_host {
namespace {

int checkSize(const char* call, int width, int height) {
    if (width <= 0 || height <= 0)
        return fail(ZORVSE_HOST_BAD_ARGUMENT, std::string(call) + ": the size " +
                                                  std::to_string(width) + " x " +
                                                  std::to_string(height) + " is not positive");
    if (static_cast<long long>(width) * height > INT_MAX)
        return fail(ZORVSE_HOST_BAD_ARGUMENT, std::string(call) + ": the size " +
                                                  std::to_string(width) + " x " +
                                                  std::to_string(height) + " has too many pixels");
    return ZORVSE_HOST_OK;
}

// Sizes a kept buffer to n, giving back the memory of a much larger earlier
// picture.
template <typename T>
void fit(std::vector<T>& buffer, size_t n) {
    if (buffer.capacity() > 2 * n) std::vector<T>().swap(buffer);
    buffer.resize(n);
}

// Hands the words to the library and starts an empty session on them. The
// session's buffers keep their memory from picture to picture (a batch of
// photos of one size then never waits for fresh pages); `words` may be one
// of them, s.marks, as the 8-bit load converts into it.
int start(const char* call, int width, int height, const uint32_t* words) {
    Session& s = session();
    deinitSegmentation();
    s.width = s.height = 0;
    s.shown.forget();
    resetSegmentationInterface();
    setSourceImage(width, height, words);
    initSegmentationEngine(0);
    s.width = width;
    s.height = height;
    fit(s.shown.preview, s.pixels());
    s.shown.preview[0] = 0u;  // stays 0 if the library holds no picture
    copySourceImage(s.shown.preview.data());
    // The buffers of every request, touched now so the first gesture does not
    // wait for fresh pages; each request writes them whole.
    fit(s.marks, s.pixels());
    fit(s.preview, s.pixels());
    fit(s.mask, s.pixels());
    fit(s.shown.mask, s.pixels());
    s.shown.mask.clear();
    // The library refuses a picture it cannot hold; it then has none and
    // copies nothing (its copy is always opaque).
    if ((s.shown.preview[0] >> 24) != 0xFFu) {
        s = Session{};
        return fail(ZORVSE_HOST_NO_MEMORY, std::string(call) + ": the library could not load the picture");
    }
    return succeed();
}

// Room for n words that is not value-initialised: its pages are first
// touched by the threads that convert the rows. A large one is asked for
// in huge pages (a hint the system may ignore), which spares the load most
// of its page faults: at 12 MP, a fifth of a box cut's load.
struct FreeWords {
    void operator()(uint32_t* p) const { std::free(p); }
};
using Words = std::unique_ptr<uint32_t[], FreeWords>;

Words newWords(size_t n) {
    constexpr size_t kHugePage = size_t{2} << 20;
    const size_t bytes = n * sizeof(uint32_t);
    if (bytes < kHugePage) return Words(static_cast<uint32_t*>(std::malloc(bytes)));
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
#ifdef MADV_HUGEPAGE
    if (p) madvise(p, rounded, MADV_HUGEPAGE);
#endif
    return Words(static_cast<uint32_t*>(p));
}

// Word 0xFFRRGGBB of samples at `p` in channel order `order`.
inline uint32_t word(const uint8_t* p, int order) {
    const bool rgb = order == ZORVSE_HOST_RGB || order == ZORVSE_HOST_RGBA;
    const uint32_t r = rgb ? p[0] : p[2], g = p[1], b = rgb ? p[2] : p[0];
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

}  // namespace
}  // namespace zorvse_host

using namespace zorvse_host;

extern "C" int zorvseHostLoad(int width, int height, const uint32_t* argb) {
    return guarded("load", [&] {
        std::lock_guard<std::mutex> lock(sessionLock());
        if (const int status = checkSize("load", width, height)) return status;
        if (!argb) return fail(ZORVSE_HOST_BAD_ARGUMENT, "load: the picture buffer is null");
        return start("load", width, height, argb);
    });
}

extern "C" int zorvseHostLoadBytes(int width, int height, const uint8_t* samples,
                                   size_t rowBytes, int order) {
    return guarded("load", [&] {
        std::lock_guard<std::mutex> lock(sessionLock());
        if (const int status = checkSize("load", width, height)) return status;
        if (!samples) return fail(ZORVSE_HOST_BAD_ARGUMENT, "load: the picture buffer is null");
        if (order < ZORVSE_HOST_RGB || order > ZORVSE_HOST_BGRA)
            return fail(ZORVSE_HOST_BAD_ARGUMENT,
                        "load: the channel order " + std::to_string(order) + " is unknown");
        const int channels = order <= ZORVSE_HOST_BGR ? 3 : 4;
        if (rowBytes < static_cast<size_t>(width) * channels)
            return fail(ZORVSE_HOST_BAD_ARGUMENT,
                        "load: rows of " + std::to_string(rowBytes) + " bytes cannot hold " +
                            std::to_string(width) + " pixels of " + std::to_string(channels) +
                            " samples");
        // Into the marker buffer when it is large enough (it is rewritten by
        // every gesture anyway); else into new words.
        const size_t n = static_cast<size_t>(width) * height;
        Session& s = session();
        Words fresh;
        uint32_t* words = nullptr;
        if (s.marks.capacity() >= n) {
            s.marks.resize(n);
            words = reinterpret_cast<uint32_t*>(s.marks.data());
        } else {
            fresh = newWords(n);
            if (!fresh) return fail(ZORVSE_HOST_NO_MEMORY, "load: out of memory");
            words = fresh.get();
        }
        parallelFor(teamFor(int64_t{width} * height, kGrainCheap), 0, height, [&](int y) {
            const uint8_t* row = samples + static_cast<size_t>(y) * rowBytes;
            uint32_t* out = words + static_cast<size_t>(y) * width;
            for (int x = 0; x < width; ++x)
                out[x] = word(row + static_cast<size_t>(x) * channels, order);
        });
        return start("load", width, height, words);
    });
}

extern "C" int zorvseHostWidth(void) {
    std::lock_guard<std::mutex> lock(sessionLock());
    return session().width;
}

extern "C" int zorvseHostHeight(void) {
    std::lock_guard<std::mutex> lock(sessionLock());
    return session().height;
}

extern "C" void zorvseHostClose(void) {
    std::lock_guard<std::mutex> lock(sessionLock());
    deinitSegmentation();
    session() = Session{};
}

extern "C" int zorvseHostReset(void) {
    return guarded("reset", [&] {
        std::lock_guard<std::mutex> lock(sessionLock());
        Session& s = session();
        if (!s.loaded()) return notLoaded("reset");
        resetSegmentationInterface();
        s.shown.forget();
        copySourceImage(s.shown.preview.data());
        return succeed();
    });
}
