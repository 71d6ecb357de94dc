/*
 * Turns a working-size mask into a compact list of the full-size pixels around its boundary,
 * without building a full-size image. build maps full columns and rows to working ones, has
 * findUndecided collect the undecided columns of each row as runs, grows these by a pixel into the
 * band, then numbers the band pixels and gives them their codes. rowNeighbours reads only these
 * finished tables, so it needs a build that returned true. The threaded steps write per row, which
 * keeps the threads' output apart.
 */
#include "ZORVSEBandLayout.h"
#include "ZORVSETeam.h"

#include <opencv2/imgproc/imgproc_c.h>

#include <algorithm>
#include <cassert>

std::vector<int32_t> nearestSourceMap(int src, int dst) {
    // Two bytes hold a position up to 65535, hence the limit on src. Position 300 is stored as low
    // 44 and high 1 and comes back as 44 | (1 << 8) = 300.
    assert(src >= 1 && src <= 65535 && dst >= 1);
    // The positions as two one-row byte images (low and high byte), scaled
    // the way the labels are.
    IplImage* lowIn = cvCreateImage(cvSize(src, 1), IPL_DEPTH_8U, 1);
    IplImage* highIn = cvCreateImage(cvSize(src, 1), IPL_DEPTH_8U, 1);
    IplImage* lowOut = cvCreateImage(cvSize(dst, 1), IPL_DEPTH_8U, 1);
    IplImage* highOut = cvCreateImage(cvSize(dst, 1), IPL_DEPTH_8U, 1);
    unsigned char* low = ZORV_Row(lowIn, 0);
    unsigned char* high = ZORV_Row(highIn, 0);
    for (int i = 0; i < src; ++i) {
        low[i] = static_cast<unsigned char>(i & 0xFF);
        high[i] = static_cast<unsigned char>(i >> 8);
    }
    // Nearest neighbour copies bytes and never blends them, and both pairs of images have the same
    // sizes, so the low and high byte at one output position come from the same source position.
    cvResize(lowIn, lowOut, CV_INTER_NN);
    cvResize(highIn, highOut, CV_INTER_NN);
    std::vector<int32_t> map(static_cast<size_t>(dst));
    const unsigned char* lo = ZORV_Row(lowOut, 0);
    const unsigned char* hi = ZORV_Row(highOut, 0);
    for (int i = 0; i < dst; ++i) map[i] = lo[i] | (hi[i] << 8);
    cvReleaseImage(&lowIn);
    cvReleaseImage(&highIn);
    cvReleaseImage(&lowOut);
    cvReleaseImage(&highOut);
    return map;
}

namespace {

// The runs of `a` and `b` (each in order, not overlapping within itself) as
// one list in order, touching or overlapping runs joined.
template <typename Run>
void mergeRuns(const std::vector<Run>& a, const std::vector<Run>& b, std::vector<Run>& out) {
    // out is emptied before a and b are read, so it must be neither of them.
    out.clear();
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        const Run r = (j >= b.size() || (i < a.size() && a[i].first <= b[j].first)) ? a[i++] : b[j++];
        // Ends are inclusive, so the + 1 also joins runs that merely touch: {2, 4} and {5, 7}
        // become {2, 7}. The max keeps the longer end when one run lies inside the other.
        if (!out.empty() && r.first <= out.back().last + 1)
            out.back().last = std::max(out.back().last, r.last);
        else
            out.push_back(r);
    }
}

}  // namespace

void BandLayout::findUndecided(const IplImage* mask, const IplImage* wide, int radius,
                               std::vector<std::vector<Run>>& rows) const {
    const int ws = mask->width;
    const int W = static_cast<int>(m_columnOf.size()), H = static_cast<int>(m_rowOf.size());
    // Full columns runStart[c] .. runStart[c + 1] - 1 read from working column
    // c, and the working columns any of their windows reaches.
    std::vector<int32_t> runStart(static_cast<size_t>(ws) + 1), reachLo(ws), reachHi(ws);
    // x carries over from one c to the next, which relies on columnOf never decreasing. With
    // columnOf 0, 0, 0, 1, 1 and ws = 2, runStart becomes 0, 3, 5. A working column that no full
    // column reads gets an empty range.
    for (int c = 0, x = 0; c <= ws; ++c) {
        while (x < W && m_columnOf[x] < c) ++x;
        runStart[c] = x;
    }
    for (int c = 0; c < ws; ++c) {
        reachLo[c] = m_columnOf[std::max(0, runStart[c] - radius)];
        // The inner max matters for an empty range, where runStart[c + 1] - 1 would lie left of
        // runStart[c].
        reachHi[c] = m_columnOf[std::min(W - 1, std::max(runStart[c], runStart[c + 1] - 1) + radius)];
    }
    parallelRegion(teamFor(int64_t{H} * ws, kGrainCheap), [&](int t, int threads) {
        // Object pixels per working column over the working rows r0 .. r1 of
        // the current full row's window, as prefix sums over the columns.
        std::vector<int32_t> prefix(static_cast<size_t>(ws) + 1, 0);
        int r0 = -1, r1 = -1;
        forBlock(t, threads, 0, H, [&](int y) {
            const int top = m_rowOf[std::max(0, y - radius)];
            const int bottom = m_rowOf[std::min(H - 1, y + radius)];
            // Consecutive full rows often see the same working rows in their window, so the count
            // is redone only when that range changes. The initial -1 matches no real row and
            // forces the count for a thread's first row.
            if (top != r0 || bottom != r1) {
                r0 = top;
                r1 = bottom;
                for (int c = 0; c < ws; ++c) {
                    int32_t n = 0;
                    for (int r = r0; r <= r1; ++r) n += ZORV_Row(mask, r)[c] != 0;
                    prefix[c + 1] = prefix[c] + n;
                }
            }
            const int32_t tall = r1 - r0 + 1;
            const auto mixed = [&](int c0, int c1) {
                // Mixed means both labels occur: in a window of 3 columns by 2 rows, 1 to 5 object
                // pixels are mixed, 0 or 6 are not.
                const int32_t ones = prefix[c1 + 1] - prefix[c0];
                return ones > 0 && ones < (c1 - c0 + 1) * tall;
            };
            const unsigned char* wideRow = wide != nullptr ? ZORV_Row(wide, m_rowOf[y]) : nullptr;
            std::vector<Run>& runs = rows[y];
            runs.clear();
            const auto add = [&](int32_t first, int32_t last) {
                if (!runs.empty() && first <= runs.back().last + 1)
                    runs.back().last = std::max(runs.back().last, last);
                else
                    runs.push_back({first, last});
            };
            for (int c = 0; c < ws; ++c) {
                if (runStart[c] == runStart[c + 1]) continue;
                if (wideRow != nullptr && wideRow[c] != 0) {
                    // The full columns of a wide pixel are taken without a window test, so they
                    // are undecided even where the labels around them agree.
                    add(runStart[c], runStart[c + 1] - 1);
                    continue;
                }
                // This window covers the windows of all full columns in the range, so if it holds
                // a single label none of theirs can be mixed, and the test per column is skipped.
                if (!mixed(reachLo[c], reachHi[c])) continue;
                for (int x = runStart[c]; x < runStart[c + 1]; ++x)
                    if (mixed(m_columnOf[std::max(0, x - radius)],
                              m_columnOf[std::min(W - 1, x + radius)]))
                        add(x, x);
            }
        });
    });
}

bool BandLayout::build(const IplImage* mask, const IplImage* wide, int fullWidth, int fullHeight,
                       int radius) {
    assert(mask != nullptr && mask->nChannels == 1 && radius >= 1);
    assert(wide == nullptr || (wide->width == mask->width && wide->height == mask->height));
    m_columnOf = nearestSourceMap(mask->width, fullWidth);
    m_rowOf = nearestSourceMap(mask->height, fullHeight);
    xmin = ymin = 2147483647;
    xmax = ymax = -1;
    m_nodeCount = 0;
    m_rowStart.clear();
    m_columns.clear();
    m_codes.clear();

    std::vector<std::vector<Run>> undecided(static_cast<size_t>(fullHeight));
    findUndecided(mask, wide, radius, undecided);

    // Band runs of each row: the undecided runs of the row and of the rows
    // above and below, each widened by a pixel (the rings).
    std::vector<std::vector<Run>> band(static_cast<size_t>(fullHeight));
    std::vector<Run> widened, merged;
    for (int y = 0; y < fullHeight; ++y) {
        std::vector<Run>& out = band[y];
        for (int dy = -1; dy <= 1; ++dy) {
            if (y + dy < 0 || y + dy >= fullHeight) continue;
            widened.clear();
            // Widening can make runs of one row overlap: {4, 4} and {6, 6} turn into {3, 5} and
            // {5, 7}. They stay ordered by first column, which is enough for mergeRuns to join
            // them.
            for (const Run& r : undecided[y + dy])
                widened.push_back({std::max(0, r.first - 1), std::min(fullWidth - 1, r.last + 1)});
            mergeRuns(out, widened, merged);
            out.swap(merged);
        }
        if (out.empty()) continue;
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
        xmin = std::min(xmin, out.front().first);
        xmax = std::max(xmax, out.back().last);
    }
    if (xmax < 0 || ymax < 0) return false;

    // Ids: row after row of the box. Arc indices run to 8 per node.
    m_rowStart.resize(static_cast<size_t>(ymax - ymin + 2));
    int64_t next = 0;
    for (int y = ymin; y <= ymax; ++y) {
        m_rowStart[y - ymin] = static_cast<int32_t>(next);
        for (const Run& r : band[y]) next += r.last - r.first + 1;
        // At most 2^28 - 1 nodes pass, so the last arc index is 8 * (2^28 - 1) + 7 = 2^31 - 1, the
        // largest int32_t. The sum is 64-bit and is tested after each row, before it is narrowed.
        // On this exit the node count is still 0, though the box is already set.
        if (next >= (int64_t{1} << 28)) return false;
    }
    // The extra entry lets columnCount subtract for the last row too. A row inside the box without
    // band pixels has two equal starts and so a count of 0.
    m_rowStart[ymax - ymin + 1] = static_cast<int32_t>(next);
    m_nodeCount = static_cast<int32_t>(next);
    m_columns.resize(static_cast<size_t>(next));
    m_codes.resize(static_cast<size_t>(next));
    parallelFor(teamFor(next, kGrainCheap), ymin, ymax + 1, [&](int y) {
        const unsigned char* labels = ZORV_Row(mask, m_rowOf[y]);
        const std::vector<Run>& own = undecided[y];
        size_t u = 0;
        // The first id of the row is already known, so rows can be filled in any order, each
        // writing its own range of ids.
        int32_t id = m_rowStart[y - ymin];
        for (const Run& r : band[y])
            for (int32_t x = r.first; x <= r.last; ++x, ++id) {
                while (u < own.size() && own[u].last < x) ++u;
                // The undecided runs and x both ascend, so u never has to move back. A band pixel
                // outside these runs is a ring pixel and takes the side of its upscaled label.
                const bool open = u < own.size() && own[u].first <= x;
                m_columns[id] = x;
                m_codes[id] = open ? kTrimapUndecided
                              : labels[m_columnOf[x]] != 0 ? kTrimapForeground
                                                           : kTrimapBackground;
            }
    });
    return true;
}

namespace {

// Ids of columns x-1, x and x+1 among `cols` (ascending, ids from base), found
// with a cursor that only moves forward as x grows.
struct RowCursor {
    const int32_t* cols = nullptr;
    int32_t size = 0;
    int32_t base = 0;
    int32_t at = 0;

    void find(int x, int32_t none, int32_t* before, int32_t* same, int32_t* after) {
        *before = *same = *after = none;
        if (cols == nullptr) return;
        const int32_t* c = cols;
        while (at < size && c[at] < x - 1) ++at;
        // The search goes on from a copy, because the next x may need the same entries again. With
        // cols {3, 4, 6}, base 10 and x = 5, at stops at index 1, before becomes 11, same stays
        // none and after becomes 12.
        int32_t k = at;
        if (k < size && c[k] == x - 1) *before = base + k++;
        if (k < size && c[k] == x) *same = base + k++;
        if (k < size && c[k] == x + 1) *after = base + k;
    }
};

}  // namespace

// y must lie in ymin .. ymax, and out needs room for 8 * columnCount(y) ids. A cursor without
// columns, as above the first or below the last row, answers none.
void BandLayout::rowNeighbours(int y, int32_t none, int32_t* out) const {
    const int32_t* own = columns(y);
    const int32_t base = rowStart(y);
    RowCursor up, down;
    if (y > ymin) {
        up.cols = columns(y - 1);
        up.size = columnCount(y - 1);
        up.base = rowStart(y - 1);
    }
    if (y < ymax) {
        down.cols = columns(y + 1);
        down.size = columnCount(y + 1);
        down.base = rowStart(y + 1);
    }
    const size_t n = static_cast<size_t>(columnCount(y));
    for (size_t k = 0; k < n; ++k) {
        const int x = own[k];
        const int32_t id = base + static_cast<int32_t>(k);
        int32_t* t = out + 8 * k;
        t[0] = (k > 0 && own[k - 1] == x - 1) ? id - 1 : none;      // left
        up.find(x, none, &t[1], &t[2], &t[3]);                       // upper-left, up, upper-right
        t[4] = (k + 1 < n && own[k + 1] == x + 1) ? id + 1 : none;  // right
        // The slots run round the pixel, so slot k and slot (k + 4) % 8 point in opposite
        // directions; that is why the lower row is passed in reverse.
        down.find(x, none, &t[7], &t[6], &t[5]);  // lower-left, down, lower-right
    }
}
