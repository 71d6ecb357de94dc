#include "ZORVSEBrushBand.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>

#include "MaskRows.h"
#include "ZORVSECancel.h"
#include "ZORVSEImage.h"
#include "ZORVSELabels.h"
#include "ZORVSETeam.h"

namespace {

// Columns that a thread grows at a time in the vertical pass: a strip this
// wide and as tall as the band stays in the core's cache through its passes.
constexpr int kStripWidth = 128;
// Bytes that a vector pass computes before it stores them: a fixed count the
// compiler turns into a few vector instructions.
constexpr size_t kChunk = 64;

// Buffers that every pass writes before it reads them: not cleared first,
// and their pages are first touched by the threads that use them.
using Bytes = std::unique_ptr<uint8_t[]>;
Bytes uninitialised(size_t n) {
    return Bytes(new uint8_t[n]);
}

// The half-open box [x0, x1) x [y0, y1).
struct Box {
    int x0, y0, x1, y1;
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    int64_t area() const { return int64_t{width()} * height(); }
};

// One past the last non-zero byte of row[x0, w); x0 when there is none.
int endOfMarks(const uint8_t* row, int x0, int w) {
    int x = w;
    while (x - 8 >= x0 && maskrows::load8(row + x - 8) == 0) x -= 8;
    while (x > x0 && row[x - 1] == 0) --x;
    return x;
}

// Box of the marker's non-zero pixels; empty when there is none. The scan
// reads a word at a time: a unit of work is a word.
Box markedBox(const IplImage* marker) {
    const int w = marker->width, h = marker->height;
    const Box none{w, h, 0, 0};
    const auto mark = [&](Box& b, int y) {
        const uint8_t* row = ZORV_Row(marker, y);
        const int first = maskrows::skipValue(row, 0, w, 0);
        if (first == w) return;
        b.x0 = std::min(b.x0, first);
        b.x1 = std::max(b.x1, endOfMarks(row, first, w));
        b.y0 = std::min(b.y0, y);
        b.y1 = std::max(b.y1, y + 1);
    };
    const auto join = [](const Box& a, const Box& b) {
        return Box{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
                   std::max(a.y1, b.y1)};
    };
    return parallelReduce(teamFor(int64_t{w} * h / 8, kGrainCheap), 0, h, none, mark, join);
}

// b[j] = max(b[j], b[j + d]) for j in [0, n), d > 0, as a loop over rising j
// does it: every b[j + d] is read before it is written.
void maxWithShifted(uint8_t* b, size_t n, size_t d) {
    size_t j = 0;
    for (; j + kChunk <= n; j += kChunk) {
        uint8_t t[kChunk];
        for (size_t l = 0; l < kChunk; ++l) t[l] = std::max(b[j + l], b[j + d + l]);
        std::memcpy(b + j, t, kChunk);
    }
    if (j == n) return;
    const size_t rest = n - j;
    uint8_t t[kChunk] = {}, u[kChunk] = {};
    std::memcpy(t, b + j, rest);
    std::memcpy(u, b + j + d, rest);
    for (size_t l = 0; l < kChunk; ++l) t[l] = std::max(t[l], u[l]);
    std::memcpy(b + j, t, rest);
}

// `row` holds `count` bytes. Afterwards row[i], for i in [0, count - window],
// is the largest of row[i, i + window). Doubling: after the pass of shift s
// every byte is the largest of the 2 s from it on; one last shift covers what
// is left.
void slidingMaxOfRow(uint8_t* row, int count, int window) {
    assert(window >= 1 && count >= window);
    int span = 1;
    for (; 2 * span <= window; span *= 2)
        maxWithShifted(row, static_cast<size_t>(count - span), static_cast<size_t>(span));
    if (span < window)
        maxWithShifted(row, static_cast<size_t>(count - window + 1),
                       static_cast<size_t>(window - span));
}

// out = max(a, b), lane by lane, over one element of a strip; out may be a or b.
void maxOfLanes(uint8_t* out, const uint8_t* a, const uint8_t* b) {
    uint8_t t[kStripWidth];
    for (int l = 0; l < kStripWidth; ++l) t[l] = std::max(a[l], b[l]);
    std::memcpy(out, t, kStripWidth);
}

// A strip holds `count` elements of kStripWidth bytes. Afterwards element i
// of `largest`, for i in [0, count - window], is the lane-wise largest of the
// strip's elements [i, i + window) (van Herk, Gil and Werman: the suffix
// maxima of blocks of `window` elements, and in place the prefix maxima; a
// window from i is the suffix of its first block and the prefix of the next).
// `strip` is overwritten.
void slidingMaxOfStrip(uint8_t* strip, uint8_t* largest, int count, int window) {
    assert(window >= 1 && count >= window);
    auto element = [](uint8_t* s, int i) { return s + static_cast<size_t>(i) * kStripWidth; };
    for (int begin = 0; begin < count; begin += window) {
        const int end = std::min(count, begin + window);
        std::memcpy(element(largest, end - 1), element(strip, end - 1), kStripWidth);
        for (int i = end - 2; i >= begin; --i)
            maxOfLanes(element(largest, i), element(strip, i), element(largest, i + 1));
        for (int i = begin + 1; i < end; ++i)
            maxOfLanes(element(strip, i), element(strip, i - 1), element(strip, i));
    }
    for (int i = 0; i + window <= count; ++i)
        maxOfLanes(element(largest, i), element(largest, i), element(strip, i + window - 1));
}

// row[x] = grown[x] for x in [0, n), except that a LABEL_UNKNOWN pixel that
// grows to `brushed` becomes `band`.
void writeGrownRow(uint8_t* row, const uint8_t* grown, int n, uint8_t brushed, uint8_t band) {
    auto grownCode = [=](uint8_t before, uint8_t g) {
        return g == brushed && before == LABEL_UNKNOWN ? band : g;
    };
    const size_t count = static_cast<size_t>(n);
    size_t x = 0;
    for (; x + kChunk <= count; x += kChunk) {
        uint8_t t[kChunk];
        for (size_t l = 0; l < kChunk; ++l) t[l] = grownCode(row[x + l], grown[x + l]);
        std::memcpy(row + x, t, kChunk);
    }
    for (; x < count; ++x) row[x] = grownCode(row[x], grown[x]);
}

// The vertical pass's result, strip by strip: strip s covers the columns
// [marks.x0 + s * kStripWidth, + kStripWidth) (in the last strip only those
// before marks.x1 count), and its element i, for picture row grown.y0 + i, the
// largest of the marker's rows [y - r, y + r] in them. Each strip is one
// thread's contiguous work, with room for the passes' 2 r extra elements.
struct ColumnMaxima {
    int strips = 0, elements = 0;
    Bytes bytes;
    size_t stripBytes() const { return static_cast<size_t>(elements) * kStripWidth; }
    uint8_t* strip(int s) const { return bytes.get() + static_cast<size_t>(s) * stripBytes(); }
};

// The vertical pass over the marked columns; strips run in parallel. False
// when cancelled.
bool growColumns(const IplImage* marker, const Box& marks, const Box& grown, int r,
                 ColumnMaxima& maxima) {
    // Element i of a strip is picture row grown.y0 - r + i: every window is
    // whole, and rows outside the marks are 0.
    maxima.strips = (marks.width() + kStripWidth - 1) / kStripWidth;
    maxima.elements = grown.height() + 2 * r;
    maxima.bytes = uninitialised(static_cast<size_t>(maxima.strips) * maxima.stripBytes());
    const int team = std::min(maxima.strips, teamFor(grown.area(), kGrainCheap));
    const Bytes scratch = uninitialised(static_cast<size_t>(team) * maxima.stripBytes());
    parallelForDynamic(team, 0, maxima.strips, 1, [&](int s) {
        if (ZORV_RequestCancelled()) return;
        const int c0 = marks.x0 + s * kStripWidth, lanes = std::min(kStripWidth, marks.x1 - c0);
        uint8_t* rows = scratch.get() + static_cast<size_t>(threadIndex()) * maxima.stripBytes();
        for (int i = 0; i < maxima.elements; ++i) {
            const int y = grown.y0 - r + i;
            uint8_t* e = rows + static_cast<size_t>(i) * kStripWidth;
            if (y < marks.y0 || y >= marks.y1) {
                std::memset(e, 0, kStripWidth);
            } else if (lanes == kStripWidth) {
                std::memcpy(e, ZORV_Row(marker, y) + c0, kStripWidth);  // a few vector moves
            } else {
                std::memcpy(e, ZORV_Row(marker, y) + c0, lanes);
                std::memset(e + lanes, 0, kStripWidth - lanes);
            }
        }
        slidingMaxOfStrip(rows, maxima.strip(s), maxima.elements, 2 * r + 1);
    });
    return !ZORV_RequestCancelled();
}

// The horizontal pass over the vertical one's maxima, written into the
// marker's grown box with the band's code; rows run in parallel. False when
// cancelled.
bool growRows(IplImage* marker, const Box& marks, const Box& grown, int r,
              const ColumnMaxima& maxima, uint8_t brushed, uint8_t band) {
    // Element j of a row is picture column grown.x0 - r + j; the last strip
    // is copied whole, into the room past the row.
    const int padded = grown.width() + 2 * r, room = padded + kStripWidth;
    const int lead = marks.x0 - (grown.x0 - r), trail = padded - lead - marks.width();
    assert(lead >= r && trail >= r);
    const int team = teamFor(grown.area(), kGrainCheap);
    const Bytes scratch = uninitialised(static_cast<size_t>(team) * room);
    parallelForDynamic(team, 0, grown.height(), 16, [&](int i) {
        if (ZORV_RequestCancelled()) return;
        uint8_t* buf = scratch.get() + static_cast<size_t>(threadIndex()) * room;
        std::memset(buf, 0, lead);
        for (int s = 0; s < maxima.strips; ++s)
            std::memcpy(buf + lead + s * kStripWidth,
                        maxima.strip(s) + static_cast<size_t>(i) * kStripWidth, kStripWidth);
        std::memset(buf + lead + marks.width(), 0, trail);
        slidingMaxOfRow(buf, padded, 2 * r + 1);
        writeGrownRow(ZORV_Row(marker, grown.y0 + i) + grown.x0, buf, grown.width(), brushed, band);
    });
    return !ZORV_RequestCancelled();
}

}  // namespace

bool growBrushBand(IplImage* marker, int radius, unsigned char brushed, unsigned char band) {
    assert(marker != nullptr && marker->nChannels == 1 && marker->depth == IPL_DEPTH_8U);
    if (radius <= 0) return true;
    const Box marks = markedBox(marker);
    if (marks.empty()) return true;
    const Box grown{std::max(0, marks.x0 - radius), std::max(0, marks.y0 - radius),
                    std::min(marker->width, marks.x1 + radius),
                    std::min(marker->height, marks.y1 + radius)};
    ColumnMaxima maxima;
    return growColumns(marker, marks, grown, radius, maxima) &&
           growRows(marker, marks, grown, radius, maxima, brushed, band);
}
