// Grid max-flow benchmark: ZORVSEGraph against OpenCV's two-tree solver
// cv::detail::GCGraph<float>, both in this process on the same graphs.
//
//   maxflow_bench [graphs-dir] [images-dir] [runs] [name-filter]
//
// Instances: every NAME.g8 of graphs-dir (reference cut in NAME.ref.txt),
// and graphs shaped like the library's own cuts, built here from a photo:
// t-links from two colour histograms trained inside and outside a box,
// n-links 50 * exp(-beta |dI|^2) (diagonals * 0.7071), at 320 x 240 and
// 1280 x 960, and a thin band around the 320 x 240 cut at 1280 x 960.
// Prints per instance: construction and solve time (median of the runs) of
// both solvers, their ratio, and the cut values against the reference (for
// the photo graphs: the peer's cut).
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/detail/gcgraph.hpp>
#include <string>
#include <vector>

#include "ZORVSEGraph.h"
#include "ZORVSEMarker.h"

namespace {

// One s-t grid problem in the record layout of the .g8 files: ten floats per
// node (source, sink, then (p -> q, q -> p) for left, upper-left, up,
// upper-right). A negative pair value marks an excluded arc pair.
struct Instance {
    std::string name;
    int width = 0, height = 0;
    std::vector<float> rec;
    double reference = -1;  // minimum cut value, < 0 when unknown
    int size() const { return width * height; }
};

const int kDx[4] = {-1, -1, 0, 1};
const int kDy[4] = {0, -1, -1, -1};

int neighbourOf(const Instance& g, int i, int k) {
    const int x = i % g.width + kDx[k], y = i / g.width + kDy[k];
    if (x < 0 || x >= g.width || y < 0) return -1;
    return y * g.width + x;
}

bool presentPair(const Instance& g, int i, int k) {
    return neighbourOf(g, i, k) >= 0 && g.rec[10 * i + 2 + 2 * k] >= 0 &&
           g.rec[10 * i + 3 + 2 * k] >= 0;
}

double cutCost(const Instance& g, const std::vector<char>& sourceSide) {
    double cost = 0;
    for (int i = 0; i < g.size(); ++i) {
        const float* r = &g.rec[10 * i];
        cost += sourceSide[i] ? r[1] : r[0];
        for (int k = 0; k < 4; ++k) {
            if (!presentPair(g, i, k)) continue;
            const int j = neighbourOf(g, i, k);
            if (sourceSide[i] && !sourceSide[j]) cost += r[2 + 2 * k];
            if (sourceSide[j] && !sourceSide[i]) cost += r[3 + 2 * k];
        }
    }
    return cost;
}

// ---- reading the shared instances ----

bool readG8(const std::string& path, Instance& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char magic[4];
    uint32_t version = 0;
    int32_t w = 0, h = 0;
    bool ok = std::fread(magic, 1, 4, f) == 4 && std::memcmp(magic, "G8CF", 4) == 0 &&
              std::fread(&version, 4, 1, f) == 1 && version == 1 && std::fread(&w, 4, 1, f) == 1 &&
              std::fread(&h, 4, 1, f) == 1 && w > 0 && h > 0;
    if (ok) {
        out.width = w;
        out.height = h;
        out.rec.resize(static_cast<size_t>(w) * h * 10);
        ok = std::fread(out.rec.data(), sizeof(float), out.rec.size(), f) == out.rec.size();
    }
    std::fclose(f);
    return ok;
}

double readReference(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("cut_cost_double=", 0) == 0) return std::atof(line.c_str() + 16);
    return -1;
}

std::vector<Instance> loadSharedInstances(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n.size() > 3 && n.compare(n.size() - 3, 3, ".g8") == 0)
                names.push_back(n.substr(0, n.size() - 3));
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::vector<Instance> out;
    for (const auto& n : names) {
        Instance g;
        g.name = n;
        if (!readG8(dir + "/" + n + ".g8", g)) {
            std::fprintf(stderr, "cannot read %s/%s.g8\n", dir.c_str(), n.c_str());
            continue;
        }
        g.reference = readReference(dir + "/" + n + ".ref.txt");
        out.push_back(std::move(g));
    }
    return out;
}

// ---- graphs from a photo ----

// Colour likelihood as a smoothed 16^3 histogram; enough to give the t-links
// the texture of real cuts without the library's colour subsystem.
class HistogramModel {
  public:
    void add(const cv::Vec3b& c) {
        ++m_count[bin(c)];
        ++m_total;
    }
    // -ln p(c), p with add-one smoothing over the bins.
    float cost(const cv::Vec3b& c) const {
        const double p = (m_count[bin(c)] + 1.0) / (m_total + kBins);
        return static_cast<float>(-std::log(p));
    }

  private:
    static constexpr int kBins = 16 * 16 * 16;
    static int bin(const cv::Vec3b& c) { return (c[0] >> 4) << 8 | (c[1] >> 4) << 4 | (c[2] >> 4); }
    std::vector<double> m_count = std::vector<double>(kBins, 0.0);
    double m_total = 0;
};

double colourDistance2(const cv::Vec3b& a, const cv::Vec3b& b) {
    double s = 0;
    for (int c = 0; c < 3; ++c) s += (double(a[c]) - b[c]) * (double(a[c]) - b[c]);
    return s;
}

// 1 / (2 * mean squared colour difference over the four backward neighbours).
double contrastBeta(const cv::Mat& img) {
    double sum = 0;
    long count = 0;
    for (int y = 0; y < img.rows; ++y)
        for (int x = 0; x < img.cols; ++x)
            for (int k = 0; k < 4; ++k) {
                const int nx = x + kDx[k], ny = y + kDy[k];
                if (nx < 0 || nx >= img.cols || ny < 0) continue;
                sum += colourDistance2(img.at<cv::Vec3b>(y, x), img.at<cv::Vec3b>(ny, nx));
                ++count;
            }
    return sum > 0 ? count / (2 * sum) : 0;
}

constexpr float kLambda = 50.0f;
constexpr float kDiagonal = 0.7071f;
constexpr float kHardSink = 450.0f;   // outside the box: background for sure
constexpr float kHardBand = 1000.0f;  // the band's inner and outer rings

// Code per pixel: 0 undecided (colour t-links), 1 background ring, 2 object
// ring, 3 outside the box (tied to the sink), 7 excluded (no t-link, no arcs).
Instance photoGraph(const std::string& name, const cv::Mat& img, const cv::Mat& codes,
                    const HistogramModel& fg, const HistogramModel& bg, double beta) {
    Instance g;
    g.name = name;
    g.width = img.cols;
    g.height = img.rows;
    g.rec.assign(static_cast<size_t>(g.size()) * 10, 0.0f);
    for (int i = 0; i < g.size(); ++i) {
        const int x = i % g.width, y = i / g.width;
        float* r = &g.rec[10 * i];
        const int code = codes.at<uchar>(y, x);
        const cv::Vec3b& c = img.at<cv::Vec3b>(y, x);
        if (code == 0) {
            r[0] = bg.cost(c);
            r[1] = fg.cost(c);
        } else if (code == 1) {
            r[1] = kHardBand;
        } else if (code == 2) {
            r[0] = kHardBand;
        } else if (code == 3) {
            r[1] = kHardSink;
        }
        for (int k = 0; k < 4; ++k) {
            const int nx = x + kDx[k], ny = y + kDy[k];
            if (nx < 0 || nx >= g.width || ny < 0) continue;
            if (code == 7 || codes.at<uchar>(ny, nx) == 7) {
                r[2 + 2 * k] = r[3 + 2 * k] = -1;
                continue;
            }
            float w =
                kLambda *
                static_cast<float>(std::exp(-beta * colourDistance2(c, img.at<cv::Vec3b>(ny, nx))));
            if (k == 1 || k == 3) w *= kDiagonal;
            r[2 + 2 * k] = r[3 + 2 * k] = w;
        }
    }
    return g;
}

struct Photo {
    cv::Mat img;
    cv::Rect box;
    HistogramModel fg, bg;
    double beta = 0;
};

Photo preparePhoto(const cv::Mat& original, cv::Size size) {
    Photo p;
    cv::resize(original, p.img, size, 0, 0, cv::INTER_LINEAR);
    p.box = cv::Rect(size.width / 8, size.height / 10, size.width * 3 / 4, size.height * 4 / 5);
    for (int y = 0; y < p.img.rows; ++y)
        for (int x = 0; x < p.img.cols; ++x)
            (p.box.contains({x, y}) ? p.fg : p.bg).add(p.img.at<cv::Vec3b>(y, x));
    p.beta = contrastBeta(p.img);
    return p;
}

// Soft: colour t-links everywhere. Rect: outside the box tied to the sink.
cv::Mat boxCodes(const Photo& p, bool rect) {
    cv::Mat codes(p.img.size(), CV_8U, cv::Scalar(0));
    if (rect) {
        codes.setTo(3);
        codes(p.box).setTo(0);
    }
    return codes;
}

// Band at `scale` times the resolution of a working cut (mask 255 = object):
// rings 2-3 px outside/inside the boundary are hard, the pixel next to it
// undecided, the rest excluded; cropped to the band's box.
Instance bandGraph(const std::string& name, const cv::Mat& workMask, const cv::Mat& original,
                   cv::Size full, const HistogramModel& fg, const HistogramModel& bg, double beta) {
    cv::Mat d1, d3, e1, e3;
    cv::dilate(workMask, d1, cv::Mat());
    cv::dilate(workMask, d3, cv::Mat(), {-1, -1}, 3);
    cv::erode(workMask, e1, cv::Mat());
    cv::erode(workMask, e3, cv::Mat(), {-1, -1}, 3);
    cv::Mat work(workMask.size(), CV_8U, cv::Scalar(7));
    work.setTo(1, d3 & ~d1);
    work.setTo(0, d1 & ~e1);
    work.setTo(2, e1 & ~e3);
    cv::Mat codes, img;
    cv::resize(work, codes, full, 0, 0, cv::INTER_NEAREST);
    cv::resize(original, img, full, 0, 0, cv::INTER_LINEAR);
    const cv::Rect box = cv::boundingRect(codes != 7);
    return photoGraph(name, img(box).clone(), codes(box).clone(), fg, bg, beta);
}

// ---- the two solvers ----

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void buildOurs(ZORVSEGraph& g, const Instance& in) {
    g.reset();
    g.addNode(in.size());
    for (int i = 0; i < in.size(); ++i) g.addtWeights(i, in.rec[10 * i], in.rec[10 * i + 1]);
    for (int i = 0; i < in.size(); ++i)
        for (int k = 0; k < 4; ++k) {
            const float* r = &in.rec[10 * i + 2 + 2 * k];
            g.addEdge(i, neighbourOf(in, i, k), r[0], r[1], !presentPair(in, i, k));
        }
}

// Adds the instance's nodes, terminal and neighbour capacities to a created peer graph.
template <typename T>
void fillPeer(cv::detail::GCGraph<T>& g, const Instance& in) {
    for (int i = 0; i < in.size(); ++i) g.addVtx();
    for (int i = 0; i < in.size(); ++i) g.addTermWeights(i, in.rec[10 * i], in.rec[10 * i + 1]);
    for (int i = 0; i < in.size(); ++i)
        for (int k = 0; k < 4; ++k)
            if (presentPair(in, i, k))
                g.addEdges(i, neighbourOf(in, i, k), in.rec[10 * i + 2 + 2 * k],
                           in.rec[10 * i + 3 + 2 * k]);
}

void buildPeer(cv::detail::GCGraph<float>& g, const Instance& in) {
    g.create(in.size(), 8 * in.size());
    fillPeer(g, in);
}

// Reference cut of an instance without a stored one: the peer in double.
double doublePrecisionCut(const Instance& in) {
    cv::detail::GCGraph<double> g(in.size(), 8 * in.size());
    fillPeer(g, in);
    g.maxFlow();
    std::vector<char> sourceSide(in.size());
    for (int i = 0; i < in.size(); ++i) sourceSide[i] = g.inSourceSegment(i);
    return cutCost(in, sourceSide);
}

struct Timing {
    std::vector<double> build, solve;
    double flow = 0, cut = 0;
    std::vector<char> sourceSide;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Row {
    std::string name;
    int w, h;
    double oursBuild, oursSolve, peerBuild, peerSolve, oursCut, peerCut, reference;
    bool ok;
};

// Graphs so small that one solve is near the clock's resolution are solved
// in batches, and the times averaged over the batch. As in the library, our
// graph is built once and refilled for every solve; the peer is built anew
// each time, as its own users do.
int batchSize(const Instance& in) {
    return std::max(1, std::min(1000, 50000 / in.size()));
}

Row measure(const Instance& in, int runs) {
    const int batch = batchSize(in);
    ZORVSEGraph ours(in.size(), 8 * in.size(), in.width, in.height, 0);
    std::unique_ptr<cv::detail::GCGraph<float>> peer;
    Timing a, b;
    for (int r = 0; r < runs; ++r) {
        double oursBuild = 0, oursSolve = 0, peerBuild = 0, peerSolve = 0;
        for (int k = 0; k < batch; ++k) {
            auto t = Clock::now();
            buildOurs(ours, in);
            oursBuild += msSince(t);
            t = Clock::now();
            a.flow = ours.maxFlow();
            oursSolve += msSince(t);

            peer.reset(new cv::detail::GCGraph<float>());
            t = Clock::now();
            buildPeer(*peer, in);
            peerBuild += msSince(t);
            t = Clock::now();
            b.flow = peer->maxFlow();
            peerSolve += msSince(t);
        }
        a.build.push_back(oursBuild / batch);
        a.solve.push_back(oursSolve / batch);
        b.build.push_back(peerBuild / batch);
        b.solve.push_back(peerSolve / batch);
        if (r == runs - 1) {
            a.sourceSide.resize(in.size());
            b.sourceSide.resize(in.size());
            for (int i = 0; i < in.size(); ++i) {
                a.sourceSide[i] = ours.getTreeofNode(i) == 0;
                b.sourceSide[i] = peer->inSourceSegment(i);
            }
        }
    }
    Row row{in.name,
            in.width,
            in.height,
            median(a.build),
            median(a.solve),
            median(b.build),
            median(b.solve),
            cutCost(in, a.sourceSide),
            cutCost(in, b.sourceSide),
            in.reference,
            false};
    if (row.reference < 0) row.reference = doublePrecisionCut(in);
    row.ok = std::fabs(row.oursCut - row.reference) <= 1e-4 * std::max(1.0, row.reference);
    return row;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string shared = ZORVSE_DEFAULT_SHARED_DIR;
    const std::string graphsDir = argc > 1 ? argv[1] : shared + "/graphs";
    const std::string imagesDir = argc > 2 ? argv[2] : shared + "/images";
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
    const std::string filter = argc > 4 ? argv[4] : "";
    ZORVSEMarker::m_exitApp = false;
    g_cancelTimer = nullptr;  // no request running: no time limit

    std::vector<Instance> instances = loadSharedInstances(graphsDir);
    if (instances.empty()) std::fprintf(stderr, "no .g8 instances in %s\n", graphsDir.c_str());
    const cv::Mat photo = cv::imread(imagesDir + "/coffee.png", cv::IMREAD_COLOR);
    if (photo.empty()) {
        std::fprintf(stderr, "cannot read %s/coffee.png: photo graphs skipped\n",
                     imagesDir.c_str());
    } else {
        const Photo small = preparePhoto(photo, {320, 240});
        const Photo large = preparePhoto(photo, {1280, 960});
        instances.push_back(photoGraph("coffee_320x240_soft", small.img, boxCodes(small, false),
                                       small.fg, small.bg, small.beta));
        instances.push_back(photoGraph("coffee_320x240_rect", small.img, boxCodes(small, true),
                                       small.fg, small.bg, small.beta));
        instances.push_back(photoGraph("coffee_1280x960_soft", large.img, boxCodes(large, false),
                                       large.fg, large.bg, large.beta));
        instances.push_back(photoGraph("coffee_1280x960_rect", large.img, boxCodes(large, true),
                                       large.fg, large.bg, large.beta));
        // The band around the 320 x 240 rect cut, at 1280 x 960.
        const Instance& cut = instances[instances.size() - 3];
        ZORVSEGraph g(cut.size(), 8 * cut.size(), cut.width, cut.height, 0);
        buildOurs(g, cut);
        g.maxFlow();
        cv::Mat mask(cut.height, cut.width, CV_8U);
        for (int i = 0; i < cut.size(); ++i)
            mask.at<uchar>(i / cut.width, i % cut.width) = g.getTreeofNode(i) == 0 ? 255 : 0;
        instances.push_back(bandGraph("coffee_band_1280x960", mask, photo, {1280, 960}, small.fg,
                                      small.bg, small.beta));
    }

    std::printf("%-24s %9s | %9s %9s | %9s %9s | %6s | %16s %16s %16s | %s\n", "instance", "size",
                "build", "solve", "peer bld", "peer slv", "ratio", "cut", "peer cut", "reference",
                "ok");
    std::vector<double> ratios;
    bool allOk = true;
    for (const Instance& in : instances) {
        if (in.name.find(filter) == std::string::npos) continue;
        const Row r = measure(in, runs);
        const double ratio = r.oursSolve / r.peerSolve;
        ratios.push_back(ratio);
        allOk = allOk && r.ok;
        char size[32];
        std::snprintf(size, sizeof size, "%dx%d", r.w, r.h);
        std::printf("%-24s %9s | %9.6f %9.6f | %9.6f %9.6f | %6.3f | %16.4f %16.4f %16.4f | %s%s\n",
                    r.name.c_str(), size, r.oursBuild, r.oursSolve, r.peerBuild, r.peerSolve, ratio,
                    r.oursCut, r.peerCut, r.reference, r.ok ? "yes" : "NO",
                    in.reference < 0 ? " (ref: peer in double)" : "");
        std::fflush(stdout);
    }
    std::printf(
        "times in ms, median of %d runs (graphs under 50000 nodes: averaged over a batch of "
        "solves); ratio = solve / peer solve\n",
        runs);
    if (ratios.empty()) return 1;
    std::printf("median ratio %.3f, worst ratio %.3f, all cuts at reference: %s\n", median(ratios),
                *std::max_element(ratios.begin(), ratios.end()), allOk ? "yes" : "NO");
    return allOk ? 0 : 1;
}
