// Post-processing timings on a 12 MP (4242 x 2828) mask: the loop clean-up
// (islands and pinholes), the brush clean-ups and the whole postProcess of an
// adding outline (loop clean-up and merge), on a large object alone, with
// 100000 specks around it, with 100000 pinholes in it, and with both. The
// loop clean-up runs again with OpenCV held to one thread (it uses none of
// OpenCV's parallel code, so the two agree). Then, for comparison, OpenCV's
// 4-connected labelling of the whole specks mask by algorithm, on all of
// OpenCV's threads and on one.
//
//   postprocess_bench [runs] [--no-labelling]
//
// Figures in ms: the median wall time, the fastest run and the median CPU
// time of the calling thread; the mask is copied back before every run (not
// timed).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSELabels.h"
#include "ZORVSEMarker.h"
#include "ZORVSEPool.h"

namespace {

constexpr int kW = 4242, kH = 2828;
constexpr int kDots = 100000;

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Median wall and CPU time of fn() over `runs`, with prepare() before each
// (not timed). The clean-ups are serial; on a busy machine the fastest run
// shows the cost with the least interference.
struct Timing {
    double wall, cpu, best;  // medians of wall and CPU time, fastest wall time
};
Timing timeIt(int runs, const std::function<void()>& prepare, const std::function<void()>& fn) {
    std::vector<double> wall, cpu;
    for (int r = 0; r < runs; ++r) {
        prepare();
        const double c0 = threadCpuMs();
        const auto t0 = Clock::now();
        fn();
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        cpu.push_back(threadCpuMs() - c0);
    }
    return {median(wall), median(cpu), *std::min_element(wall.begin(), wall.end())};
}

cv::Mat ellipseMask(double scale) {
    cv::Mat m(kH, kW, CV_8UC1, cv::Scalar(0));
    cv::ellipse(m, cv::Point(kW / 2, kH / 2), cv::Size(int(kW * 0.4 * scale), int(kH * 0.4 * scale)),
                0, 0, 360, cv::Scalar(255), cv::FILLED);
    return m;
}

// `count` single pixels of `value` on even coordinates where the mask holds
// the other value and all four neighbours do too (so each stands alone).
void scatter(cv::Mat& m, int count, uint8_t value, unsigned seed) {
    std::mt19937 rng(seed);
    const uint8_t other = 255 - value;
    int placed = 0;
    while (placed < count) {
        const int x = 2 + 2 * int(rng() % ((kW - 4) / 2)), y = 2 + 2 * int(rng() % ((kH - 4) / 2));
        if (m.at<uint8_t>(y, x) != other || m.at<uint8_t>(y, x - 1) != other ||
            m.at<uint8_t>(y, x + 1) != other || m.at<uint8_t>(y - 1, x) != other ||
            m.at<uint8_t>(y + 1, x) != other)
            continue;
        m.at<uint8_t>(y, x) = value;
        ++placed;
    }
}

struct Case {
    const char* name;
    cv::Mat mask;
};

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    std::printf("machine: %u hardware threads; cv::getNumThreads() = %d; maxThreads() = %d\n",
                std::thread::hardware_concurrency(), cv::getNumThreads(), maxThreads());
    std::printf("mask %d x %d, median of %d runs, ms\n\n", kW, kH, runs);

    std::vector<Case> cases;
    cases.push_back({"large object", ellipseMask(1.0)});
    cases.push_back({"+ 100000 specks", ellipseMask(1.0)});
    scatter(cases.back().mask, kDots, 255, 1);
    cases.push_back({"+ 100000 pinholes", ellipseMask(1.0)});
    scatter(cases.back().mask, kDots, 0, 2);
    cases.push_back({"specks + pinholes", ellipseMask(1.0)});
    scatter(cases.back().mask, kDots, 255, 3);
    scatter(cases.back().mask, kDots, 0, 4);

    ZORVSEHybrid engine;
    IplImage* work = cvCreateImage(cvSize(kW, kH), IPL_DEPTH_8U, 1);
    cv::Mat workMat = cv::cvarrToMat(work);

    // The previous result for the brush and the merge: a smaller ellipse; the
    // stroke runs across the mask's middle row.
    cv::Mat previous = ellipseMask(0.8);
    IplImage prevHeader = cvIplImage(previous);
    ZORVSEMarker::m_prevResult = cvCloneImage(&prevHeader);
    g_imageResizeFactor = 13.0f;  // a working region of 326 x 217 covers the mask
    ZORVSEMarker::m_xMinBBox = ZORVSEMarker::m_yMinBBox = 0;
    engine.m_boundWidth = 327;
    engine.m_boundHeight = 218;
    for (int x = 0; x < kW; x += 40)
        ZORVSEMarker::currentStroke.points.insert(ZORVSEMarker::currentStroke.points.end(),
                                                  {x, kH / 2});

    std::printf("median wall ms / fastest run (median thread CPU ms)\n");
    std::printf("%-18s | %20s %20s | %20s %20s | %20s\n", "case", "loop", "loop, 1 cv thr",
                "brush FG", "brush BG", "postProcess 0");
    const auto cell = [](Timing t) {
        static char text[8][40];
        static int next = 0;
        char* s = text[next++ % 8];
        std::snprintf(s, 40, "%6.2f/%5.2f (%5.2f)", t.wall, t.best, t.cpu);
        return s;
    };
    for (const Case& c : cases) {
        const auto reset = [&] { c.mask.copyTo(workMat); };
        const Timing loop = timeIt(runs, reset, [&] { engine.postProcessForLoop(work); });
        const int threads = cv::getNumThreads();
        cv::setNumThreads(1);
        const Timing loop1 = timeIt(runs, reset, [&] { engine.postProcessForLoop(work); });
        cv::setNumThreads(threads);
        ZORVSEMarker::currentStroke.strokeType = STROKE_BRUSH_FG;
        const Timing fg = timeIt(runs, reset, [&] { engine.postProcessForStroke(work); });
        ZORVSEMarker::currentStroke.strokeType = STROKE_BRUSH_BG;
        const Timing bg = timeIt(runs, reset, [&] { engine.postProcessForStroke(work); });
        ZORVSEMarker::currentStroke.strokeType = STROKE_LOOP_ADD;
        const Timing whole = timeIt(runs, reset, [&] { engine.postProcess(work); });
        std::printf("%-18s | %s %s | %s %s | %s\n", c.name, cell(loop), cell(loop1), cell(fg),
                    cell(bg), cell(whole));
    }

    // The labelling alone, on the whole mask of the specks case.
    const bool labelling = !(argc > 2 && std::string(argv[2]) == "--no-labelling");
    std::printf("\nconnectedComponentsWithStats, 4-connected, CV_32S, whole mask with specks\n");
    std::printf("%-13s | %11s %10s\n", "algorithm", "all threads", "1 thread");
    const struct {
        const char* name;
        int type;
    } algorithms[] = {{"CCL_DEFAULT", cv::CCL_DEFAULT},
                      {"CCL_SAUF", cv::CCL_SAUF},
                      {"CCL_BBDT", cv::CCL_BBDT},
                      {"CCL_SPAGHETTI", cv::CCL_SPAGHETTI}};
    cv::Mat labels, stats, centroids;
    const cv::Mat& specks = cases[1].mask;
    for (const auto& a : algorithms) {
        if (!labelling) break;
        const auto label = [&] {
            cv::connectedComponentsWithStats(specks, labels, stats, centroids, 4, CV_32S, a.type);
        };
        const double many = timeIt(runs, [] {}, label).wall;
        const int threads = cv::getNumThreads();
        cv::setNumThreads(1);
        const double one = timeIt(runs, [] {}, label).wall;
        cv::setNumThreads(threads);
        std::printf("%-13s | %11.2f %10.2f\n", a.name, many, one);
    }

    cvReleaseImage(&work);
    ZORV_ReleaseImage(&ZORVSEMarker::m_prevResult);
    return 0;
}
