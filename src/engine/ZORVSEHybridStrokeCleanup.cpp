// The clean-up after a brush stroke: of what the cut changed in the stroke's
// direction, only the changes the stroke reaches stay. A change is reached
// when it is 4-connected, through changed pixels, to a pixel of the stroke's
// path: every pixel of the straight segments between consecutive points, as
// an 8-connected line draws them, or the one point of a single-point stroke.
// Everything else takes the previous result.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <vector>

#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSELabels.h"
#include "ZORVSELog.h"
#include "ZORVSEMarker.h"

namespace {

constexpr uint8_t kUnchanged = 0, kChanged = 127, kReached = 255;

// marks = 127 where the cut holds `brought` and the previous result the
// other value, 0 elsewhere.
void markChanges(const IplImage* mask, const IplImage* prev, uint8_t brought, IplImage* marks) {
    const uint8_t before = brought == 255 ? 0 : 255;
    for (int y = 0; y < mask->height; ++y) {
        const uint8_t* now = ZORV_Row(mask, y);
        const uint8_t* was = ZORV_Row(prev, y);
        uint8_t* mark = ZORV_Row(marks, y);
        for (int x = 0; x < mask->width; ++x)
            mark[x] = (now[x] == brought && was[x] == before) ? kChanged : kUnchanged;
    }
}

// Fills the changed component under (x, y) with 255, if there is one.
void reachFrom(cv::Mat& marks, cv::Point p) {
    if (p.x < 0 || p.y < 0 || p.x >= marks.cols || p.y >= marks.rows) return;
    if (marks.at<uint8_t>(p) != kChanged) return;
    cv::floodFill(marks, p, cv::Scalar(kReached), nullptr, cv::Scalar(0), cv::Scalar(0), 4);
}

// Reaches from every pixel of the stroke's path. A trailing lone value is
// not a point.
void reachFromStroke(cv::Mat& marks, const std::vector<int32_t>& values) {
    const size_t count = values.size() / 2;
    if (count == 1) reachFrom(marks, cv::Point(values[0], values[1]));
    for (size_t k = 1; k < count; ++k) {
        const cv::Point a(values[2 * k - 2], values[2 * k - 1]);
        const cv::Point b(values[2 * k], values[2 * k + 1]);
        cv::LineIterator line(marks, a, b, 8);
        for (int i = 0; i < line.count; ++i, ++line) reachFrom(marks, line.pos());
    }
}

// mask = previous result, except the reached changes, which get `brought`.
void keepReached(IplImage* mask, const IplImage* prev, uint8_t brought, const IplImage* marks) {
    for (int y = 0; y < mask->height; ++y) {
        uint8_t* out = ZORV_Row(mask, y);
        const uint8_t* was = ZORV_Row(prev, y);
        const uint8_t* mark = ZORV_Row(marks, y);
        for (int x = 0; x < mask->width; ++x) out[x] = mark[x] == kReached ? brought : was[x];
    }
}

}  // namespace

void ZORVSEHybrid::postProcessForStroke(IplImage* mask) {
    const IplImage* prev = ZORVSEMarker::m_prevResult;
    if (prev == nullptr || mask == nullptr) return;
    // Logs MEMORY_CRASH and gives null for a size below 1.
    IplImage* marks = ZORV_CreateMask(mask->width, mask->height, "postProcessForStroke", 1694);
    if (marks == nullptr) return;
    if (prev->width != mask->width || prev->height != mask->height) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR,
                      "postProcessForStroke: previous result %d x %d does not match the mask "
                      "%d x %d",
                      prev->width, prev->height, mask->width, mask->height);
        cvReleaseImage(&marks);
        return;
    }
    const uint8_t brought = isAddingStroke(ZORVSEMarker::currentStroke.strokeType) ? 255 : 0;
    markChanges(mask, prev, brought, marks);
    cv::Mat markView = cv::cvarrToMat(marks);
    reachFromStroke(markView, ZORVSEMarker::currentStroke.points);
    keepReached(mask, prev, brought, marks);
    cvReleaseImage(&marks);
}
