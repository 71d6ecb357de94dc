// Engine timings: intializer (working copy, n-links), the label image, a whole
// segment, and per cut the model step, the graph build and the solve.
//
//   engine_bench [photo] [runs]
//
// The gesture is a box around the cup and saucer of the bundled coffee photo,
// scaled with the picture. Figures are medians over the runs, in ms.
#include <opencv2/imgproc/imgproc_c.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "ZORVSEGraph.h"
#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSELabels.h"
#include "ZORVSEManageUndoRedo.h"
#include "ZORVSEMarker.h"
#include "ZORVSEPool.h"

namespace {

// The box in the 600 x 400 photo (inclusive corners).
constexpr int kBox[4] = {66, 10, 492, 394};
// Number of cuts stepwise() performs, and the length of the per-cut arrays in Timings, so each cut
// keeps samples of its own.
constexpr int kCuts = 5;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Takes the samples by value, so sorting leaves the caller's run order alone. For an even count it
// returns the upper of the two middle values: 1, 2, 3, 4 gives 3. No samples give 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Samples of one picture size, in ms. Each run adds one entry per vector, except labels, which
// gets two because boxGesture() is called before segment() and again before stepwise().
struct Timings {
    // workCopy: intializer less a separate computeNlinks run, per run.
    std::vector<double> init, nlinks, workCopy, labels, segment, mask;
    std::vector<double> model[kCuts], build[kCuts], solve[kCuts];
};

// setSourceImage + initSegmentationEngine, with the engine's intializer timed.
ZORVSEHybrid* load(const cv::Mat& picture, Timings& t) {
    // The marker state is static and outlives an engine, so what the previous run left is cleared
    // before the new picture is put in its place.
    ZORVSEMarker::dellocator();
    ZORVSEMarker::resetMarkers();
    IplImage header = cvIplImage(picture);
    // The header only points at the Mat's pixels. The clone gives the marker state a copy of its
    // own, apart from the picture that every run reuses.
    ZORVSEMarker::m_originalImage = cvCloneImage(&header);
    ZORVSEMarker::m_originalWidth = picture.cols;
    ZORVSEMarker::m_originalHeight = picture.rows;
    ZORVSEManageUndoRedo::allocate();
    g_imageResizeFactor = 1.0f;
    auto* engine = new ZORVSEHybrid();
    ZORVSEMarker::initializer();
    auto t0 = Clock::now();
    engine->intializer();
    t.init.push_back(msSince(t0));
    t0 = Clock::now();
    engine->computeNlinks();
    t.nlinks.push_back(msSince(t0));
    // The two figures come from separate runs, so noise can make the difference negative: 10.0
    // less 10.3 counts as 0. Both samples must already be pushed, since back() has to mean this
    // run.
    t.workCopy.push_back(std::max(0.0, t.init.back() - t.nlinks.back()));
    return engine;
}

// The box request's stroke and marker image, then setLabelImage (timed).
IplImage* boxGesture(ZORVSEHybrid* engine, double scale, Timings& t) {
    // One factor serves both axes because main() resizes both sides alike. At 12 MP the 600 x 400
    // photo has scale 7.071, so the left edge 66 becomes 466 and the right edge 492 becomes 3478.
    const int x1 = int(kBox[0] * scale), y1 = int(kBox[1] * scale);
    const int x2 = int(kBox[2] * scale), y2 = int(kBox[3] * scale);
    std::vector<int32_t>& points = ZORVSEMarker::currentStroke.points;
    points.clear();
    // Walks the outline from the top left corner along the top, right, bottom and left sides. Each
    // loop stops short of its end corner, which the next one starts with, so no corner is doubled.
    // The unscaled box gives 2 * (426 + 384) = 1620 points.
    for (int x = x1; x < x2; ++x) points.insert(points.end(), {x, y1});
    for (int y = y1; y < y2; ++y) points.insert(points.end(), {x2, y});
    for (int x = x2; x > x1; --x) points.insert(points.end(), {x, y2});
    for (int y = y2; y > y1; --y) points.insert(points.end(), {x1, y});
    ZORVSEMarker::currentStroke.strokeType = STROKE_LOOP_ADD;
    IplImage* marker = cvCreateImage(
        cvSize(ZORVSEMarker::m_originalWidth, ZORVSEMarker::m_originalHeight), IPL_DEPTH_8U, 1);
    cvZero(marker);
    // The region limits cvSet to the box. The corners are inclusive, hence the + 1: columns 66 to
    // 492 are 427 wide. It is reset afterwards so that the marker is handed over as a whole image.
    cvSetImageROI(marker, cvRect(x1, y1, x2 - x1 + 1, y2 - y1 + 1));
    cvSet(marker, cvScalarAll(LABEL_PR_FG));
    cvResetImageROI(marker);
    ZORVSEManageUndoRedo::reset();
    const auto t0 = Clock::now();
    engine->setLabelImage(marker);
    t.labels.push_back(msSince(t0));
    // The caller owns the marker and must release it.
    return marker;
}

// The steps of segment() one by one, timed.
void stepwise(ZORVSEHybrid* engine, Timings& t) {
    engine->beginSegmentation();
    // The schedule and the sample vectors live outside the loop, so what prepareModels() leaves in
    // them is still there at the next cut.
    ZORVSEHybrid::CutSchedule schedule;
    std::vector<pixelVal> fg, bg;
    for (int i = 0; i < kCuts; ++i) {
        auto t0 = Clock::now();
        engine->prepareModels(i, schedule, fg, bg);
        t.model[i].push_back(msSince(t0));
        t0 = Clock::now();
        engine->constructGraphZORV();
        t.build[i].push_back(msSince(t0));
        t0 = Clock::now();
        engine->m_graph->maxFlow();
        t.solve[i].push_back(msSince(t0));
        // Taking over the solved labels belongs to the cut but is left out of the three figures,
        // so their sum is less than the cut's full time.
        engine->updateLabelImage();
        engine->keepTrialLabels(i);
    }
    engine->graphSpaceDellocator();
    const auto t0 = Clock::now();
    IplImage* result = engine->getObjMask();
    t.mask.push_back(msSince(t0));
    engine->clearMemory();
    cvReleaseImage(&result);
}

}  // namespace

int main(int argc, char** argv) {
    // An empty first argument also selects the bundled photo, so a run count can be given without
    // naming a picture.
    const std::string path = argc > 1 && argv[1][0] != 0
                                 ? argv[1]
                                 : std::string(ZORVSE_SHARED_DIR) + "/images/coffee.png";
    // atoi yields 0 for text that is no number; the lower bound of 1 ensures that every median has
    // a sample.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR);
    if (photo.empty()) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    struct Variant {
        const char* name;
        double megapixels;  // 0: as it is
    };
    const Variant variants[] = {{"photo", 0.0}, {"2 MP", 2.0}, {"12 MP", 12.0}};

    std::printf("engine_bench: %s, %d runs, %d threads, medians in ms\n\n", path.c_str(), runs,
                maxThreads());
    std::printf("%-6s %-11s %-9s | %9s %9s %9s | %9s | %9s | %9s\n", "input", "size", "working",
                "intializr", "work copy", "n-links", "labels", "segment", "mask");
    std::vector<Timings> all;
    for (const Variant& v : variants) {
        cv::Mat picture = photo;
        double scale = 1.0;
        if (v.megapixels > 0.0) {
            // The root spreads the change in area over both sides. For 2 MP from 600 x 400 it is
            // sqrt(2000000 / 240000) = 2.887, which gives 1732 x 1154 after truncation.
            scale = std::sqrt(v.megapixels * 1e6 / (double(photo.cols) * photo.rows));
            cv::resize(photo, picture, cv::Size(int(photo.cols * scale), int(photo.rows * scale)),
                       0, 0, cv::INTER_LINEAR);
        }
        Timings t;
        int workW = 0, workH = 0;
        for (int r = 0; r < runs; ++r) {
            ZORVSEHybrid* engine = load(picture, t);
            workW = engine->m_imageWidth;
            workH = engine->m_imageHeight;
            IplImage* marker = boxGesture(engine, scale, t);
            auto t0 = Clock::now();
            IplImage* result = engine->segment();
            t.segment.push_back(msSince(t0));
            cvReleaseImage(&result);
            cvReleaseImage(&marker);
            // The gesture is set again on the same engine, so the stepwise cuts start from the box
            // request and not from what segment() left.
            marker = boxGesture(engine, scale, t);
            stepwise(engine, t);
            cvReleaseImage(&marker);
            delete engine;
        }
        char size[32], working[32];
        std::snprintf(size, sizeof size, "%dx%d", picture.cols, picture.rows);
        std::snprintf(working, sizeof working, "%dx%d", workW, workH);
        std::printf("%-6s %-11s %-9s | %9.2f %9.2f %9.2f | %9.2f | %9.2f | %9.2f\n", v.name, size,
                    working, median(t.init), median(t.workCopy), median(t.nlinks), median(t.labels),
                    median(t.segment), median(t.mask));
        all.push_back(std::move(t));
    }

    std::printf("\nper cut (stepwise run): model step / graph build / solve\n");
    std::printf("%-6s", "input");
    for (int i = 0; i < kCuts; ++i) std::printf(" | cut %d %-17s", i + 1, "");
    std::printf("\n");
    // Entries were pushed in the order of variants, so one index serves both.
    for (size_t k = 0; k < all.size(); ++k) {
        std::printf("%-6s", variants[k].name);
        for (int i = 0; i < kCuts; ++i)
            std::printf(" | %6.2f %6.2f %6.2f", median(all[k].model[i]), median(all[k].build[i]),
                        median(all[k].solve[i]));
        std::printf("\n");
    }
    // load() clears only what came before it, so the last run's static state is released here.
    ZORVSEMarker::dellocator();
    ZORVSEMarker::resetMarkers();
    ZORVSEManageUndoRedo::deallocate();
    return 0;
}
