// Whole gesture sessions through the public header only: a picture of at
// most 40 x 40 (now and then a strip just above the working size), then up
// to 48 commands in any order: box cuts, adding and removing outlines,
// brushes, touch-ups, undo, redo, canUndo/canRedo, reset, re-initialisation,
// cancel and exit, reloading, with bad sizes, counts, points, codes and null
// buffers mixed in.
//
// Checked beyond memory safety and leaks, against a model of the session
// (the reachable masks, the one shown, the pending marker image and flags):
// - a refused call writes nothing and changes nothing;
// - a written mask holds only 0 and 255, and a cut writes it exactly when
//   it pushes a result;
// - a touch-up gives exactly the shown mask with the definite marks applied;
// - undo and redo deliver exactly the remembered masks (31 at most), or the
//   plain picture with the mask untouched, and canUndo/canRedo agree;
// - a pending cancellation stops every cut; with an exit request the next
//   request tears the state down, and processSegment then returns -1.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "FuzzInput.h"
#include "ZORVSE_Lib.h"

namespace {

using Mask = std::vector<uint8_t>;  // host format: 0 object, 255 background

constexpr int kMaxSide = 40;
constexpr int kWorkingPixels = 76800;
constexpr int kMaxCommands = 48;
constexpr size_t kReachable = 31;
constexpr uint8_t kUntouched = 0x5A;
constexpr uint32_t kPreviewFill = 0x12345678u;
constexpr uint8_t kHostObject = 0, kHostBackground = 255;

// What the library should hold, as far as the host can tell.
struct Session {
    bool ready = false;
    int w = 0, h = 0;
    std::vector<uint32_t> opaque;  // the picture as copySourceImage gives it
    std::deque<Mask> masks;        // the reachable masks, oldest first
    size_t shown = 0;              // masks before the shown one's end; 0 = none shown
    bool markerPending = false;
    std::vector<int32_t> marks;  // the pending marker image, after narrowing
    bool cancelPending = false, exitPending = false;

    const Mask* shownMask() const { return shown == 0 ? nullptr : &masks[shown - 1]; }
    void push(const Mask& m) {
        masks.resize(shown);
        masks.push_back(m);
        if (masks.size() > kReachable) masks.pop_front();
        shown = masks.size();
    }
    void clearHistory() {
        masks.clear();
        shown = 0;
    }
    // The end of a request that ran: the marker is consumed, and a pending
    // exit with a pending cancellation tears everything down.
    bool finish() {
        markerPending = false;
        const bool teardown = exitPending && cancelPending;
        if (teardown) {
            ready = false;
            clearHistory();
        }
        return teardown;
    }
};

Session g;  // reset at the start of every input

int coordinate(FuzzInput& in, int size) {
    static const int kWild[] = {INT_MIN, INT_MAX, -1, -1000000};
    const uint8_t b = in.byte();
    if (b < 16) return kWild[b % 4];
    return in.range(-4, size + 4);
}

std::vector<uint32_t> randomPicture(FuzzInput& in, int w, int h) {
    const uint32_t a = in.u32() & 0xFFFFFF, b = in.u32() & 0xFFFFFF;
    const int x0 = in.range(0, w - 1), y0 = in.range(0, h - 1);
    const int x1 = in.range(x0, w - 1), y1 = in.range(y0, h - 1);
    FuzzRandom rng(in.u16());
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inside = x >= x0 && x <= x1 && y >= y0 && y <= y1;
            pixels[static_cast<size_t>(y) * w + x] = (inside ? a : b) ^ (rng.next() & 0x0F0F0F);
        }
    return pixels;
}

bool untouched(const Mask& m) {
    return std::all_of(m.begin(), m.end(), [](uint8_t v) { return v == kUntouched; });
}

void checkBinary(const Mask& m) {
    for (size_t k = 0; k < m.size(); ++k)
        FUZZ_CHECK(m[k] == kHostObject || m[k] == kHostBackground, "mask byte %zu = %d", k, m[k]);
}

// The library's load sequence, or the one-call box cut.
void load(FuzzInput& in) {
    int w = in.range(1, kMaxSide), h = in.range(1, kMaxSide);
    if (in.byte() % 16 == 0) {
        static const int kWidths[] = {2, 7, 277, 320};
        w = in.pick(kWidths);
        h = in.range((kWorkingPixels + w) / w, (kWorkingPixels * 9 / 8) / w);
    }
    const std::vector<uint32_t> pixels = randomPicture(in, w, h);
    const bool box = in.flag();
    if (box) {
        const int x1 = coordinate(in, w), y1 = coordinate(in, h);
        const int x2 = coordinate(in, w), y2 = coordinate(in, h);
        Mask mask(pixels.size(), kUntouched);
        const int64_t lx = std::min(x1, x2), hx = std::max(x1, x2);
        const int64_t ly = std::min(y1, y2), hy = std::max(y1, y2);
        const bool inside = hx >= 0 && hy >= 0 && lx < w && ly < h;
        doSegmentationBB(w, h, pixels.data(), x1, y1, x2, y2, mask.data());
        if (!inside) {
            FUZZ_CHECK(untouched(mask), "a refused box wrote the mask");
            return;
        }
        g = Session();
        g.ready = true;
        if (!untouched(mask)) {
            checkBinary(mask);
            g.push(mask);
        }
    } else {
        deinitSegmentation();
        resetSegmentationInterface();
        setSourceImage(w, h, pixels.data());
        initSegmentationEngine(in.byte());
        // A new picture drops an exit request recorded for the old one, and
        // initialisation clears the cancellation.
        g = Session();
        g.ready = true;
    }
    g.w = w;
    g.h = h;
    g.opaque = pixels;
    for (uint32_t& p : g.opaque) p |= 0xFF000000u;
}

// A stroke of points, sometimes with a bad count or a null array.
void setStroke(FuzzInput& in) {
    const int points = in.range(0, 10);
    std::vector<int32_t> values(static_cast<size_t>(2 * points) + 1);
    for (size_t k = 0; k < values.size(); ++k) values[k] = coordinate(in, k % 2 ? g.h : g.w);
    switch (in.byte() % 8) {
        case 0:
            setCurrentMarkerVector(-static_cast<int>(in.range(1, 9)), values.data());
            break;
        case 1:
            setCurrentMarkerVector(2 * points, nullptr);
            break;
        case 2:  // an odd count
            setCurrentMarkerVector(2 * points + 1, values.data());
            break;
        default:
            setCurrentMarkerVector(2 * points, values.data());
            break;
    }
}

// A marker image of rectangles of codes (some out of range), sometimes of
// the wrong size or null.
void setMarks(FuzzInput& in) {
    const int w = std::max(g.w, 1), h = std::max(g.h, 1);
    std::vector<int32_t> marks(static_cast<size_t>(w) * h, 0);
    const int rects = in.range(1, 3);
    for (int r = 0; r < rects; ++r) {
        static const int32_t kCodes[] = {0, 1, 2, 3, 4, 1, 2, -5, 258, 257, 5};
        const int32_t code = in.pick(kCodes);
        const int x0 = in.range(0, w - 1), y0 = in.range(0, h - 1);
        const int x1 = in.range(x0, w - 1), y1 = in.range(y0, h - 1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) marks[static_cast<size_t>(y) * w + x] = code;
    }
    const int stroke = in.range(-1, 4);
    g.markerPending = false;  // every call replaces the pending marker image, a refused one too
    switch (in.byte() % 8) {
        case 0:
            setMarkerImage(w, h, nullptr, stroke);
            return;
        case 1:
            setMarkerImage(w + 1, h, marks.data(), stroke);
            return;
        case 2:
            setMarkerImage(0, h, marks.data(), stroke);
            return;
        default:
            break;
    }
    setMarkerImage(w, h, marks.data(), stroke);
    if (!g.ready) return;  // no picture loaded: refused
    for (int32_t& v : marks) v = std::clamp(v, 0, 255);
    g.marks = std::move(marks);
    g.markerPending = true;
}

enum class Buffers { Both, NoPreview, NoMask, Neither };

Buffers pickBuffers(FuzzInput& in) {
    const uint8_t b = in.byte() % 8;
    return b == 1 ? Buffers::NoPreview : b == 2 ? Buffers::NoMask : b == 3 ? Buffers::Neither
                                                                        : Buffers::Both;
}

void cut(FuzzInput& in) {
    const Buffers buffers = pickBuffers(in);
    std::vector<uint32_t> preview(g.opaque.size() + 1, kPreviewFill);
    Mask mask(g.opaque.size() + 1, kUntouched);
    const int rc = processSegment(g.w, g.h, g.w, buffers == Buffers::NoPreview ? nullptr
                                                  : buffers == Buffers::Neither ? nullptr
                                                                                : preview.data(),
                                  buffers == Buffers::NoMask || buffers == Buffers::Neither
                                      ? nullptr
                                      : mask.data());
    mask.pop_back();
    preview.pop_back();
    if (buffers != Buffers::Both || !g.ready) {
        FUZZ_CHECK(rc == 0 && untouched(mask), "a refused cut wrote the mask or returned %d", rc);
        return;
    }
    const bool hadMarker = g.markerPending;
    const bool cancelled = g.cancelPending;
    const bool written = !untouched(mask);
    if (written) {
        checkBinary(mask);
        FUZZ_CHECK(hadMarker && !cancelled, "a cut without a gesture or cancelled wrote a mask");
        g.push(mask);
    } else {
        FUZZ_CHECK(preview == g.opaque, "no result, but the preview is not the plain picture");
    }
    const bool teardown = g.finish();
    FUZZ_CHECK(rc == (teardown ? -1 : 0), "processSegment returned %d, teardown %d", rc,
               static_cast<int>(teardown));
    if (!teardown) g.exitPending = false;
}

void touchUp(FuzzInput& in) {
    const Buffers buffers = pickBuffers(in);
    std::vector<uint32_t> preview(g.opaque.size(), kPreviewFill);
    Mask mask(g.opaque.size(), kUntouched);
    const bool withPreview = buffers == Buffers::Both || buffers == Buffers::NoMask;
    const bool withMask = buffers == Buffers::Both || buffers == Buffers::NoPreview;
    cutOutImage(g.w, g.h, g.w, withPreview ? preview.data() : nullptr,
                withMask ? mask.data() : nullptr);
    if (!g.ready) {
        FUZZ_CHECK(untouched(mask), "a refused touch-up wrote the mask");
        return;
    }
    std::optional<Mask> expected;
    if (g.markerPending) {
        Mask edited = g.shownMask() ? *g.shownMask() : Mask(g.opaque.size(), kHostBackground);
        for (size_t k = 0; k < edited.size(); ++k) {
            if (g.marks[k] == 2) edited[k] = kHostObject;
            if (g.marks[k] == 1) edited[k] = kHostBackground;
        }
        g.push(edited);
        expected = edited;
    } else if (g.shownMask()) {
        expected = *g.shownMask();
    }
    if (withMask) {
        if (expected)
            FUZZ_CHECK(mask == *expected, "touch-up mask differs from the expected edit");
        else
            FUZZ_CHECK(untouched(mask), "touch-up with nothing to show wrote the mask");
    }
    if (withPreview && !expected)
        FUZZ_CHECK(preview == g.opaque, "touch-up with nothing to show: preview not plain");
    g.finish();
    g.exitPending = false;
}

void historyStep(FuzzInput& in, bool back) {
    const Buffers buffers = pickBuffers(in);
    std::vector<uint32_t> preview(g.opaque.size(), kPreviewFill);
    Mask mask(g.opaque.size(), kUntouched);
    uint32_t* p = buffers == Buffers::Both || buffers == Buffers::NoMask ? preview.data() : nullptr;
    uint8_t* m = buffers == Buffers::Both || buffers == Buffers::NoPreview ? mask.data() : nullptr;
    (back ? undo : redo)(p, m);
    if (buffers != Buffers::Both || !g.ready) {
        FUZZ_CHECK(untouched(mask), "a refused history step wrote the mask");
        return;
    }
    if (back && g.shown > 0) --g.shown;
    if (!back && g.shown < g.masks.size()) ++g.shown;
    if (const Mask* shown = g.shownMask()) {
        FUZZ_CHECK(mask == *shown, "%s delivered another mask than the one remembered",
                   back ? "undo" : "redo");
    } else {
        FUZZ_CHECK(untouched(mask), "history step to no mask wrote the mask");
        FUZZ_CHECK(preview == g.opaque, "history step to no mask: preview not plain");
    }
    g.finish();
    g.exitPending = false;
}

void checkQueries() {
    const int u = canUndo(), r = canRedo();
    if (!g.ready) {
        FUZZ_CHECK(u == 0 && r == 0, "canUndo %d canRedo %d without a picture", u, r);
        return;
    }
    FUZZ_CHECK(u == (g.shown >= 2 ? 1 : 0), "canUndo %d with %zu shown", u, g.shown);
    FUZZ_CHECK(r == (g.shown < g.masks.size() ? 1 : 0), "canRedo %d with %zu of %zu", r,
               g.shown, g.masks.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    // Each input starts Empty with no flag pending. A teardown by
    // processSegment leaves the exit request set; with no cancellation
    // pending, exitSegmentation clears it.
    deinitSegmentation();
    resetSegmentationInterface();
    exitSegmentation();
    g = Session();
    load(in);
    for (int n = 0; n < kMaxCommands && !in.empty(); ++n) {
        const int op = in.byte() % 16;
        switch (op) {
            case 0:
                load(in);
                break;
            case 1:
            case 2:
                setStroke(in);
                break;
            case 3:
            case 4:
                setMarks(in);
                break;
            case 5:
            case 6:
                cut(in);
                break;
            case 7:
            case 8:
                touchUp(in);
                break;
            case 9:
            case 10:
                historyStep(in, true);
                break;
            case 11:
                historyStep(in, false);
                break;
            case 12:
                resetSegmentationInterface();
                g.clearHistory();
                g.cancelPending = false;
                break;
            case 13:
                cancelSegmentation();
                g.cancelPending = true;
                break;
            case 14:
                exitSegmentation();
                g.exitPending = g.cancelPending;
                break;
            default:
                if (in.flag()) {
                    initSegmentationEngine(0);  // refused without a picture
                    if (g.ready) g.cancelPending = false;
                } else {
                    deinitSegmentation();
                    g.ready = false;
                    g.clearHistory();
                    g.markerPending = false;
                }
                break;
        }
        checkQueries();
    }
    deinitSegmentation();
    freeLocalBuffers();
    g = Session();
    return 0;
}
