// The clean-up after an adding outline: small object islands go, pinholes in
// the object are filled.
//
// Both passes number the 4-connected components with 32-bit labels, so there
// is no limit on how many a mask holds, and take each component's size from
// the same pass. The raw mask is background far from the object, so the
// labelling runs only on the box B = bounding box of the non-zero pixels
// grown by one pixel and clamped to the mask:
// - every object pixel lies in B, so the object components are those of B;
// - every pixel outside B is background, and so is every pixel of B's rim on
//   a side that is not the mask's border (it lies outside the bounding box).
//   Such a rim side is one straight run of background, so the pixels beyond
//   it (the strip between that side and the mask's border) all belong to the
//   background component of B that holds the side. The strips above and
//   below B span the mask's width, those left and right of it B's rows; they
//   do not overlap and cover everything outside B. A background component's
//   size is its size in B plus the strips its rim sides lead to, and a
//   component that is filled fills its strips too (only a mask a few pixels
//   narrow has strips that small). A side clamped at the mask's border has
//   no strip beyond it.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"

namespace {

constexpr double kIslandShare = 0.1;  // islands below this share of the largest go
constexpr int kPinholeLimit = 5;      // background components below this size are filled
constexpr uint8_t kObject = 255, kBackground = 0;

// Half-open box [x0, x1) x [y0, y1) in mask pixels.
struct Box {
    int x0, y0, x1, y1;
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
};

// Index of the first non-zero byte of row[from, to), or `to`.
int firstNonZero(const uint8_t* row, int from, int to) {
    int x = from;
    for (; x + 8 <= to; x += 8) {
        uint64_t word;
        std::memcpy(&word, row + x, sizeof word);
        if (word != 0) break;
    }
    while (x < to && row[x] == 0) ++x;
    return x;
}

// Index of the last non-zero byte of row[from, to), or from - 1.
int lastNonZero(const uint8_t* row, int from, int to) {
    int x = to;
    for (; x - 8 >= from; x -= 8) {
        uint64_t word;
        std::memcpy(&word, row + x - 8, sizeof word);
        if (word != 0) break;
    }
    while (x > from && row[x - 1] == 0) --x;
    return x - 1;
}

// The bounding box of the mask's non-zero pixels grown by one pixel and
// clamped to the mask. False when every pixel is zero.
bool grownObjectBox(const IplImage* mask, Box& box) {
    const int w = mask->width, h = mask->height;
    int minX = w, maxX = -1, minY = -1, maxY = -1;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = ZORV_Row(mask, y);
        const int left = firstNonZero(row, 0, w);
        if (left == w) continue;
        if (minY < 0) minY = y;
        maxY = y;
        minX = std::min(minX, left);
        // Only the part right of the columns found so far can widen the box.
        const int from = std::max(left, maxX + 1);
        if (from < w) maxX = std::max(maxX, lastNonZero(row, from, w));
    }
    if (minY < 0) return false;
    box.x0 = std::max(0, minX - 1);
    box.y0 = std::max(0, minY - 1);
    box.x1 = std::min(w, maxX + 2);
    box.y1 = std::min(h, maxY + 2);
    return true;
}

// Numbers the 4-connected components of the pixels of `region` equal to
// `value` (labels 1..n-1, 0 elsewhere) and returns n; sizes[k] is the pixel
// count of component k (sizes[0] is not used).
int labelComponents(const cv::Mat& region, uint8_t value, cv::Mat& selected, cv::Mat& labels,
                    std::vector<int64_t>& sizes) {
    cv::compare(region, cv::Scalar(value), selected, cv::CMP_EQ);
    cv::Mat stats, centroids;
    const int n = cv::connectedComponentsWithStats(selected, labels, stats, centroids, 4, CV_32S,
                                                   cv::CCL_DEFAULT);
    sizes.assign(static_cast<size_t>(n), 0);
    for (int k = 1; k < n; ++k) sizes[k] = stats.at<int>(k, cv::CC_STAT_AREA);
    return n;
}

// The background strips outside B (see the top of the file): each strip's
// rectangle in mask pixels, and the pixel of B (in B's coordinates) on the
// rim side it lies beyond.
struct Strip {
    cv::Rect area;
    cv::Point side;
};

std::vector<Strip> outsideStrips(const Box& b, int w, int h) {
    std::vector<Strip> strips;
    const int last = b.width() - 1, bottom = b.height() - 1;
    if (b.y0 > 0) strips.push_back({cv::Rect(0, 0, w, b.y0), cv::Point(0, 0)});
    if (b.y1 < h) strips.push_back({cv::Rect(0, b.y1, w, h - b.y1), cv::Point(0, bottom)});
    if (b.x0 > 0) strips.push_back({cv::Rect(0, b.y0, b.x0, b.height()), cv::Point(0, 0)});
    if (b.x1 < w)
        strips.push_back({cv::Rect(b.x1, b.y0, w - b.x1, b.height()), cv::Point(last, 0)});
    return strips;
}

// Sets region pixels whose component is flagged to `value`.
void paintFlagged(cv::Mat& region, const cv::Mat& labels, const std::vector<uint8_t>& flagged,
                  uint8_t value) {
    for (int y = 0; y < region.rows; ++y) {
        uint8_t* out = region.ptr<uint8_t>(y);
        const int* label = labels.ptr<int>(y);
        for (int x = 0; x < region.cols; ++x)
            if (flagged[label[x]]) out[x] = value;
    }
}

// Pass 1: object components of fewer than (int)(largest * 0.1) pixels become
// background.
void removeSmallIslands(cv::Mat& region, cv::Mat& selected, cv::Mat& labels,
                        std::vector<int64_t>& sizes) {
    const int n = labelComponents(region, kObject, selected, labels, sizes);
    int64_t largest = 0;
    for (int k = 1; k < n; ++k) largest = std::max(largest, sizes[k]);
    const int64_t limit = static_cast<int64_t>(static_cast<double>(largest) * kIslandShare);
    std::vector<uint8_t> small(static_cast<size_t>(n), 0);
    bool any = false;
    for (int k = 1; k < n; ++k) {
        small[k] = sizes[k] > 0 && sizes[k] < limit;
        any = any || small[k];
    }
    if (any) paintFlagged(region, labels, small, kBackground);
}

// Pass 2: background components of 1 to 4 pixels become object. Near a
// narrow border such a component may reach beyond B into a strip.
void fillPinholes(const Box& b, cv::Mat& whole, cv::Mat& region, cv::Mat& selected,
                  cv::Mat& labels, std::vector<int64_t>& sizes) {
    const int n = labelComponents(region, kBackground, selected, labels, sizes);
    const std::vector<Strip> strips = outsideStrips(b, whole.cols, whole.rows);
    for (const Strip& s : strips) sizes[labels.at<int>(s.side)] += s.area.area();
    std::vector<uint8_t> pinhole(static_cast<size_t>(n), 0);
    bool any = false;
    for (int k = 1; k < n; ++k) {
        pinhole[k] = sizes[k] > 0 && sizes[k] < kPinholeLimit;
        any = any || pinhole[k];
    }
    if (!any) return;
    paintFlagged(region, labels, pinhole, kObject);
    for (const Strip& s : strips)
        if (pinhole[labels.at<int>(s.side)]) whole(s.area).setTo(cv::Scalar(kObject));
}

}  // namespace

void ZORVSEHybrid::postProcessForLoop(IplImage* mask) {
    if (mask == nullptr) return;
    const int w = mask->width, h = mask->height;
    Box box{};
    if (!grownObjectBox(mask, box)) {
        // All background: one component of the whole mask.
        if (int64_t(w) * h < kPinholeLimit) cvSet(mask, cvScalarAll(kObject));
        return;
    }
    cv::Mat whole = cv::cvarrToMat(mask);
    cv::Mat region = whole(cv::Rect(box.x0, box.y0, box.width(), box.height()));
    cv::Mat selected, labels;
    std::vector<int64_t> sizes;
    removeSmallIslands(region, selected, labels, sizes);
    fillPinholes(box, whole, region, selected, labels, sizes);
}
