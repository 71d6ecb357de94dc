#include "ZORVSEBandLayout.h"

#include <opencv2/imgproc/imgproc_c.h>

#include <algorithm>
#include <cassert>

std::vector<int32_t> nearestSourceMap(int src, int dst) {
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

bool BandLayout::build(const IplImage* trimap, int fullWidth, int fullHeight) {
    assert(trimap != nullptr && trimap->nChannels == 1);
    m_trimap = trimap;
    const int ws = trimap->width, hs = trimap->height;
    m_columnOf = nearestSourceMap(ws, fullWidth);
    m_rowOf = nearestSourceMap(hs, fullHeight);
    xmin = ymin = 2147483647;
    xmax = ymax = -1;

    // Band columns per working row: the full columns whose working column is
    // in the band on that row.
    m_columns.assign(static_cast<size_t>(hs), {});
    std::vector<char> rowInBand(static_cast<size_t>(hs), 0);
    for (int r = 0; r < hs; ++r) {
        const unsigned char* codes = ZORV_Row(trimap, r);
        std::vector<int32_t>& cols = m_columns[r];
        for (int x = 0; x < fullWidth; ++x)
            if (codes[m_columnOf[x]] != kTrimapExcluded) cols.push_back(x);
        if (!cols.empty()) {
            rowInBand[r] = 1;
            xmin = std::min(xmin, cols.front());
            xmax = std::max(xmax, cols.back());
        }
    }
    for (int y = 0; y < fullHeight; ++y) {
        if (!rowInBand[m_rowOf[y]]) continue;
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
    }
    m_nodeCount = 0;
    m_rowStart.clear();
    if (xmax < 0 || ymax < 0) return false;

    // Ids: row after row of the box. Arc indices run to 8 per node.
    m_rowStart.resize(static_cast<size_t>(ymax - ymin + 1));
    int64_t next = 0;
    for (int y = ymin; y <= ymax; ++y) {
        m_rowStart[y - ymin] = static_cast<int32_t>(next);
        next += static_cast<int64_t>(columns(y).size());
        if (next >= (int64_t{1} << 28)) return false;
    }
    m_nodeCount = static_cast<int32_t>(next);
    return true;
}

namespace {

// Ids of columns x-1, x and x+1 among `cols` (ascending, ids from base), found
// with a cursor that only moves forward as x grows.
struct RowCursor {
    const std::vector<int32_t>* cols = nullptr;
    int32_t base = 0;
    size_t at = 0;

    void find(int x, int32_t none, int32_t* before, int32_t* same, int32_t* after) {
        *before = *same = *after = none;
        if (cols == nullptr) return;
        const std::vector<int32_t>& c = *cols;
        while (at < c.size() && c[at] < x - 1) ++at;
        size_t k = at;
        if (k < c.size() && c[k] == x - 1) *before = base + static_cast<int32_t>(k++);
        if (k < c.size() && c[k] == x) *same = base + static_cast<int32_t>(k++);
        if (k < c.size() && c[k] == x + 1) *after = base + static_cast<int32_t>(k);
    }
};

}  // namespace

void BandLayout::rowNeighbours(int y, int32_t none, int32_t* out) const {
    const std::vector<int32_t>& own = columns(y);
    const int32_t base = rowStart(y);
    RowCursor up, down;
    if (y > ymin) {
        up.cols = &columns(y - 1);
        up.base = rowStart(y - 1);
    }
    if (y < ymax) {
        down.cols = &columns(y + 1);
        down.base = rowStart(y + 1);
    }
    const size_t n = own.size();
    for (size_t k = 0; k < n; ++k) {
        const int x = own[k];
        const int32_t id = base + static_cast<int32_t>(k);
        int32_t* t = out + 8 * k;
        t[0] = (k > 0 && own[k - 1] == x - 1) ? id - 1 : none;      // left
        up.find(x, none, &t[1], &t[2], &t[3]);                       // upper-left, up, upper-right
        t[4] = (k + 1 < n && own[k + 1] == x + 1) ? id + 1 : none;  // right
        down.find(x, none, &t[7], &t[6], &t[5]);  // lower-left, down, lower-right
    }
}
