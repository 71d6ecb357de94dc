// The one-call box cut and the outline hand-over, through the public header
// only: doSegmentationBB with small pictures (and a few scaled ones) and any rectangle (swapped,
// clipped, empty, far outside), bad sizes and null buffers, sometimes a
// follow-up gesture through processSegment, then fetch_path_array (also
// with null pointers) and releasePathArray.
//
// Checked beyond memory safety and leaks: a refused call leaves the mask
// untouched; a written mask holds only 0 and 255; every path array has the
// documented layout with points inside the picture, and a second fetch
// without a new result gives {0}.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "FuzzInput.h"
#include "ZORVSE_Lib.h"

namespace {

constexpr int kMaxSide = 40;
constexpr int kWorkingPixels = 76800;  // larger pictures are cut at a reduced size
constexpr uint8_t kUntouched = 0x5A;

int coordinate(FuzzInput& in, int size) {
    static const int kWild[] = {INT_MIN, INT_MAX, -1, -1000000};
    const uint8_t b = in.byte();
    if (b < 24) return kWild[b % 4];
    return in.range(-6, size + 6);
}

// Rows of a few colours with noise, so that boxes have something to cut.
std::vector<uint32_t> randomPicture(FuzzInput& in, int w, int h) {
    const uint32_t a = in.u32() & 0xFFFFFF, b = in.u32() & 0xFFFFFF;
    const int x0 = in.range(0, w - 1), y0 = in.range(0, h - 1);
    const int x1 = in.range(x0, w - 1), y1 = in.range(y0, h - 1);
    FuzzRandom rng(in.u16());
    const uint32_t noise = in.pick<uint32_t>({0, 0x070707, 0x1F1F1F});
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inside = x >= x0 && x <= x1 && y >= y0 && y <= y1;
            pixels[static_cast<size_t>(y) * w + x] = (inside ? a : b) ^ (rng.next() & noise);
        }
    return pixels;
}

// True when the rectangle keeps a pixel of a w x h picture after ordering
// and clipping.
bool boxInside(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int w, int h) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    return x2 >= 0 && y2 >= 0 && x1 <= w - 1 && y1 <= h - 1;
}

// A mask is untouched, or fully written with 0 and 255.
bool checkMask(const std::vector<uint8_t>& mask) {
    bool untouched = true;
    for (uint8_t v : mask) untouched = untouched && v == kUntouched;
    if (untouched) return false;
    for (size_t k = 0; k < mask.size(); ++k)
        FUZZ_CHECK(mask[k] == 0 || mask[k] == 255, "mask byte %zu = %d", k, mask[k]);
    return true;
}

void checkPathArray(const int32_t* a, int32_t count, int w, int h) {
    FUZZ_CHECK(a != nullptr && count >= 1, "array %p, count %d", static_cast<const void*>(a),
               count);
    const int32_t n = a[0];
    FUZZ_CHECK(n >= 0, "%d contours", n);
    int64_t k = 1;
    for (int32_t c = 0; c < n; ++c) {
        FUZZ_CHECK(k < count, "contour %d starts past the end", c);
        const int32_t m = a[k++];
        FUZZ_CHECK(m >= 0 && k + 2 * int64_t{m} < count, "contour %d of %d points", c, m);
        for (int32_t i = 0; i < m; ++i, k += 2)
            FUZZ_CHECK(a[k] >= 0 && a[k] < w && a[k + 1] >= 0 && a[k + 1] < h,
                       "point (%d, %d) outside the %d x %d picture", a[k], a[k + 1], w, h);
        FUZZ_CHECK(a[k++] == -1, "contour %d not closed by -1", c);
    }
    FUZZ_CHECK(k == count, "%lld values read of %d", static_cast<long long>(k), count);
}

void fetchAndCheck(FuzzInput& in, int w, int h) {
    // Null pointers are refused and consume nothing.
    switch (in.byte() % 4) {
        case 0: {
            int32_t count = -7;
            fetch_path_array(nullptr, &count);
            FUZZ_CHECK(count == -7, "count written on refusal");
            break;
        }
        case 1: {
            int32_t* array = nullptr;
            fetch_path_array(&array, nullptr);
            FUZZ_CHECK(array == nullptr, "array written on refusal");
            break;
        }
        default:
            break;
    }
    int32_t* array = nullptr;
    int32_t count = 0;
    fetch_path_array(&array, &count);
    checkPathArray(array, count, w, h);
    releasePathArray(array);
    fetch_path_array(&array, &count);
    FUZZ_CHECK(count == 1 && array != nullptr && array[0] == 0, "second fetch gave %d values",
               count);
    releasePathArray(array);
}

// A follow-up brush or outline on the loaded picture.
void refine(FuzzInput& in, int w, int h) {
    std::vector<int32_t> stroke(static_cast<size_t>(2 * in.range(0, 12)));
    for (size_t k = 0; k < stroke.size(); ++k) stroke[k] = in.range(-2, (k % 2 == 0 ? w : h) + 2);
    setCurrentMarkerVector(static_cast<int>(stroke.size()), stroke.data());
    std::vector<int32_t> marks(static_cast<size_t>(w) * h, 0);
    const int x = in.range(0, w - 1), y = in.range(0, h - 1);
    const int32_t code = in.range(0, 5);
    for (int yy = y; yy < std::min(h, y + 4); ++yy)
        for (int xx = x; xx < std::min(w, x + 4); ++xx)
            marks[static_cast<size_t>(yy) * w + xx] = code;
    setMarkerImage(w, h, marks.data(), in.range(-1, 4));
    std::vector<uint32_t> preview(static_cast<size_t>(w) * h, 0x12345678u);
    std::vector<uint8_t> mask(static_cast<size_t>(w) * h, kUntouched);
    const int nullBuffer = in.byte() % 8;
    const int result = processSegment(w, h, w, nullBuffer == 1 ? nullptr : preview.data(),
                                      nullBuffer == 2 ? nullptr : mask.data());
    FUZZ_CHECK(result == 0, "processSegment returned %d without an exit request", result);
    const bool written = checkMask(mask);
    FUZZ_CHECK(!(written && nullBuffer != 0 && nullBuffer <= 2), "written on a refused call");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t mode = in.byte();
    int w = in.range(1, kMaxSide), h = in.range(1, kMaxSide);
    if (mode % 16 == 3) {
        // Now and then a picture just above the working size, so that the
        // cut runs scaled down and its result is scaled back up; the narrow
        // ones scale to a working width of 0 or 1.
        static const int kWidths[] = {1, 2, 3, 7, 131, 277, 293, 320};
        w = in.pick(kWidths);
        h = in.range((kWorkingPixels + w) / w, (kWorkingPixels * 5 / 4) / w);
    }
    std::vector<uint32_t> pixels = randomPicture(in, w, h);
    const int x1 = coordinate(in, w), y1 = coordinate(in, h);
    const int x2 = coordinate(in, w), y2 = coordinate(in, h);
    std::vector<uint8_t> mask(pixels.size(), kUntouched);
    const uint32_t* pixelArg = pixels.data();
    uint8_t* maskArg = mask.data();
    int wArg = w, hArg = h;
    switch (mode % 16) {
        case 0:
            pixelArg = nullptr;
            break;
        case 1:
            maskArg = nullptr;
            break;
        case 2: {  // bad sizes, which must be refused before a buffer is read
            static const int kBad[] = {0, -1, INT_MIN, INT_MAX, 65536};
            wArg = in.pick(kBad);
            hArg = in.pick(kBad);
            if (wArg > 0 && hArg > 0 && int64_t{wArg} * hArg <= INT_MAX / 4) wArg = 0;
            break;
        }
        default:
            break;
    }
    const bool valid = pixelArg != nullptr && maskArg != nullptr && wArg == w && hArg == h &&
                       boxInside(x1, y1, x2, y2, w, h);
    doSegmentationBB(wArg, hArg, pixelArg, x1, y1, x2, y2, maskArg);
    const bool written = checkMask(mask);
    FUZZ_CHECK(valid || !written, "mask written on a refused call");

    if (valid && in.flag()) refine(in, w, h);
    fetchAndCheck(in, w, h);
    releasePathArray(nullptr);
    deinitSegmentation();
    freeLocalBuffers();
    return 0;
}
