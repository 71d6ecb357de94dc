// Whole segmentations of tiny pictures with any gesture: the picture and
// gesture entry points, then the engine's own request path
// (setLabelImage on the marker image, segment) for up to three gestures in a
// row, so that later ones start from the history the earlier ones left.
#include <opencv2/core/core_c.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSEInterfaceState.h"
#include "ZORVSE_Lib.h"

namespace {

constexpr int kMaxSide = 40;
constexpr int kMaxGestures = 3;
constexpr int kMaxPoints = 48;
constexpr int kMaxRects = 4;

// x and y are the top-left pixel, w and h are at least 1, and the whole rectangle lies inside the
// picture, so the fill loops below need no clipping.
struct Rect {
    int x, y, w, h;
};

// The size is drawn after the corner because its upper bound depends on it: with width 10 and x =
// 7, w can be 1 to 3, so the last column is at most 9.
Rect randomRect(FuzzInput& in, int width, int height) {
    Rect r;
    r.x = in.range(0, width - 1);
    r.y = in.range(0, height - 1);
    r.w = in.range(1, width - r.x);
    r.h = in.range(1, height - r.y);
    return r;
}

// A few flat regions of up to four colours (or greys), plus some noise.
std::vector<uint32_t> randomPicture(FuzzInput& in, int w, int h) {
    const bool grey = in.flag();
    uint32_t palette[4];
    for (uint32_t& c : palette) {
        const uint32_t r = in.byte();
        c = grey ? (r << 16 | r << 8 | r) : (r << 16 | uint32_t{in.byte()} << 8 | in.byte());
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, palette[0]);
    const int rects = in.range(0, kMaxRects);
    for (int k = 0; k < rects; ++k) {
        const Rect r = randomRect(in, w, h);
        const uint32_t c = palette[in.byte() % 4];
        for (int y = r.y; y < r.y + r.h; ++y)
            std::fill_n(pixels.begin() + static_cast<size_t>(y) * w + r.x, r.w, c);
    }
    const int noise = in.range(0, 40);
    if (noise > 0) {
        FuzzRandom rng(in.u16());
        for (uint32_t& p : pixels) {
            uint32_t out = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                // The remainder runs from 0 to 2 * noise, so subtracting noise centres the offset
                // on zero. With noise 40 it lies in -40..40, and a channel of 250 can reach 290,
                // which the clamp brings back to 255 before it could spill into the next channel.
                const int v = static_cast<int>((p >> shift) & 0xFF) +
                              static_cast<int>(rng.next() % (2 * noise + 1)) - noise;
                out |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << shift;
            }
            // The three channels drew different noise, so a grey picture keeps the lowest one and
            // copies it to the others: 0x7F becomes 0x7F7F7F.
            p = grey ? (out & 0xFF) * 0x010101u : out;
        }
    }
    return pixels;
}

// Stroke points: a random polyline (clamped by the library) or a box outline
// as the rectangle request builds it.
std::vector<int32_t> randomStroke(FuzzInput& in, int w, int h) {
    std::vector<int32_t> values;
    if (in.flag()) {
        const int n = in.range(0, kMaxPoints);
        for (int k = 0; k < n; ++k) {
            values.push_back(in.range(-4, w + 4));
            values.push_back(in.range(-4, h + 4));
        }
        if (in.byte() == 0xFF) values.push_back(in.range(0, w));  // odd count
    } else {
        // Each side leaves out its end corner, which the next side starts with. A box at (2, 3) of
        // 3 x 2 pixels gives (2,3) (3,3) (4,3) (4,4) (3,4) (2,4). A single pixel gives no points
        // at all, so this branch can also yield an empty stroke.
        const Rect r = randomRect(in, w, h);
        const int x2 = r.x + r.w - 1, y2 = r.y + r.h - 1;
        for (int x = r.x; x < x2; ++x) values.insert(values.end(), {x, r.y});
        for (int y = r.y; y < y2; ++y) values.insert(values.end(), {x2, y});
        for (int x = x2; x > r.x; --x) values.insert(values.end(), {x, y2});
        for (int y = y2; y > r.y; --y) values.insert(values.end(), {r.x, y});
    }
    return values;
}

// One code fills the whole image first, then rectangles overwrite it in turn, so where they
// overlap the last one wins.
std::vector<int32_t> randomMarks(FuzzInput& in, int w, int h) {
    static const int32_t kCodes[] = {0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 5, 255, -3, 1000};
    std::vector<int32_t> marks(static_cast<size_t>(w) * h, in.pick(kCodes));
    const int rects = in.range(0, kMaxRects);
    for (int k = 0; k < rects; ++k) {
        const Rect r = randomRect(in, w, h);
        const int32_t code = in.pick(kCodes);
        for (int y = r.y; y < r.y + r.h; ++y)
            std::fill_n(marks.begin() + static_cast<size_t>(y) * w + r.x, r.w, code);
    }
    return marks;
}

void checkResult(const IplImage* result, int w, int h) {
    FUZZ_CHECK(result->width == w && result->height == h, "result of %d x %d for %d x %d",
               result->width, result->height, w, h);
    // Size and format are checked before the loop, which reads h rows of w single bytes.
    FUZZ_CHECK(result->depth == IPL_DEPTH_8U && result->nChannels == 1, "result format");
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = ZORV_Row(result, y);
        for (int x = 0; x < w; ++x)
            FUZZ_CHECK(row[x] == 0 || row[x] == 255, "result (%d, %d) = %d", x, y, row[x]);
    }
}

void gesture(FuzzInput& in, int w, int h) {
    static const int kStrokeTypes[] = {0, 1, 2, 3, 0, 1, 2, 3, 4, -1, INT_MAX};
    if (in.byte() % 4 == 0) resetSegmentationInterface();
    if (in.byte() % 8 == 0) initSegmentationEngine(0);
    std::vector<int32_t> stroke = randomStroke(in, w, h);
    // The points are clamped in place, so the stroke cannot be const.
    setCurrentMarkerVector(static_cast<int>(stroke.size()), stroke.data());
    const int strokeType = in.pick(kStrokeTypes);
    const std::vector<int32_t> marks = randomMarks(in, w, h);
    setMarkerImage(w, h, marks.data(), strokeType);
    if (pHybrid != nullptr) {
        pHybrid->setLabelImage(g_markerImage);
        IplImage* result = pHybrid->segment();
        if (result != nullptr) checkResult(result, w, h);
        // The caller owns the image that segment returns. This is also reached with a null result.
        ZORV_ReleaseImage(&result);
    }
    freeLocalBuffers();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const int w = in.range(1, kMaxSide);
    const int h = in.range(1, kMaxSide);
    const std::vector<uint32_t> pixels = randomPicture(in, w, h);
    // The engine and marker image are globals that outlive a call, and the fuzzer runs many inputs
    // in one process. Clearing them first keeps an input's outcome independent of the inputs
    // before it.
    deinitSegmentation();
    resetSegmentationInterface();
    setSourceImage(w, h, pixels.data());
    initSegmentationEngine(0);
    const int gestures = in.range(1, kMaxGestures);
    for (int k = 0; k < gestures; ++k) gesture(in, w, h);
    deinitSegmentation();
    freeLocalBuffers();
    return 0;
}
