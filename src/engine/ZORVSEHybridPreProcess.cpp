// Trimming the working region before the cuts: black bars first, then the
// flat margins, frames or mats around the picture's content. A margin the
// content scan finds but that is not flat is never taken as definite
// background: it only becomes probable background (see keepFlatMargins).
#include <opencv2/imgproc/imgproc_c.h>

#include <algorithm>
#include <cassert>
#include <opencv2/imgproc.hpp>

#include "ZORVSEContentScan.h"
#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSELabels.h"
#include "ZORVSELog.h"
#include "ZORVSEMarker.h"

namespace {

// A line is black when all its channel values add up to 0.
bool columnIsBlack(const IplImage* image, int c) {
    const int channels = image->nChannels;
    for (int r = 0; r < image->height; ++r) {
        const unsigned char* p = ZORV_Row(image, r) + c * channels;
        for (int k = 0; k < channels; ++k)
            if (p[k] != 0) return false;
    }
    return true;
}

bool rowIsBlack(const IplImage* image, int r) {
    const unsigned char* row = ZORV_Row(image, r);
    const int n = image->width * image->nChannels;
    return std::all_of(row, row + n, [](unsigned char v) { return v == 0; });
}

// A margin the content scan found without content but that is not flat
// (see keepFlatMargins) is not taken away: its probable-foreground pixels
// become probable background, evidence for the background model that every
// cut may still give to the object. Region coordinates.
void markRoughMargins(const Margins& rough) {
    IplImage* labels = ZORVSEMarker::m_labelImage;
    const int x0 = ZORVSEMarker::m_xMinBBox, y0 = ZORVSEMarker::m_yMinBBox;
    for (const cv::Rect& margin : {rough.left, rough.top, rough.right, rough.bottom}) {
        for (int r = margin.y; r < margin.y + margin.height; ++r) {
            unsigned char* row = ZORV_Row(labels, y0 + r) + x0;
            for (int c = margin.x; c < margin.x + margin.width; ++c)
                if (row[c] == LABEL_PR_FG) row[c] = LABEL_PR_BG;
        }
    }
}

}  // namespace

void ZORVSEHybrid::shrinkRegion(int x, int y, int w, int h) {
    IplImage* labels = ZORVSEMarker::m_labelImage;
    assert(labels != nullptr);
    const int x0 = ZORVSEMarker::m_xMinBBox, y0 = ZORVSEMarker::m_yMinBBox;
    const int cols = m_boundWidth, rows = m_boundHeight;
    assert(x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= cols && y + h <= rows);

    // The user's definite-foreground marks are never made background, and
    // the region does not shrink past them: each side of the rectangle is
    // moved out until every mark of the old region lies strictly inside it
    // (or, for a mark on the old region's own edge, up to that edge).
    int fxMin = cols, fxMax = -1, fyMin = rows, fyMax = -1;
    for (int r = 0; r < rows; ++r) {
        const unsigned char* row = ZORV_Row(labels, y0 + r) + x0;
        for (int c = 0; c < cols; ++c) {
            if (row[c] != LABEL_FG) continue;
            fxMin = std::min(fxMin, c);
            fxMax = std::max(fxMax, c);
            fyMin = std::min(fyMin, r);
            fyMax = std::max(fyMax, r);
        }
    }
    int right = x + w - 1, bottom = y + h - 1;
    if (fxMax >= 0) {
        x = std::max(0, std::min(x, fxMin - 1));
        y = std::max(0, std::min(y, fyMin - 1));
        right = std::min(cols - 1, std::max(right, fxMax + 1));
        bottom = std::min(rows - 1, std::max(bottom, fyMax + 1));
    }

    // Everything on or outside the rectangle's edges is definite background.
    for (int r = 0; r < rows; ++r) {
        unsigned char* row = ZORV_Row(labels, y0 + r) + x0;
        const bool outsideRow = r <= y || r >= bottom;
        for (int c = 0; c < cols; ++c)
            if ((outsideRow || c <= x || c >= right) && row[c] != LABEL_FG) row[c] = LABEL_BG;
    }
    m_boundWidth = right - x + 1;
    m_boundHeight = bottom - y + 1;
    ZORVSEMarker::m_xMinBBox += x;
    ZORVSEMarker::m_yMinBBox += y;
}

void ZORVSEHybrid::removeBlackRegion() {
    IplImage* crop = cropImage(ZORVSEMarker::m_srcImage);
    if (crop == nullptr) return;
    const int cols = crop->width, rows = crop->height;
    int left = 0, right = cols - 1, top = 0, bottom = rows - 1;
    while (left < cols && columnIsBlack(crop, left)) ++left;
    while (right >= 0 && columnIsBlack(crop, right)) --right;
    while (top < rows && rowIsBlack(crop, top)) ++top;
    while (bottom >= 0 && rowIsBlack(crop, bottom)) --bottom;
    cvReleaseImage(&crop);

    const bool noMargin = left == 0 && right == cols - 1 && top == 0 && bottom == rows - 1;
    const bool allBlack = left >= cols || right < 0 || top >= rows || bottom < 0;
    if (noMargin || allBlack) return;
    shrinkRegion(left, top, right - left + 1, bottom - top + 1);
}

void ZORVSEHybrid::preProcess() {
    removeBlackRegion();
    IplImage* crop = cropImage(ZORVSEMarker::m_srcImage);
    if (crop == nullptr) {
        // cropImage has logged; an empty region gets the size message too.
        ZORV_CheckImageSize(m_boundWidth, m_boundHeight, "preProcess", 2871);
        return;
    }
    IplImage* grey = ZORV_CreateMask(crop->width, crop->height, "preProcess", 2871);
    if (grey == nullptr) {
        cvReleaseImage(&crop);
        return;
    }
    cvCvtColor(crop, grey, CV_BGR2GRAY);
    const cv::Mat g = cv::cvarrToMat(grey, true);
    cvReleaseImage(&crop);
    cvReleaseImage(&grey);

    cv::Rect content;
    if (!findContentRect(g, gradientMagnitude(g), content)) return;
    const Margins rough = keepFlatMargins(g, content);
    markRoughMargins(rough);
    const bool wholeCrop =
        content.x == 0 && content.y == 0 && content.width == g.cols && content.height == g.rows;
    if (wholeCrop) return;
    shrinkRegion(content.x, content.y, content.width, content.height);
}
