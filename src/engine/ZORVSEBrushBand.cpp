#include "ZORVSEBrushBand.h"

#include <omp.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <vector>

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

// Box of the marker's non-zero pixels; empty when there is none.
Box markedBox(const IplImage* marker) {
    const int w = marker->width, h = marker->height;
    int x0 = w, y0 = h, x1 = 0, y1 = 0;
#pragma omp parallel for schedule(static) reduction(min : x0, y0) reduction(max : x1, y1) \
    num_threads(teamFor(int64_t{w} * h, kGrainCheap))
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = ZORV_Row(marker, y);
        const int first = maskrows::skipValue(row, 0, w, 0);
        if (first == w) continue;
        x0 = std::min(x0, first);
        x1 = std::max(x1, endOfMarks(row, first, w));
        y0 = std::min(y0, y);
        y1 = std::max(y1, y + 1);
    }
    return {x0, y0, x1, y1};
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
    for (; j < n; ++j) b[j] = std::max(b[j], b[j + d]);
}

// `buf` holds `count` elements of `lanes` bytes. Afterwards element i, for i
// in [0, count - window], is the lane-wise largest of elements
// [i, i + window). Doubling: after the pass of shift s every element is the
// largest of the 2 s from it on; one last shift covers what is left.
void slidingMax(uint8_t* buf, int count, int lanes, int window) {
    assert(window >= 1 && count >= window && lanes > 0);
    const size_t L = static_cast<size_t>(lanes);
    int span = 1;
    for (; 2 * span <= window; span *= 2)
        maxWithShifted(buf, static_cast<size_t>(count - span) * L, static_cast<size_t>(span) * L);
    if (span < window)
        maxWithShifted(buf, static_cast<size_t>(count - window + 1) * L,
                       static_cast<size_t>(window - span) * L);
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

// The vertical running maximum of the marked columns: row i of `columns`
// (marks.width() bytes a row) is, for picture row y = grown.y0 + i, the
// largest of the marker's rows [y - r, y + r] between marks.x0 and marks.x1.
// Strips of columns run in parallel; false when cancelled.
bool growColumns(const IplImage* marker, const Box& marks, const Box& grown, int r,
                 uint8_t* columns) {
    // Element i of a strip is picture row grown.y0 - r + i: every window is
    // whole, and rows outside the marks are 0.
    const int padded = grown.height() + 2 * r;
    const int strips = (marks.width() + kStripWidth - 1) / kStripWidth;
    const int team = std::min(strips, teamFor(grown.area(), kGrainCheap));
    const size_t stripBytes = static_cast<size_t>(padded) * kStripWidth;
    std::vector<uint8_t> scratch(static_cast<size_t>(team) * stripBytes);
#pragma omp parallel for schedule(dynamic) num_threads(team)
    for (int s = 0; s < strips; ++s) {
        if (ZORV_RequestCancelled()) continue;
        const int c0 = s * kStripWidth, lanes = std::min(kStripWidth, marks.width() - c0);
        uint8_t* buf = scratch.data() + static_cast<size_t>(omp_get_thread_num()) * stripBytes;
        for (int i = 0; i < padded; ++i) {
            const int y = grown.y0 - r + i;
            uint8_t* e = buf + static_cast<size_t>(i) * lanes;
            if (y < marks.y0 || y >= marks.y1)
                std::memset(e, 0, lanes);
            else
                std::memcpy(e, ZORV_Row(marker, y) + marks.x0 + c0, lanes);
        }
        slidingMax(buf, padded, lanes, 2 * r + 1);
        for (int i = 0; i < grown.height(); ++i)
            std::memcpy(columns + static_cast<size_t>(i) * marks.width() + c0,
                        buf + static_cast<size_t>(i) * lanes, lanes);
    }
    return !ZORV_RequestCancelled();
}

// The horizontal running maximum of `columns` (see growColumns), written
// into the marker's grown box with the band's code. Rows run in parallel;
// false when cancelled.
bool growRows(IplImage* marker, const Box& marks, const Box& grown, int r, const uint8_t* columns,
              uint8_t brushed, uint8_t band) {
    // Element j of a row is picture column grown.x0 - r + j.
    const int padded = grown.width() + 2 * r;
    const int lead = marks.x0 - (grown.x0 - r), trail = padded - lead - marks.width();
    assert(lead >= r && trail >= r);
    const int team = teamFor(grown.area(), kGrainCheap);
    std::vector<uint8_t> scratch(static_cast<size_t>(team) * padded);
#pragma omp parallel for schedule(dynamic, 16) num_threads(team)
    for (int i = 0; i < grown.height(); ++i) {
        if (ZORV_RequestCancelled()) continue;
        uint8_t* buf = scratch.data() + static_cast<size_t>(omp_get_thread_num()) * padded;
        std::memset(buf, 0, lead);
        std::memcpy(buf + lead, columns + static_cast<size_t>(i) * marks.width(), marks.width());
        std::memset(buf + lead + marks.width(), 0, trail);
        slidingMax(buf, padded, 1, 2 * r + 1);
        writeGrownRow(ZORV_Row(marker, grown.y0 + i) + grown.x0, buf, grown.width(), brushed,
                      band);
    }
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
    std::vector<uint8_t> columns(static_cast<size_t>(grown.height()) * marks.width());
    return growColumns(marker, marks, grown, radius, columns.data()) &&
           growRows(marker, marks, grown, radius, columns.data(), brushed, band);
}
