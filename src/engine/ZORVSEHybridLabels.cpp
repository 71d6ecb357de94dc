// The label image of a gesture and the working region of the cuts.
#include <opencv2/imgproc/imgproc_c.h>

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>

#include "StageClock.h"
#include "ZORVSEBrushBand.h"
#include "ZORVSEGraph.h"
#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSELabels.h"
#include "ZORVSELog.h"
#include "ZORVSEManageUndoRedo.h"
#include "ZORVSEMarker.h"
#include "ZORVSEPaintMemory.h"
#include "ZORVSEStrokePaint.h"
#include "ZORVSEStrokeReach.h"
#include "ZORVSETeam.h"

namespace {

// A brush grows by sqrt(W * H) * 5 % pixels: a band of probable labels
// proportional to the picture's size around the brushed pixels.
constexpr double kBrushBandFraction = 0.05;
// The stroke path becomes a ribbon of unknown this many pixels wide.
constexpr int kUnknownRibbonThickness = 3;
// Margin around the stroke (or the undecided labels) of the working region.
constexpr int kRegionMargin = 10;
// Largest coordinate of the region used when a label scan finds nothing.
constexpr int kEmptyScanExtent = 10;

// Grows the brushed pixels (code `brushed`) into a band of `band` wherever
// the marker was 0. A cancelled growth leaves the marker partly grown, and
// the cuts that follow stop at their first check.
void growBrush(IplImage* marker, unsigned char brushed, unsigned char band) {
    const int radius = static_cast<int>(
        std::sqrt(static_cast<double>(marker->height) * static_cast<double>(marker->width)) *
        kBrushBandFraction);
    growBrushBand(marker, radius, brushed, band);
}

// Fixes `work` (a copy of the marker) to the previous result: unmarked pixels
// take it as hard labels, marked ones become hard where it already agrees
// with the gesture. Without a previous result, unmarked pixels are background.
void applyPreviousResult(IplImage* work, const IplImage* previous, int32_t strokeType) {
    const bool adding = isAddingStroke(strokeType);
    for (int y = 0; y < work->height; ++y) {
        unsigned char* w = ZORV_Row(work, y);
        const unsigned char* p = previous != nullptr ? ZORV_Row(previous, y) : nullptr;
        for (int x = 0; x < work->width; ++x) {
            if (p == nullptr) {
                if (w[x] == LABEL_UNKNOWN) w[x] = LABEL_BG;
            } else if (w[x] == LABEL_UNKNOWN) {
                w[x] = p[x] != 0 ? LABEL_FG : LABEL_BG;
            } else if (adding && p[x] != 0) {
                w[x] = LABEL_FG;
            } else if (!adding && p[x] == 0) {
                w[x] = LABEL_BG;
            }
        }
    }
}

struct Box {
    int xmin = INT_MAX, ymin = INT_MAX, xmax = -1, ymax = -1;
    bool empty() const { return xmax < 0; }
    void add(int x, int y) {
        xmin = std::min(xmin, x);
        ymin = std::min(ymin, y);
        xmax = std::max(xmax, x);
        ymax = std::max(ymax, y);
    }
};

// Box of the pixels of `labels` whose code is `a` or `b`.
Box scanLabels(const IplImage* labels, int a, int b) {
    Box box;
    for (int y = 0; y < labels->height; ++y) {
        const unsigned char* row = ZORV_Row(labels, y);
        for (int x = 0; x < labels->width; ++x)
            if (row[x] == a || row[x] == b) box.add(x, y);
    }
    return box;
}

}  // namespace

void ZORVSEHybrid::setLabelImage(IplImage* marker, PreviousResult previousResult) {
    const ScopedStage timeLabels(m_stageTimes.labels);
    m_gestureMarks = nullptr;
    ZORV_ReleaseImage(&ZORVSEMarker::m_labelImage);
    ZORV_ReleaseImage(&ZORVSEMarker::m_prevResult);
    if (marker == nullptr || ZORVSEMarker::m_srcImage == nullptr) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR,
                      "setLabelImage: no marker image or no working picture");
        return;
    }
    assert(marker->nChannels == 1 && marker->depth == IPL_DEPTH_8U);
    m_gestureMarks = marker;
    const int32_t strokeType = ZORVSEMarker::currentStroke.strokeType;
    // Only brushes in a row build on the earlier ones' paint; a new cut starts afresh.
    if (!isBrushStroke(strokeType) || previousResult == PreviousResult::Ignore) forgetPaint();
    if (strokeType == STROKE_BRUSH_FG) growBrush(marker, LABEL_FG, LABEL_PR_FG);
    if (strokeType == STROKE_BRUSH_BG) growBrush(marker, LABEL_BG, LABEL_PR_BG);

    if (previousResult == PreviousResult::Refine)
        ZORVSEMarker::m_prevResult = ZORVSEManageUndoRedo::prevMask();
    const IplImage* previous = ZORVSEMarker::m_prevResult;
    if (previous != nullptr &&
        (previous->width != marker->width || previous->height != marker->height)) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR,
                      "setLabelImage: previous result of %d x %d does not match the marker",
                      previous->width, previous->height);
        previous = nullptr;
    }

    if (g_imageResizeFactor == 1.0f) {
        ZORVSEMarker::m_labelImage = cvCloneImage(marker);
        applyPreviousResult(ZORVSEMarker::m_labelImage, previous, strokeType);
        if (widenStrokeReach(ZORVSEMarker::m_labelImage, marker, previous, ZORVSEMarker::m_srcImage,
                             strokeType) > 0)
            markReach(marker, ZORVSEMarker::m_labelImage, marker);
        if (previous != nullptr)
            applyRememberedPaint(ZORVSEMarker::m_labelImage, marker, strokeType);
    } else {
        // The rules are per pixel and nearest-neighbour sampling only picks
        // pixels, so sampling the marker and the previous result first gives
        // the same labels as sampling the full-size result, without a pass over
        // the full-size picture.
        const IplImage* src = ZORVSEMarker::m_srcImage;
        IplImage* labels = ZORV_CreateMask(src->width, src->height, "setLabelImage", 223);
        IplImage* sampledPrevious =
            previous != nullptr ? ZORV_CreateMask(src->width, src->height, "setLabelImage", 223)
                                : nullptr;
        if (labels == nullptr || (previous != nullptr && sampledPrevious == nullptr)) {
            ZORV_ReleaseImage(&labels);
            ZORV_ReleaseImage(&sampledPrevious);
            return;
        }
        cvResize(marker, labels, CV_INTER_NN);
        if (sampledPrevious != nullptr) cvResize(previous, sampledPrevious, CV_INTER_NN);
        // The brush's own marks, before the previous result is laid over them.
        IplImage* sampledMarks = isBrushStroke(strokeType) && sampledPrevious != nullptr
                                     ? cvCloneImage(labels)
                                     : nullptr;
        applyPreviousResult(labels, sampledPrevious, strokeType);
        if (widenStrokeReach(labels, sampledMarks, sampledPrevious, src, strokeType) > 0)
            markReach(marker, labels, sampledMarks);
        if (sampledPrevious != nullptr) applyRememberedPaint(labels, sampledMarks, strokeType);
        ZORV_ReleaseImage(&sampledMarks);
        ZORV_ReleaseImage(&sampledPrevious);
        ZORVSEMarker::m_labelImage = labels;
    }
    // A brush's path lies inside what it paints, which keeps its label.
    if (!isBrushStroke(strokeType)) addUnknownRegion();
}

void ZORVSEHybrid::addUnknownRegion() {
    const std::vector<int32_t>& points = ZORVSEMarker::currentStroke.points;
    const int n = static_cast<int>(points.size());
    if (n <= 0 || ZORVSEMarker::m_labelImage == nullptr) return;
    const float f = g_imageResizeFactor;
    auto working = [&](int k) {
        return cvPoint(static_cast<int>(static_cast<float>(points[2 * k]) / f),
                       static_cast<int>(static_cast<float>(points[2 * k + 1]) / f));
    };
    const int count = n / 2;
    const CvScalar unknown = cvScalarAll(LABEL_UNKNOWN);
    for (int k = 1; k < count; ++k)
        cvLine(ZORVSEMarker::m_labelImage, working(k - 1), working(k), unknown,
               kUnknownRibbonThickness, 8, 0);
    if (n > 3)
        cvLine(ZORVSEMarker::m_labelImage, working(0), working(count - 1), unknown,
               kUnknownRibbonThickness, 8, 0);
}

int ZORVSEHybrid::computeBoundingBox() {
    const IplImage* labels = ZORVSEMarker::m_labelImage;
    const strokeInfo& stroke = ZORVSEMarker::currentStroke;
    assert(labels != nullptr);
    Box box;
    bool scanned = true;
    if (stroke.points.empty()) {
        box = scanLabels(labels, LABEL_UNKNOWN, LABEL_PR_FG);
    } else if (stroke.strokeType == STROKE_BRUSH_FG) {
        box = scanLabels(labels, LABEL_PR_FG, LABEL_PR_FG);
    } else if (stroke.strokeType == STROKE_BRUSH_BG) {
        box = scanLabels(labels, LABEL_PR_BG, LABEL_PR_BG);
    } else {
        scanned = false;
        const float inverse = 1.0f / g_imageResizeFactor;
        for (size_t k = 0; k + 1 < stroke.points.size(); k += 2)
            box.add(static_cast<int>(static_cast<float>(stroke.points[k]) * inverse),
                    static_cast<int>(static_cast<float>(stroke.points[k + 1]) * inverse));
        // A refining outline's marks reach a band past its line, which the cut
        // decides (a box's marks are its rectangle).
        const Box band = ZORVSEMarker::m_prevResult != nullptr
                             ? scanLabels(labels, LABEL_PR_BG, LABEL_PR_FG)
                             : Box{};
        if (!band.empty()) {
            box.add(band.xmin, band.ymin);
            box.add(band.xmax, band.ymax);
        }
    }

    int xMin, yMin, xMax, yMax;
    if (scanned && box.empty()) {
        xMin = yMin = 0;
        xMax = yMax = kEmptyScanExtent;
    } else {
        xMin = std::max(box.xmin - kRegionMargin, 0);
        yMin = std::max(box.ymin - kRegionMargin, 0);
        xMax = box.xmax + kRegionMargin;
        yMax = box.ymax + kRegionMargin;
    }
    if (xMax >= m_imageWidth) xMax = m_imageWidth - 1;
    if (yMax >= m_imageHeight) yMax = m_imageHeight - 1;
    ZORVSEMarker::m_xMinBBox = xMin;
    ZORVSEMarker::m_yMinBBox = yMin;
    m_boundWidth = xMax - xMin + 1;
    m_boundHeight = yMax - yMin + 1;
    return 0;
}

IplImage* ZORVSEHybrid::cropImage(IplImage* image) {
    assert(image != nullptr);
    IplImage* crop = ZORV_CreateImage(m_boundWidth, m_boundHeight, IPL_DEPTH_8U, image->nChannels,
                                      "cropImage", 850);
    if (crop == nullptr) return nullptr;
    const int x0 = ZORVSEMarker::m_xMinBBox, y0 = ZORVSEMarker::m_yMinBBox;
    assert(x0 >= 0 && y0 >= 0 && x0 + m_boundWidth <= image->width &&
           y0 + m_boundHeight <= image->height);
    const size_t rowBytes = static_cast<size_t>(m_boundWidth) * image->nChannels;
    for (int i = 0; i < m_boundHeight; ++i)
        std::copy_n(ZORV_Row(image, y0 + i) + static_cast<size_t>(x0) * image->nChannels, rowBytes,
                    ZORV_Row(crop, i));
    return crop;
}

namespace {

// The cut of rows [begin, end) into the labels; returns the object-side count.
int writeCut(const ZORVSEGraph* graph, IplImage* labels, int begin, int end) {
    const int w = labels->width;
    int objects = 0;
    for (int i = begin; i < end; ++i) {
        unsigned char* row = ZORV_Row(labels, i);
        for (int j = 0; j < w; ++j) {
            const bool hard = row[j] == LABEL_BG || row[j] == LABEL_FG;
            if (graph->getTreeofNode(j + i * w) == 1) {
                if (!hard) row[j] = LABEL_PR_BG;
            } else {
                ++objects;
                if (!hard) row[j] = LABEL_PR_FG;
            }
        }
    }
    return objects;
}

}  // namespace

int ZORVSEHybrid::updateLabelImage() {
    assert(m_graph != nullptr && m_cropLabelImage != nullptr);
    assert(m_cropLabelImage->width == m_boundWidth && m_cropLabelImage->height == m_boundHeight);
    const int R = m_boundHeight, q = R / 4;
    int counts[4] = {0, 0, 0, 0};
    const ZORVSEGraph* graph = m_graph;
    IplImage* labels = m_cropLabelImage;
    parallelSections(
        std::min(4, teamFor(int64_t{R} * m_boundWidth, kGrainCheap)),
        [&] { counts[0] = writeCut(graph, labels, 0, q); },
        [&] { counts[1] = writeCut(graph, labels, q, R / 2); },
        [&] { counts[2] = writeCut(graph, labels, R / 2, 3 * q); },
        [&] { counts[3] = writeCut(graph, labels, 3 * q, R); });
    return counts[0] + counts[1] + counts[2] + counts[3];
}
