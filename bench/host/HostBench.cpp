// The host kit against the bare public header: the same box cut and the same
// background brush, once through the library's calls alone (the marker image
// drawn beforehand, untimed; the picture copied into the preview, as every
// request needs) and once through the kit (drawing the marks, preparing the
// preview, keeping the mask and the outline). The kit's share is what it
// adds, as a share of the bare call. Runs alternate so both see the same
// machine; medians of `--runs` (default 5).
//
// Then the box cut through the kit with an early-result handler: how long
// after the call the working cut's result is in the host's hands (mask and
// outline handed to the handler, and the preview it asks for), when the
// final result comes, and the same box without a handler in alternate runs.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "ZORVSEHost.h"
#include "ZORVSE_Lib.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

struct Picture {
    const char* name;
    int w, h;
    cv::Mat bgr;
    std::vector<uint32_t> words;
};

// The photo's box and a background brush across the saucer's right edge,
// in 600 x 400 photo coordinates.
constexpr int kBox[4] = {72, 10, 482, 392};
constexpr int kBrush[4] = {470, 300, 430, 380};
constexpr int kBrushRadius = 6;

struct Gesture {
    std::vector<int32_t> stroke;
    std::vector<int32_t> marks;
    int strokeType;
};

int scale(int v, int from, int to) { return static_cast<int>(std::lround(v * (to / double(from)))); }

// The bare calls of one gesture: preview, stroke, marks, request, outline.
double bareCall(const Picture& p, Gesture g, std::vector<uint32_t>& preview,
                std::vector<uint8_t>& mask) {
    const Clock::time_point t0 = Clock::now();
    copySourceImage(preview.data());  // the preview holds the picture, as every request needs
    setCurrentMarkerVector(static_cast<int>(g.stroke.size()), g.stroke.data());
    setMarkerImage(p.w, p.h, g.marks.data(), g.strokeType);
    processSegment(p.w, p.h, p.w, preview.data(), mask.data());
    int32_t* array = nullptr;
    int32_t count = 0;
    fetch_path_array(&array, &count);
    releasePathArray(array);
    return msSince(t0);
}

// The moment the early result of the running gesture reached the host.
struct EarlyClock {
    Clock::time_point start, withMask, reached;
    long long objects = 0;
    std::vector<uint32_t> preview;
};

void noteEarly(const ZORVSEHostEarlyResult* r, void* user) {
    EarlyClock& c = *static_cast<EarlyClock*>(user);
    c.withMask = Clock::now();
    c.objects = r->objectPixels;
    c.preview.resize(static_cast<size_t>(r->width) * r->height);
    zorvseHostEarlyPreview(c.preview.data(), c.preview.size());
    c.reached = Clock::now();
}

void loadBare(const Picture& p) {
    deinitSegmentation();
    resetSegmentationInterface();
    setSourceImage(p.w, p.h, p.words.data());
    initSegmentationEngine(0);
}

struct EarlyRow {
    const char* name;
    double mask, early, final, without;
};

// The box through the kit, with and without an early-result handler in turn.
EarlyRow timeEarlyResult(const Picture& p, int x1, int y1, int x2, int y2, int runs) {
    std::vector<double> mask, early, final, without;
    zorvseHostLoad(p.w, p.h, p.words.data());
    EarlyClock clock;
    for (int r = 0; r < 2 * runs; ++r) {
        const bool handled = r % 2 == 0;
        zorvseHostSetEarlyResultHandler(handled ? noteEarly : nullptr, &clock);
        clock.start = Clock::now();
        zorvseHostBoxCut(x1, y1, x2, y2);
        const double ms = msSince(clock.start);
        if (handled) {
            final.push_back(ms);
            mask.push_back(std::chrono::duration<double, std::milli>(clock.withMask - clock.start).count());
            early.push_back(std::chrono::duration<double, std::milli>(clock.reached - clock.start).count());
        } else {
            without.push_back(ms);
        }
    }
    zorvseHostSetEarlyResultHandler(nullptr, nullptr);
    zorvseHostClose();
    return {p.name, median(mask), median(early), median(final), median(without)};
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    const cv::Mat photo = cv::imread(std::string(ZORVSE_EXAMPLES_DIR) + "/coffee.png");
    if (photo.empty()) {
        std::fprintf(stderr, "bench_host: cannot read examples/coffee.png\n");
        return 1;
    }
    std::printf("load average before: %s\n", loadAverage().c_str());
    std::vector<EarlyRow> early;
    std::printf("%-6s %-6s | %9s %9s | %7s\n", "size", "step", "bare ms", "kit ms", "kit +%");
    for (Picture p : {Picture{"2MP", 1732, 1155, {}, {}}, Picture{"12MP", 4243, 2829, {}, {}}}) {
        cv::resize(photo, p.bgr, cv::Size(p.w, p.h), 0, 0, cv::INTER_CUBIC);
        p.words.resize(static_cast<size_t>(p.w) * p.h);
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                const cv::Vec3b c = p.bgr.at<cv::Vec3b>(y, x);
                p.words[static_cast<size_t>(y) * p.w + x] =
                    0xFF000000u | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
            }
        const int x1 = scale(kBox[0], 600, p.w), y1 = scale(kBox[1], 400, p.h);
        const int x2 = scale(kBox[2], 600, p.w), y2 = scale(kBox[3], 400, p.h);
        Gesture box{{x1, y1, x2, y1, x2, y2, x1, y2}, std::vector<int32_t>(p.words.size()), 0};
        zorvseHostDrawBox(p.w, p.h, box.marks.data(), x1, y1, x2, y2);
        const int radius = scale(kBrushRadius, 600, p.w);
        Gesture brush{{scale(kBrush[0], 600, p.w), scale(kBrush[1], 400, p.h),
                       scale(kBrush[2], 600, p.w), scale(kBrush[3], 400, p.h)},
                      std::vector<int32_t>(p.words.size()), 3};
        zorvseHostDrawBrush(p.w, p.h, brush.marks.data(), brush.stroke.data(), 4, radius, 1);

        std::vector<uint32_t> preview(p.words.size());
        std::vector<uint8_t> mask(p.words.size());
        std::vector<double> bareBox, kitBox, bareBrush, kitBrush;
        auto bare = [&] {
            // A fresh history, the box, the brush.
            loadBare(p);
            bareBox.push_back(bareCall(p, box, preview, mask));
            bareBrush.push_back(bareCall(p, brush, preview, mask));
            deinitSegmentation();
        };
        auto kit = [&] {
            zorvseHostLoad(p.w, p.h, p.words.data());
            Clock::time_point t0 = Clock::now();
            const int a = zorvseHostBoxCut(x1, y1, x2, y2);
            kitBox.push_back(msSince(t0));
            t0 = Clock::now();
            const int b = zorvseHostBrush(brush.stroke.data(), 4, radius, 0);
            kitBrush.push_back(msSince(t0));
            zorvseHostClose();
            return a == ZORVSE_HOST_OK && b == ZORVSE_HOST_OK;
        };
        for (int r = 0; r < runs; ++r) {
            // Either goes first in turn, so both see the same machine.
            if (r % 2 == 0) bare();
            if (!kit()) return 1;
            if (r % 2 == 1) bare();
        }
        const double bb = median(bareBox), kb = median(kitBox);
        const double bg = median(bareBrush), kg = median(kitBrush);
        std::printf("%-6s %-6s | %9.1f %9.1f | %7.1f\n", p.name, "box", bb, kb, 100 * (kb - bb) / bb);
        std::printf("%-6s %-6s | %9.1f %9.1f | %7.1f\n", p.name, "brush", bg, kg, 100 * (kg - bg) / bg);
        early.push_back(timeEarlyResult(p, x1, y1, x2, y2, runs));
    }
    std::printf("\nbox cut through the kit with an early-result handler, median of %d (ms)\n", runs);
    std::printf("%-6s | %9s %9s %9s | %11s | %7s\n", "size", "mask", "+preview", "final",
                "no handler", "early %");
    for (const EarlyRow& e : early)
        std::printf("%-6s | %9.1f %9.1f %9.1f | %11.1f | %7.0f\n", e.name, e.mask, e.early, e.final,
                    e.without, 100 * e.early / e.final);
    std::printf("mask = from zorvseHostBoxCut to the handler, with the mask and the outline; "
                "+preview = once the handler has its preview too; final = the whole call with the "
                "handler; no handler = the same box without one (target at 12MP: the early result "
                "in the host's hands <= 100)\n");
    std::printf("load average after: %s\n", loadAverage().c_str());
    deinitSegmentation();
    return 0;
}
