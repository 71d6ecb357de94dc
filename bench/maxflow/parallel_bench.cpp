// Serial against block-parallel max-flow on the engine's own graphs.
//
//   parallel_bench [photo] [runs] [name-filter] [blocks...]
//
// (defaults: the bundled photo, 7 runs, every graph, 2 4 8 blocks)
//
// Graphs, all taken from the engine on the bundled photo with the demo's box
// (scaled with the picture):
//   - the working graph of each of the five cuts of a box cut, as the engine
//     solves them: the first as built by constructGraphZORV, the later four
//     ("resolve") the residual network of the cut before, changed by
//     updateGraph (at the working size);
//   - the full-resolution band graph of the same cut on the photo itself
//     (600 x 400) and scaled to 2 and 12 MP (as built by
//     constructGraphTrimapZORV);
//   - a full 2 MP grid graph: every pixel of the photo scaled to 2 MP, with
//     the last cut's colour models as t-links and its beta and lambda as
//     n-links.
// Each graph is copied before its solve, so every solver gets the same one.
// Per graph and solver: the median solve time over the runs (the solvers
// take turns within each run), the speed-up serial / parallel and whether
// the labelling equals the serial one; last, a hash of the serial labelling,
// to compare the labellings of two builds.
#include <opencv2/imgproc/imgproc_c.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <thread>
#include <vector>

#include "ZORVSEBandLayout.h"
#include "ZORVSEGraph.h"
#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSELabels.h"
#include "ZORVSEManageUndoRedo.h"
#include "ZORVSEMarker.h"
#include "ZORVSEPool.h"

namespace {

// The demo's box in the 600 x 400 photo (inclusive corners).
constexpr int kBox[4] = {66, 10, 492, 394};
constexpr int kCuts = 5;

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}
// FNV-1a of a labelling.
uint32_t labelHash(const std::vector<int>& labels) {
    uint32_t h = 2166136261u;
    for (int l : labels) h = (h ^ static_cast<uint32_t>(l)) * 16777619u;
    return h;
}
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// A built graph, copied out of the engine: terminal capacities, the eight
// values per node and, for a band graph, its neighbour table.
struct Snapshot {
    std::string name;
    int width = 0, height = 0;  // grid size; band: box size
    int32_t nodes = 0;
    bool band = false;
    std::vector<float> trCap, caps;
    std::vector<int32_t> table;
};

Snapshot take(const std::string& name, const ZORVSEGraph& g, int width, int height) {
    Snapshot s;
    s.name = name;
    s.width = width;
    s.height = height;
    s.nodes = g.m_nodeCount;
    s.band = g.m_neighbours != nullptr;
    s.trCap.resize(s.nodes);
    for (int32_t i = 0; i < s.nodes; ++i) s.trCap[i] = g.m_nodes[i].trCap;
    s.caps.assign(g.m_caps, g.m_caps + 8 * static_cast<size_t>(s.nodes));
    if (s.band) s.table.assign(g.m_neighbours, g.m_neighbours + 8 * static_cast<size_t>(s.nodes));
    return s;
}

std::unique_ptr<ZORVSEGraph> rebuild(const Snapshot& s, int blocks) {
    std::unique_ptr<ZORVSEGraph> g(
        s.band ? new ZORVSEGraph(s.nodes, ZORVSEGraph::NeighbourTable{}, blocks)
               : new ZORVSEGraph(s.nodes, 8 * s.nodes, s.width, s.height, blocks));
    g->reset();
    g->addNode(s.nodes);
    for (int32_t i = 0; i < s.nodes; ++i)
        g->addtWeights(i, std::max(s.trCap[i], 0.0f), std::max(-s.trCap[i], 0.0f));
    std::memcpy(g->arcPairs(0), s.caps.data(), s.caps.size() * sizeof(float));
    if (s.band) std::memcpy(g->neighbourTable(), s.table.data(), s.table.size() * sizeof(int32_t));
    g->fillArcPairs(s.nodes);
    return g;
}

// ---- driving the engine ----

ZORVSEHybrid* load(const cv::Mat& picture) {
    ZORVSEMarker::dellocator();
    ZORVSEMarker::resetMarkers();
    IplImage header = cvIplImage(picture);
    ZORVSEMarker::m_originalImage = cvCloneImage(&header);
    ZORVSEMarker::m_originalWidth = picture.cols;
    ZORVSEMarker::m_originalHeight = picture.rows;
    ZORVSEManageUndoRedo::allocate();
    g_imageResizeFactor = 1.0f;
    auto* engine = new ZORVSEHybrid();
    ZORVSEMarker::initializer();
    engine->intializer();
    return engine;
}

void boxGesture(ZORVSEHybrid* engine, double scale) {
    const int x1 = int(kBox[0] * scale), y1 = int(kBox[1] * scale);
    const int x2 = int(kBox[2] * scale), y2 = int(kBox[3] * scale);
    std::vector<int32_t>& points = ZORVSEMarker::currentStroke.points;
    points.clear();
    for (int x = x1; x < x2; ++x) points.insert(points.end(), {x, y1});
    for (int y = y1; y < y2; ++y) points.insert(points.end(), {x2, y});
    for (int x = x2; x > x1; --x) points.insert(points.end(), {x, y2});
    for (int y = y2; y > y1; --y) points.insert(points.end(), {x1, y});
    ZORVSEMarker::currentStroke.strokeType = STROKE_LOOP_ADD;
    IplImage* marker = cvCreateImage(
        cvSize(ZORVSEMarker::m_originalWidth, ZORVSEMarker::m_originalHeight), IPL_DEPTH_8U, 1);
    cvZero(marker);
    cvSetImageROI(marker, cvRect(x1, y1, x2 - x1 + 1, y2 - y1 + 1));
    cvSet(marker, cvScalarAll(LABEL_PR_FG));
    cvResetImageROI(marker);
    ZORVSEManageUndoRedo::reset();
    engine->setLabelImage(marker);
    cvReleaseImage(&marker);
}

// The five cuts as the engine makes them (one network, re-solved), with a
// snapshot of each working graph before its solve.
void fiveCuts(ZORVSEHybrid* engine, std::vector<Snapshot>* out) {
    engine->beginSegmentation();
    ZORVSEHybrid::CutSchedule schedule;
    std::vector<pixelVal> fg, bg;
    for (int i = 0; i < kCuts; ++i) {
        engine->prepareModels(i, schedule, fg, bg);
        const bool resolve = engine->m_graphLambda > 0.0;
        if (resolve)
            engine->updateGraph();
        else
            engine->constructGraphZORV();
        if (out != nullptr) {
            char name[64];
            std::snprintf(name, sizeof name, resolve ? "resolve %d" : "cut %d", i + 1);
            out->push_back(
                take(name, *engine->m_graph, engine->m_boundWidth, engine->m_boundHeight));
        }
        engine->m_graph->maxFlow();
        engine->updateLabelImage();
        engine->keepTrialLabels(i);
    }
}

// The band graph the refinement would build from the current labels.
Snapshot bandOf(ZORVSEHybrid* engine, const char* name) {
    IplImage* mask =
        cvCreateImage(cvSize(engine->m_imageWidth, engine->m_imageHeight), IPL_DEPTH_8U, 1);
    cvZero(mask);
    for (int i = 0; i < engine->m_boundHeight; ++i) {
        const unsigned char* in = ZORV_Row(engine->m_cropLabelImage, i);
        unsigned char* row =
            ZORV_Row(mask, ZORVSEMarker::m_yMinBBox + i) + ZORVSEMarker::m_xMinBBox;
        for (int j = 0; j < engine->m_boundWidth; ++j)
            if (isObjectLabel(in[j])) row[j] = 1;
    }
    IplImage* wide = engine->uncertainBoundary(mask);
    BandLayout band;
    band.build(mask, wide, ZORVSEMarker::m_originalWidth, ZORVSEMarker::m_originalHeight,
               ZORVSEHybrid::kBandRadius);
    engine->constructGraphTrimapZORV(band);
    Snapshot s =
        take(name, *engine->m_trimapGraph, band.xmax - band.xmin + 1, band.ymax - band.ymin + 1);
    delete engine->m_trimapGraph;
    engine->m_trimapGraph = nullptr;
    if (wide != nullptr) cvReleaseImage(&wide);
    cvReleaseImage(&mask);
    return s;
}

// Every pixel of the full picture in one grid, t-links from the last cut's
// models, n-links from its beta and lambda (the band graph's weights).
Snapshot fullGrid(ZORVSEHybrid* engine, const cv::Mat& picture, const char* name) {
    const int W = picture.cols, H = picture.rows;
    ZORVSEGraph g(W * H, 8 * W * H, W, H, 0);
    g.reset();
    g.addNode(W * H);
    const double lambda = engine->m_lambda, beta = engine->m_beta;
    const int dx[4] = {-1, -1, 0, 1}, dy[4] = {0, -1, -1, -1};
    parallelFor(maxThreads(), 0, H, [&](int y) {
        for (int x = 0; x < W; ++x) {
            const int i = y * W + x;
            const cv::Vec3b c = picture.at<cv::Vec3b>(y, x);
            pixelVal s;
            s.ch0 = c[0];
            s.ch1 = c[1];
            s.ch2 = c[2];
            g.addtWeights(i, -static_cast<float>(std::log(engine->m_bgModel.GMMProb(s))),
                          -static_cast<float>(std::log(engine->m_fgModel.GMMProb(s))));
            float* pairs = g.arcPairs(i);
            for (int k = 0; k < 4; ++k) {
                const int nx = x + dx[k], ny = y + dy[k];
                if (nx < 0 || nx >= W || ny < 0) {
                    pairs[2 * k] = pairs[2 * k + 1] = kAbsentCap;
                    continue;
                }
                const cv::Vec3b q = picture.at<cv::Vec3b>(ny, nx);
                double d2 = 0;
                for (int ch = 0; ch < 3; ++ch) d2 += double(c[ch] - q[ch]) * (c[ch] - q[ch]);
                float w = static_cast<float>(lambda * std::exp(-beta * d2));
                if (k == 1 || k == 3) w *= 0.70710677f;
                pairs[2 * k] = pairs[2 * k + 1] = w;
            }
        }
    });
    g.fillArcPairs(W * H);
    return take(name, g, W, H);
}

cv::Mat scaled(const cv::Mat& photo, double megapixels, double* scale) {
    *scale = std::sqrt(megapixels * 1e6 / (double(photo.cols) * photo.rows));
    cv::Mat out;
    cv::resize(photo, out, cv::Size(int(photo.cols * *scale), int(photo.rows * *scale)), 0, 0,
               cv::INTER_LINEAR);
    return out;
}

std::string loadAverage() {
    FILE* f = std::fopen("/proc/loadavg", "r");
    char text[128] = "?";
    if (f != nullptr) {
        if (std::fgets(text, sizeof text, f) == nullptr) std::strcpy(text, "?");
        std::fclose(f);
    }
    std::string s(text);
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 && argv[1][0] != 0
                                 ? argv[1]
                                 : std::string(ZORVSE_DEFAULT_SHARED_DIR) + "/images/coffee.png";
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const std::string filter = argc > 3 ? argv[3] : "";
    std::vector<int> counts = {0, 2, 4, 8};
    if (argc > 4) {
        counts = {0};
        for (int a = 4; a < argc; ++a) counts.push_back(std::atoi(argv[a]));
    }
    const cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR);
    if (photo.empty()) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    ZORVSEMarker::m_exitApp = false;

    std::vector<Snapshot> graphs;
    {
        ZORVSEHybrid* engine = load(photo);
        boxGesture(engine, 1.0);
        fiveCuts(engine, &graphs);
        graphs.push_back(bandOf(engine, "band photo"));
        engine->clearMemory();
        delete engine;
    }
    {
        double scale = 1;
        const cv::Mat picture = scaled(photo, 2.0, &scale);
        ZORVSEHybrid* engine = load(picture);
        boxGesture(engine, scale);
        fiveCuts(engine, nullptr);
        graphs.push_back(bandOf(engine, "band 2 MP"));
        graphs.push_back(fullGrid(engine, picture, "grid 2 MP"));
        engine->clearMemory();
        delete engine;
    }
    {
        double scale = 1;
        const cv::Mat picture = scaled(photo, 12.0, &scale);
        ZORVSEHybrid* engine = load(picture);
        boxGesture(engine, scale);
        fiveCuts(engine, nullptr);
        graphs.push_back(bandOf(engine, "band 12 MP"));
        engine->clearMemory();
        delete engine;
    }
    g_cancelTimer = nullptr;  // no request running: no time limit

    std::printf("parallel_bench: %s, median of %d runs, %u hardware threads, load %s\n",
                path.c_str(), runs, std::thread::hardware_concurrency(), loadAverage().c_str());
    std::printf("%-11s %11s %9s | %9s", "graph", "size", "nodes", "serial");
    for (size_t c = 1; c < counts.size(); ++c) std::printf(" | %6s N=%-2d %5s", "", counts[c], "");
    std::printf(" | %8s\n%-11s %11s %9s | %9s", "labels", "", "", "", "ms");
    for (size_t c = 1; c < counts.size(); ++c) std::printf(" | %7s %6s %3s", "ms", "x", "eq");
    std::printf(" | %8s\n", "hash");
    for (const Snapshot& s : graphs) {
        if (s.name.find(filter) == std::string::npos) continue;
        std::vector<std::vector<double>> times(counts.size());
        std::vector<std::vector<int>> labels(counts.size());
        for (int r = 0; r < runs; ++r)
            for (size_t c = 0; c < counts.size(); ++c) {
                std::unique_ptr<ZORVSEGraph> g = rebuild(s, counts[c]);
                const auto t0 = Clock::now();
                g->maxFlow();
                times[c].push_back(msSince(t0));
                if (r == 0) {
                    labels[c].resize(s.nodes);
                    for (int32_t i = 0; i < s.nodes; ++i) labels[c][i] = g->getTreeofNode(i);
                }
            }
        char size[32];
        std::snprintf(size, sizeof size, "%dx%d", s.width, s.height);
        const double serial = median(times[0]);
        std::printf("%-11s %11s %9d | %9.2f", s.name.c_str(), size, s.nodes, serial);
        for (size_t c = 1; c < counts.size(); ++c) {
            const double t = median(times[c]);
            std::printf(" | %7.2f %6.2f %3s", t, serial / t, labels[c] == labels[0] ? "yes" : "NO");
        }
        std::printf(" | %08x\n", labelHash(labels[0]));
        std::fflush(stdout);
    }
    std::printf("load after: %s\n", loadAverage().c_str());
    ZORVSEMarker::dellocator();
    ZORVSEMarker::resetMarkers();
    ZORVSEManageUndoRedo::deallocate();
    return 0;
}
