// The box cut at 2 MP and 12 MP and one refining gesture after it: median
// times and the peak memory of each request. It needs no image codecs, so the
// 32-bit ARM build has it too and the two builds can be set side by side
// (scripts/bench-armhf runs both).
//
//   bench_gesture [--photo FILE.ppm] [runs]
//   bench_gesture --gestures [--busy] [--photo FILE.ppm] [runs]
//                                          the four refining gestures, undo and
//                                          redo at 600 x 400 and 12 MP; with
//                                          --busy also with every core busy
//                                          (one spinning process per core), with
//                                          the default team and with one thread
//   bench_gesture --peak <size index> <0 box | 1 gesture> [--photo FILE.ppm]
//                                          one peak, printed in bytes
//   bench_gesture --steps <size index> [--photo FILE.ppm] [runs]
//                                          one line of --gestures' figures
//   bench_gesture --save-photo FILE.ppm    the bundled photo as a binary PPM
//                                          (builds with image codecs only)
//
// The photo is the bundled examples/coffee.png, read directly where OpenCV's
// codecs are available and as a PPM otherwise.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>
#ifdef ZORVSE_HAVE_IMGCODECS
#include <opencv2/imgcodecs.hpp>
#endif

#include "BusyCores.h"
#include "CoffeeGestures.h"
#include "ZORVSE_Lib.h"

namespace {

constexpr int kDefaultRuns = 5;

struct Size {
    const char* name;
    int width, height;
};
constexpr Size kSizes[] = {{"2MP", 1732, 1155}, {"12MP", 4243, 2829}};
// The sizes of --gestures.
constexpr Size kStepSizes[] = {{"photo", 600, 400}, {"12MP", 4243, 2829}};

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Binary PPM (P6, maxval 255) as a BGR picture; empty on any error.
cv::Mat readPpm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    if (!(in >> magic >> w >> h >> maxval) || magic != "P6" || maxval != 255 || w <= 0 || h <= 0)
        return {};
    in.get();  // the single white space before the samples
    cv::Mat rgb(h, w, CV_8UC3);
    if (!in.read(reinterpret_cast<char*>(rgb.data), static_cast<std::streamsize>(rgb.total() * 3)))
        return {};
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

// A picture, its box and the removing outline (the gesture of the plain runs).
struct Input {
    const char* name;
    int w, h;
    std::vector<uint32_t> pixels;  // host words
    coffee::Box box;
    coffee::Outline remove;
};

Input makeInput(const Size& size, const cv::Mat& photo) {
    Input in;
    in.name = size.name;
    in.w = size.width;
    in.h = size.height;
    cv::Mat bgr;
    cv::resize(photo, bgr, cv::Size(in.w, in.h), 0, 0, cv::INTER_CUBIC);
    in.pixels.resize(static_cast<size_t>(in.w) * in.h);
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x) {
            const cv::Vec3b c = bgr.at<cv::Vec3b>(y, x);
            in.pixels[static_cast<size_t>(y) * in.w + x] =
                0xFF000000u | (uint32_t{c[2]} << 16) | (uint32_t{c[1]} << 8) | c[0];
        }
    in.box = coffee::boxFor(in.w, in.h);
    in.remove = coffee::removingOutline(in.w, in.h, in.box);
    return in;
}

// Host buffers of one request, allocated and touched before it runs.
struct Buffers {
    std::vector<uint8_t> mask;
    std::vector<uint32_t> preview;
    explicit Buffers(const Input& in) : mask(in.pixels.size(), 7), preview(in.pixels) {}
};

double boxCut(const Input& in, Buffers& b) {
    const auto t = Clock::now();
    doSegmentationBB(in.w, in.h, in.pixels.data(), in.box.x1, in.box.y1, in.box.x2, in.box.y2,
                     b.mask.data());
    return msSince(t);
}

double gesture(Input& in, Buffers& b) {
    const auto t = Clock::now();
    coffee::setGesture(in.w, in.h, in.box, 0, &in.remove);
    processSegment(in.w, in.h, in.w, b.preview.data(), b.mask.data());
    return msSince(t);
}

long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
    return -1;
}

// Resident bytes the box cut (withGesture false) or the gesture after it adds
// at its peak, in this process, which must not have run a request before:
// clearing the high-water mark makes VmHWM the peak from there on. Under
// qemu-arm this is the emulator process's memory, the guest's included.
long long measurePeak(Input& in, bool withGesture) {
    Buffers b(in);
    if (withGesture) boxCut(in, b);
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKb("VmRSS:");
    if (withGesture)
        gesture(in, b);
    else
        boxCut(in, b);
    const long peak = statusKb("VmHWM:");
    deinitSegmentation();
    return before > 0 && peak > 0 ? (peak - before) * 1024LL : -1;
}

// This program's own path (under qemu-arm the emulated binary's).
std::string selfPath() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    path[n] = '\0';
    return path;
}

// measurePeak in a fresh process running this program, so that no earlier
// request's freed but retained memory hides the request's own. A cross build
// starts it through the emulator (no binfmt here); forking instead breaks
// qemu-arm once the process has threads.
long long peakBytes(int index, bool withGesture, const char* ppm) {
    std::string cmd;
#ifdef ZORVSE_BENCH_RUNNER
    cmd = std::string(ZORVSE_BENCH_RUNNER) + " ";
#endif
    cmd += "'" + selfPath() + "' --peak " + std::to_string(index) + (withGesture ? " 1" : " 0");
    if (ppm != nullptr) cmd += std::string(" --photo '") + ppm + "'";
    cmd += " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return -1;
    long long bytes = -1;
    if (std::fscanf(p, "%lld", &bytes) != 1) bytes = -1;
    pclose(p);
    return bytes;
}

cv::Mat loadPhoto(const char* ppm) {
    if (ppm != nullptr) return readPpm(ppm);
#ifdef ZORVSE_HAVE_IMGCODECS
    return cv::imread(std::string(ZORVSE_EXAMPLES_DIR) + "/coffee.png");
#else
    return {};
#endif
}


// ---- Refining gestures, undo and redo (--gestures) -------------------------

using coffee::kGestureKinds;
constexpr const char* kStepNames[] = {"remove", "add", "fg brush", "bg brush", "undo", "redo"};
constexpr int kStepCount = 6;

// Medians of the four gestures (each from the box cut's result), then the
// worst of undo and redo, of `runs` rounds, on one line.
void printSteps(Input& in, int runs) {
    std::vector<std::vector<double>> t(kStepCount);
    Buffers b(in);
    boxCut(in, b);
    for (int r = 0; r < runs; ++r)
        for (int kind = 0; kind < kGestureKinds; ++kind) {
            coffee::setGesture(in.w, in.h, in.box, kind, &in.remove);
            auto t0 = Clock::now();
            processSegment(in.w, in.h, in.w, b.preview.data(), b.mask.data());
            t[kind].push_back(msSince(t0));
            t0 = Clock::now();
            undo(b.preview.data(), b.mask.data());
            t[4].push_back(msSince(t0));
            t0 = Clock::now();
            redo(b.preview.data(), b.mask.data());
            t[5].push_back(msSince(t0));
            undo(b.preview.data(), b.mask.data());  // back to the box cut's result
        }
    deinitSegmentation();
    for (int k = 0; k < kStepCount; ++k)
        std::printf("%.2f ", k < kGestureKinds ? median(t[k])
                                               : *std::max_element(t[k].begin(), t[k].end()));
    std::printf("\n");
}

// printSteps in a fresh process with `env` before the command.
std::vector<double> stepsInChild(int index, int runs, const char* ppm, const std::string& env) {
    std::string cmd = env + " '" + selfPath() + "' --steps " + std::to_string(index) + " " +
                      std::to_string(runs);
    if (ppm != nullptr) cmd += std::string(" --photo '") + ppm + "'";
    cmd += " 2>/dev/null";
    std::vector<double> out;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return out;
    double v = 0;
    while (static_cast<int>(out.size()) < kStepCount && std::fscanf(p, "%lf", &v) == 1)
        out.push_back(v);
    pclose(p);
    return out;
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

int runGestures(int runs, bool busy, const char* ppm) {
    const long cores = BusyCores::cores();
    std::printf("refining gestures from the box cut's result, median of %d (ms); undo and redo: "
                "worst of %d\n",
                runs, runs * kGestureKinds);
    std::printf("load average before: %s; %ld cores\n", loadAverage().c_str(), cores);
    std::printf("%-6s %-22s |", "size", "machine, team");
    for (const char* n : kStepNames) std::printf(" %9s", n);
    std::printf("\n");
    constexpr int kStepSizeCount = sizeof kStepSizes / sizeof kStepSizes[0];
    for (int k = 0; k < kStepSizeCount; ++k) {
        struct Row {
            const char* name;
            bool busy;
            const char* env;
        };
        std::vector<Row> rows = {{"quiet, default team", false, ""},
                                 {"quiet, one thread", false, "OMP_NUM_THREADS=1"}};
        if (busy) {
            rows.push_back({"busy, default team", true, ""});
            rows.push_back({"busy, one thread", true, "OMP_NUM_THREADS=1"});
        }
        std::vector<std::vector<double>> got;
        for (const Row& row : rows) {
            std::vector<double> v;
            if (row.busy) {
                BusyCores spinners(cores);
                v = stepsInChild(k, runs, ppm, row.env);
            } else {
                v = stepsInChild(k, runs, ppm, row.env);
            }
            got.push_back(v);
            std::printf("%-6s %-22s |", kStepSizes[k].name, row.name);
            for (double x : v) std::printf(" %9.1f", x);
            std::printf("\n");
        }
        if (busy && got[2].size() == kStepCount && got[3].size() == kStepCount) {
            std::printf("%-6s %-22s |", kStepSizes[k].name, "busy: default / one");
            for (int s = 0; s < kStepCount; ++s) std::printf(" %8.2fx", got[2][s] / got[3][s]);
            std::printf("\n");
        }
    }
    std::printf("load average after: %s\n", loadAverage().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* ppm = nullptr;
    int runs = kDefaultRuns;
    int peakIndex = -1, peakGesture = 0, stepsIndex = -1;
    bool gestures = false, busy = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--photo") == 0 && i + 1 < argc) {
            ppm = argv[++i];
        } else if (std::strcmp(argv[i], "--gestures") == 0) {
            gestures = true;
        } else if (std::strcmp(argv[i], "--busy") == 0) {
            busy = true;
        } else if (std::strcmp(argv[i], "--steps") == 0 && i + 1 < argc) {
            stepsIndex = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--peak") == 0 && i + 2 < argc) {
            peakIndex = std::atoi(argv[++i]);
            peakGesture = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--save-photo") == 0 && i + 1 < argc) {
#ifdef ZORVSE_HAVE_IMGCODECS
            const cv::Mat photo = loadPhoto(nullptr);
            return !photo.empty() && cv::imwrite(argv[i + 1], photo) ? 0 : 1;
#else
            std::fprintf(stderr, "bench_gesture: this build has no image codecs\n");
            return 1;
#endif
        } else {
            runs = std::max(1, std::atoi(argv[i]));
        }
    }
    const cv::Mat photo = loadPhoto(ppm);
    if (photo.empty()) {
        std::fprintf(stderr, "bench_gesture: no photo (give --photo FILE.ppm)\n");
        return 1;
    }
    constexpr int kSizeCount = sizeof kSizes / sizeof kSizes[0];
    if (stepsIndex >= 0) {
        if (stepsIndex >= static_cast<int>(sizeof kStepSizes / sizeof kStepSizes[0])) return 1;
        Input in = makeInput(kStepSizes[stepsIndex], photo);
        printSteps(in, runs);
        return 0;
    }
    if (gestures) return runGestures(runs, busy, ppm);
    if (peakIndex >= 0) {
        if (peakIndex >= kSizeCount) return 1;
        Input in = makeInput(kSizes[peakIndex], photo);
        std::printf("%lld\n", measurePeak(in, peakGesture != 0));
        return 0;
    }
    std::vector<long long> boxPeak, gesturePeak;
    for (int k = 0; k < kSizeCount; ++k) {
        boxPeak.push_back(peakBytes(k, false, ppm));
        gesturePeak.push_back(peakBytes(k, true, ppm));
    }
    std::vector<Input> inputs;
    for (const Size& s : kSizes) inputs.push_back(makeInput(s, photo));

    std::printf("%d-bit build, median of %d runs (ms); peak = resident bytes a request adds, "
                "per picture pixel\n",
                static_cast<int>(8 * sizeof(void*)), runs);
    std::printf("%-5s %10s | %9s %9s | %9s %9s\n", "size", "picture", "box ms", "peak B/px",
                "gesture", "peak B/px");
    for (size_t k = 0; k < inputs.size(); ++k) {
        Input& in = inputs[k];
        std::vector<double> box, step;
        for (int r = 0; r < runs; ++r) {
            Buffers b(in);
            box.push_back(boxCut(in, b));
            step.push_back(gesture(in, b));
        }
        deinitSegmentation();
        const double px = static_cast<double>(in.w) * in.h;
        char size[32];
        std::snprintf(size, sizeof size, "%dx%d", in.w, in.h);
        std::printf("%-5s %10s | %9.1f %9.1f | %9.1f %9.1f\n", in.name, size, median(box),
                    boxPeak[k] >= 0 ? boxPeak[k] / px : -1.0, median(step),
                    gesturePeak[k] >= 0 ? gesturePeak[k] / px : -1.0);
    }
    std::printf("gesture = a removing outline around the right sixth of the box, after the box "
                "cut\n");
    return 0;
}
