// Sequences of the picture, engine and gesture-input entry points with any
// arguments, through the public header only. Every input ends with the
// picture torn down, so a leak of anything the calls allocated shows.
//
// The harness keeps its own model of the loaded picture (the last accepted
// setSourceImage) so that it passes buffers of the size the header asks for
// whenever it claims a size; a buffer that is too small is only passed with
// arguments the library must refuse before reading it.
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "FuzzInput.h"
#include "ZORVSE_Lib.h"

namespace {

// Pictures small enough for a run to take milliseconds, and strips long
// enough (more than 76800 pixels) to be scaled to the working size.
constexpr int kMaxSide = 64;
constexpr int kMaxStrip = 100000;
constexpr int kMaxOps = 24;
constexpr int kMaxPointValues = 96;

struct Model {
    int width = 0;  // the loaded picture, 0 x 0 when none
    int height = 0;
    std::vector<uint32_t> pixels;
    // The size of the last picture ever accepted, in this process: the
    // library compares marker sizes with it even after the picture is gone.
    static inline int lastWidth = 0;
    static inline int lastHeight = 0;
    bool loaded() const { return width > 0; }
    static bool lastSize(int64_t w, int64_t h) { return w == lastWidth && h == lastHeight; }
    void unload() {
        width = height = 0;
        pixels.clear();
    }
};

// True when the library must refuse this size whatever the buffer holds.
bool refusedSize(int64_t w, int64_t h) {
    return w <= 0 || h <= 0 || w * h > INT_MAX / 4;
}

std::vector<uint32_t> randomPixels(FuzzInput& in, int64_t count) {
    FuzzRandom rng(in.u16());
    const uint32_t mask = in.pick<uint32_t>({0xFFFFFFFFu, 0x00FFFFFFu, 0x00808080u, 0x01010101u});
    std::vector<uint32_t> pixels(static_cast<size_t>(count));
    for (uint32_t& p : pixels) p = rng.next() & mask;
    return pixels;
}

// Sizes a caller may get wrong: zero, negative, overflowing, huge.
int wildSide(FuzzInput& in) {
    static const int kSides[] = {0,     -1,      -7,        INT_MIN, INT_MAX, 46341,
                                 65536, 1 << 20, 100000000, 23171,   2,       1};
    return in.pick(kSides);
}

void loadPicture(FuzzInput& in, Model& model) {
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    bool nullBuffer = false;
    switch (in.byte() % 4) {
        case 0:
        case 1:  // a small picture, maybe without its buffer
            w = in.range(1, kMaxSide);
            h = in.range(1, kMaxSide);
            pixels = randomPixels(in, int64_t{w} * h);
            nullBuffer = in.byte() == 0xFF;
            break;
        case 2:  // a thin strip, scaled for the working picture
            w = in.range(1, 4);
            h = in.range(76801 / w, kMaxStrip);
            if (in.flag()) std::swap(w, h);
            pixels = randomPixels(in, int64_t{w} * h);
            break;
        default:  // a size the library must refuse
            w = wildSide(in);
            h = wildSide(in);
            nullBuffer = !refusedSize(w, h) || in.flag();
            if (!nullBuffer) pixels.assign(1, 0x00123456u);
            break;
    }
    setSourceImage(w, h, nullBuffer ? nullptr : pixels.data());
    if (!refusedSize(w, h) && !nullBuffer) {
        model.width = w;
        model.height = h;
        model.pixels = std::move(pixels);
        model.lastWidth = w;
        model.lastHeight = h;
    }
}

void copyPicture(FuzzInput& in, const Model& model) {
    if (!model.loaded() || in.byte() < 32) {
        // Refused (no picture, or a null buffer): nothing may be written.
        uint32_t guard = 0xDEADBEEFu;
        copySourceImage(!model.loaded() && in.flag() ? &guard : nullptr);
        FUZZ_CHECK(guard == 0xDEADBEEFu, "written without a picture");
        return;
    }
    std::vector<uint32_t> out(model.pixels.size(), 0);
    copySourceImage(out.data());
    for (size_t k = 0; k < out.size(); ++k)
        FUZZ_CHECK(out[k] == (model.pixels[k] | 0xFF000000u), "pixel %zu: %08x for %08x", k, out[k],
                   model.pixels[k]);
}

void setStroke(FuzzInput& in, const Model& model) {
    static const int32_t kValues[] = {0, -1, 1, INT_MIN, INT_MAX, 63, 64, 65, 99999, 100000};
    switch (in.byte() % 4) {
        case 0: {  // negative count with a buffer, or a positive count without one
            int32_t dummy[2] = {0, 0};
            const bool negative = in.flag();
            setCurrentMarkerVector(negative ? -in.range(1, 1000) : in.pick<int>({1, 2, INT_MAX}),
                                   negative ? dummy : nullptr);
            return;
        }
        default: {
            const int count = in.range(0, kMaxPointValues);
            std::vector<int32_t> values(static_cast<size_t>(count));
            for (int32_t& v : values)
                v = in.flag() ? in.pick(kValues) : static_cast<int16_t>(in.u16());
            setCurrentMarkerVector(count, count == 0 && in.flag() ? nullptr : values.data());
            if (!model.loaded()) return;
            for (int k = 0; k + 1 < count; k += 2) {
                FUZZ_CHECK(values[k] >= 0 && values[k] < model.width, "x %d", values[k]);
                FUZZ_CHECK(values[k + 1] >= 0 && values[k + 1] < model.height, "y %d",
                           values[k + 1]);
            }
        }
    }
}

void setMarks(FuzzInput& in, const Model& model) {
    static const int32_t kCodes[] = {0, 1, 2, 3, 4, 5, 255, 256, -1, INT_MIN, INT_MAX, 7};
    static const int kStrokeTypes[] = {0, 1, 2, 3, 4, -1, INT_MIN, INT_MAX, 6};
    const int strokeType = in.pick(kStrokeTypes);
    int w, h;
    switch (in.byte() % 4) {
        case 0:
        case 1:  // the picture's size (or a small one when there is none)
            w = model.loaded() ? model.width : in.range(1, kMaxSide);
            h = model.loaded() ? model.height : in.range(1, kMaxSide);
            break;
        case 2:  // another small size, with a buffer of that size
            w = in.range(1, kMaxSide);
            h = in.range(1, kMaxSide);
            break;
        default: {  // a size the library must refuse, with a one-word buffer
            w = wildSide(in);
            h = wildSide(in);
            const bool huge = refusedSize(w, h) || int64_t{w} * h > kMaxSide * kMaxSide;
            if (huge && !(w > 0 && model.lastSize(w, h))) {
                int32_t one = 2;
                setMarkerImage(w, h, in.flag() ? &one : nullptr, strokeType);
                return;
            }
            break;
        }
    }
    std::vector<int32_t> marks(static_cast<size_t>(w) * h, 0);
    const int32_t fill = in.pick(kCodes);
    const int32_t other = in.pick(kCodes);
    const unsigned stride = in.range(1, 17);
    for (size_t k = 0; k < marks.size(); ++k) marks[k] = k % stride == 0 ? other : fill;
    setMarkerImage(w, h, in.byte() == 0xFF ? nullptr : marks.data(), strokeType);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    Model model;
    for (int op = 0; op < kMaxOps && !in.empty(); ++op) {
        switch (in.byte() % 8) {
            case 0:
                loadPicture(in, model);
                break;
            case 1:
                initSegmentationEngine(static_cast<int>(in.u32()));
                break;
            case 2:
                copyPicture(in, model);
                break;
            case 3:
                setStroke(in, model);
                break;
            case 4:
                setMarks(in, model);
                break;
            case 5:
                resetSegmentationInterface();
                break;
            case 6:
                deinitSegmentation();
                model.unload();
                break;
            default:
                freeLocalBuffers();
                break;
        }
    }
    deinitSegmentation();
    freeLocalBuffers();
    return 0;
}
