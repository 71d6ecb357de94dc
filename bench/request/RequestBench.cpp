// Box cut of the bundled photo at its own size, 2 MP and 12 MP: the full
// doSegmentationBB (median of kRuns), its stages, its peak memory, and OpenCV's
// grabCut (5 iterations at the working size, mask upscaled by nearest
// neighbour) on the same picture and box, in the same process.
//
//   bench_request [runs]
//   bench_request --early [runs]      the 12 MP box as an interactive step
//                                     (processSegment), with an early-result
//                                     handler that takes mask, preview and
//                                     outline, and without one, in turn: when
//                                     the early result is in the host's hands
//                                     and the engine's stages of both
//   bench_request --gestures [runs]   the four refining gestures of
//                                     bench_gesture after the box cut, at the
//                                     photo's size and 12 MP: each request's
//                                     time and the engine's stages in it
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "CoffeeGestures.h"
#include "Delivery.h"
#include "Requests.h"
#include "ZORVSEHybrid.h"
#include "ZORVSEInterfaceState.h"
#include "ZORVSEMarker.h"
#include "ZORVSE_Lib.h"

namespace {

// Run count used when the command line gives none. It applies to the plain table and to the two
// interactive modes alike.
constexpr int kDefaultRuns = 7;
constexpr int kPeerIterations = 5;
// Pixel area the peer works at. runPeer shrinks a larger picture to about this many pixels and
// leaves a smaller one at its own size.
constexpr double kWorkingPixels = 76800.0;

using Clock = std::chrono::steady_clock;
// Milliseconds as a double, so fractions survive. The steady clock cannot jump when the system
// time is changed during a run.
double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}
// Takes its list by value because sorting reorders it. An even count averages the two middle
// values: 3, 1, 2, 10 sorts to 1, 2, 3, 10 and gives 2.5. The list must not be empty, which holds
// because the run counts are at least 1.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

struct Input {
    std::string name;
    cv::Mat bgr;
    // One word per pixel, row by row without padding: alpha 255 in the top byte, then red, green
    // and blue.
    std::vector<uint32_t> pixels;  // host words
    int x1, y1, x2, y2;
};

// Builds the same picture twice, as a Mat for the peer and as packed words for our calls, so both
// sides cut identical pixels. At the photo's own size it is cloned rather than resampled, which
// keeps the original values.
Input makeInput(const std::string& name, const cv::Mat& photo, int w, int h) {
    Input in;
    in.name = name;
    if (w == photo.cols && h == photo.rows)
        in.bgr = photo.clone();
    else
        cv::resize(photo, in.bgr, cv::Size(w, h), 0, 0, cv::INTER_CUBIC);
    in.pixels.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const cv::Vec3b c = in.bgr.at<cv::Vec3b>(y, x);
            // OpenCV keeps the channels as blue, green, red, so c[2] is red and lands in bits 16
            // to 23. Blue 10, green 20, red 30 becomes 0xFF1E140A.
            in.pixels[static_cast<size_t>(y) * w + x] =
                0xFF000000u | (uint32_t{c[2]} << 16) | (uint32_t{c[1]} << 8) | c[0];
        }
    const coffee::Box box = coffee::boxFor(w, h);
    in.x1 = box.x1;
    in.y1 = box.y1;
    in.x2 = box.x2;
    in.y2 = box.y2;
    return in;
}

// Our object mask (255 = object) from the host mask (0 = object).
cv::Mat objectOf(const std::vector<uint8_t>& host, int w, int h) {
    // A freshly allocated Mat has no gaps between rows, so one flat index serves both buffers. The
    // host mask must hold exactly w * h bytes.
    cv::Mat m(h, w, CV_8UC1);
    for (size_t i = 0; i < host.size(); ++i) m.data[i] = host[i] == 0 ? 255 : 0;
    return m;
}

// Intersection over union of two masks of equal size, where any nonzero pixel counts as object.
// With 50 shared pixels and 200 in the union it is 0.25; two empty masks count as full agreement,
// which also avoids dividing by zero.
double iou(const cv::Mat& a, const cv::Mat& b) {
    const double both = cv::countNonZero(a & b), any = cv::countNonZero(a | b);
    return any > 0 ? both / any : 1.0;
}

// --- ours, the whole call -------------------------------------------------

double runOurs(const Input& in, std::vector<uint8_t>& mask) {
    // The mask must already have one byte per pixel, since only its data pointer is handed over.
    // Nothing but the call lies between the two clock readings.
    const auto t = Clock::now();
    doSegmentationBB(in.bgr.cols, in.bgr.rows, in.pixels.data(), in.x1, in.y1, in.x2, in.y2,
                     mask.data());
    return msSince(t);
}

// --- ours, stage by stage (the same calls doSegmentationBB makes) -----------

struct Stages {
    // All times are in milliseconds. The zero defaults matter for delivery and preview, which are
    // skipped when the segmentation gives no result.
    double load = 0, gesture = 0, segment = 0, delivery = 0, preview = 0, end = 0;
    ZORVSEHybrid::StageTimes engine;  // inside segment
};

// Each stage restarts the same clock variable, so the stages do not overlap. The order is fixed:
// picture and engine first, then stroke and marker image, then the cut, and only then the calls
// that read its result.
Stages runOursStaged(const Input& in, std::vector<uint8_t>& mask, std::vector<uint32_t>& preview) {
    const int w = in.bgr.cols, h = in.bgr.rows;
    Stages s;
    auto t = Clock::now();
    // The teardown of whatever the previous run left is done inside the timed part, so it counts
    // towards load.
    deinitSegmentation();
    resetSegmentationInterface();
    setSourceImage(w, h, in.pixels.data());
    initSegmentationEngine(1);
    s.load = msSince(t);

    t = Clock::now();
    // Walks the box's border pixel by pixel, and each side leaves out its last corner because the
    // next side starts there. No point appears twice: a box from (0,0) to (2,1) gives (0,0),
    // (1,0), (2,0), (2,1), (1,1), (0,1).
    std::vector<int32_t> outline;
    for (int x = in.x1; x < in.x2; ++x) outline.insert(outline.end(), {x, in.y1});
    for (int y = in.y1; y < in.y2; ++y) outline.insert(outline.end(), {in.x2, y});
    for (int x = in.x2; x > in.x1; --x) outline.insert(outline.end(), {x, in.y2});
    for (int y = in.y2; y > in.y1; --y) outline.insert(outline.end(), {in.x1, y});
    // The count is the number of integers, not of points, so the six points of a 2 by 1 box are
    // passed as 12.
    setCurrentMarkerVector(static_cast<int>(outline.size()), outline.data());
    g_markerImage = cvCreateImage(cvSize(w, h), IPL_DEPTH_8U, 1);
    cvZero(g_markerImage);
    // Both corners belong to the box, hence the + 1 on each side. The region limits cvSet to the
    // box, and it must be reset afterwards or later OpenCV calls on this image would see only that
    // part.
    cvSetImageROI(g_markerImage, cvRect(in.x1, in.y1, in.x2 - in.x1 + 1, in.y2 - in.y1 + 1));
    cvSet(g_markerImage, cvScalarAll(4));
    cvResetImageROI(g_markerImage);
    // Type 0 is the adding outline, matching the border walked above and the probable-foreground
    // code 4 in the marker image.
    ZORVSEMarker::currentStroke.strokeType = 0;
    s.gesture = msSince(t);

    t = Clock::now();
    pHybrid->setLabelImage(g_markerImage);
    g_resultMask = pHybrid->segment();
    s.segment = msSince(t);
    // Copied into the result now, before finishRequest runs, so the row does not depend on what
    // the engine holds afterwards.
    s.engine = pHybrid->m_stageTimes;

    if (g_resultMask != nullptr) {
        t = Clock::now();
        loadMaskImageInfo(mask.data());
        findResultOutline();
        s.delivery = msSince(t);
        // What an interactive step adds: the painted preview.
        t = Clock::now();
        loadBlendedImageInfo(preview.data());
        s.preview = msSince(t);
    }

    t = Clock::now();
    // Runs with or without a result mask, so a cut that yields nothing still goes through the
    // closing step and has an end time.
    finishRequest(true);
    s.end = msSince(t);
    return s;
}

// One line of the engine's stage times: the median of each stage.
std::string engineRow(const std::string& name, const std::vector<ZORVSEHybrid::StageTimes>& runs) {
    // The stage is passed as a pointer to member, so one lambda can pull any double field out of
    // all runs. Each column gets its own median, so a row's figures may come from different runs
    // and need not add up.
    auto med = [&](double ZORVSEHybrid::StageTimes::*field) {
        std::vector<double> v;
        for (const auto& r : runs) v.push_back(r.*field);
        return median(v);
    };
    char line[320];
    // The order of the arguments must match the column headings printed by main and runEarly. The
    // node count at the end is the last run's, not a median.
    std::snprintf(line, sizeof line,
                  "%-7s | %8.1f %8.1f (%6.1f %6.1f %6.1f %6.1f) | %8.1f %8.1f %8.1f %8.1f | %8.1f | "
                  "%10d",
                  name.c_str(), med(&ZORVSEHybrid::StageTimes::preProcess),
                  med(&ZORVSEHybrid::StageTimes::cuts), med(&ZORVSEHybrid::StageTimes::models),
                  med(&ZORVSEHybrid::StageTimes::graphs), med(&ZORVSEHybrid::StageTimes::firstSolve),
                  med(&ZORVSEHybrid::StageTimes::resolves), med(&ZORVSEHybrid::StageTimes::bandLayout),
                  med(&ZORVSEHybrid::StageTimes::bandBuild),
                  med(&ZORVSEHybrid::StageTimes::bandSolve),
                  med(&ZORVSEHybrid::StageTimes::bandAssemble),
                  med(&ZORVSEHybrid::StageTimes::postProcess),
                  runs.empty() ? 0 : static_cast<int>(runs.back().bandNodes));
    return line;
}

// --- refining gestures, stage by stage (--gestures) ------------------------

// From the box cut's result, `runs` rounds of the four gestures, each undone
// after its request: per gesture the medians of the request (processSegment)
// and of its stages.
void printGestureStages(const Input& in, int runs) {
    // The box cut made here is the common starting point. Every round sets one gesture, times one
    // request and undoes it, so gestures do not build on each other and the rounds stay
    // comparable.
    const int w = in.bgr.cols, h = in.bgr.rows;
    std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 7);
    std::vector<uint32_t> preview = in.pixels;
    doSegmentationBB(w, h, in.pixels.data(), in.x1, in.y1, in.x2, in.y2, mask.data());
    const coffee::Box box{in.x1, in.y1, in.x2, in.y2};
    const coffee::Outline remove = coffee::removingOutline(w, h, box);
    for (int kind = 0; kind < coffee::kGestureKinds; ++kind) {
        std::vector<double> request, labels, cuts, map, build, solve, assemble, post, push, rest,
            after;
        int nodes = 0;
        for (int r = 0; r < runs; ++r) {
            // Set before the clock starts, so preparing the gesture is left out of the request
            // time.
            coffee::setGesture(w, h, box, kind, &remove);
            const auto t = Clock::now();
            processSegment(w, h, w, preview.data(), mask.data());
            const double total = msSince(t);
            // A reference into the engine, not a copy, so all values must be read before the undo
            // below.
            const ZORVSEHybrid::StageTimes& s = pHybrid->m_stageTimes;
            request.push_back(total);
            labels.push_back(s.labels);
            // Two engine stages share the one "cuts" column, and both are subtracted again when
            // the rest is worked out.
            cuts.push_back(s.preProcess + s.cuts);
            map.push_back(s.bandLayout);
            build.push_back(s.bandBuild);
            solve.push_back(s.bandSolve);
            assemble.push_back(s.bandAssemble);
            post.push_back(s.postProcess);
            push.push_back(s.historyPush);
            // What remains of the segmentation after its named stages. Labels are not subtracted
            // because they are counted outside segment: a segment of 100 ms with 90 ms in named
            // stages leaves 10.
            rest.push_back(s.segment - s.preProcess - s.cuts - s.bandLayout - s.bandBuild -
                           s.bandSolve - s.bandAssemble - s.postProcess - s.historyPush);
            // Time of the request spent outside labels and segmentation, shown as delivery. A
            // total of 120 ms with 5 for labels and 100 for the segment leaves 15.
            after.push_back(total - s.labels - s.segment);
            nodes = s.bandNodes;
            // Takes the gesture back outside the timed part; without it the next round would
            // refine an already refined mask.
            undo(preview.data(), mask.data());
        }
        char size[32];
        std::snprintf(size, sizeof size, "%dx%d", w, h);
        std::printf("%-7s %9s %-8s | %7.1f | %6.1f %6.1f | %6.1f %6.1f %6.1f %6.1f | %6.1f %6.1f "
                    "%6.1f | %8.1f | %7d\n",
                    in.name.c_str(), size, coffee::kGestureNames[kind], median(request),
                    median(labels), median(cuts), median(map), median(build), median(solve),
                    median(assemble), median(post), median(push), median(rest), median(after),
                    nodes);
    }
    deinitSegmentation();
}

int runGestureStages(const cv::Mat& photo, int runs) {
    std::printf("refining gestures after the box cut, median of %d (ms)\n", runs);
    std::printf("%-7s %9s %-8s | %7s | %6s %6s | %6s %6s %6s %6s | %6s %6s %6s | %8s | %7s\n",
                "picture", "size", "gesture", "request", "labels", "cuts", "map", "build",
                "solve", "asm", "post", "push", "rest", "delivery", "nodes");
    printGestureStages(makeInput("photo", photo, photo.cols, photo.rows), runs);
    printGestureStages(makeInput("12MP", photo, 4243, 2829), runs);
    std::printf(
        "request = processSegment; labels = the gesture's working labels; cuts = the working "
        "region and the five cuts; map, build, solve, asm = the full-size band's layout, graph, "
        "max-flow and mask; post = clean-up and merge; push = into the history; rest = the rest "
        "of the segmentation (labels back, the band's uncertainty map); delivery = the "
        "outline, the mask and the preview\n");
    return 0;
}

// --- the early result (--early) ---------------------------------------------

// What a host's handler does with the early result: takes the mask, paints
// the outline on a copy of the picture and fetches the outline.
struct EarlyHost {
    // Borrowed, so the Input must outlive this struct. The two buffers below need one element per
    // pixel before the handler is installed.
    const Input* in = nullptr;
    std::vector<uint8_t> mask;
    std::vector<uint32_t> preview;
    // runEarly sets start just before the request and takeEarly sets reached as its last act;
    // their difference is the early result's latency.
    Clock::time_point start, reached;
};

// The user pointer must be the EarlyHost that was registered with the handler, as the cast is
// unchecked.
void takeEarly(void* user) {
    EarlyHost& h = *static_cast<EarlyHost*>(user);
    loadMaskImageInfo(h.mask.data());
    // Starts again from the clean picture each time, so an outline painted in an earlier round
    // does not stay in the preview.
    std::memcpy(h.preview.data(), h.in->pixels.data(), h.preview.size() * sizeof(uint32_t));
    loadBlendedImageInfo(h.preview.data());
    int32_t* array = nullptr;
    int32_t count = 0;
    fetch_path_array(&array, &count);
    // The fetched array is handed back at once, within the measured time, since only the cost of
    // fetching matters here.
    releasePathArray(array);
    // Read last, so the latency includes the mask, the preview and the outline.
    h.reached = Clock::now();
}

// Loads the picture and engine once, then alternates requests with and without the handler. Taking
// turns spreads slow drift, such as from heat or clock speed, over both sides. With 7 runs there
// are 14 requests, and the even ones are handled.
int runEarly(const cv::Mat& photo, int runs) {
    const Input in = makeInput("12MP", photo, 4243, 2829);
    const int w = in.bgr.cols, h = in.bgr.rows;
    EarlyHost host;
    host.in = &in;
    host.mask.resize(in.pixels.size());
    host.preview.resize(in.pixels.size());
    std::vector<uint8_t> mask(in.pixels.size());
    std::vector<uint32_t> preview = in.pixels;
    // The box's marker image, drawn once: code 4 on the box.
    std::vector<int32_t> marks(in.pixels.size(), 0);
    // Fills one row of the box at a time in the flat buffer, with both ends included. For width
    // 10, row 2 and x from 3 to 5 it sets indices 23 to 25.
    for (int y = in.y1; y <= in.y2; ++y)
        std::fill(marks.begin() + static_cast<size_t>(y) * w + in.x1,
                  marks.begin() + static_cast<size_t>(y) * w + in.x2 + 1, 4);
    deinitSegmentation();
    resetSegmentationInterface();
    setSourceImage(w, h, in.pixels.data());
    initSegmentationEngine(0);
    std::vector<double> early, final, without;
    std::vector<ZORVSEHybrid::StageTimes> with, plain;
    for (int r = 0; r < 2 * runs; ++r) {
        const bool handled = r % 2 == 0;
        setEarlyResultHandler(handled ? takeEarly : nullptr, &host);
        // Only the four corners are given here, as 8 integers, whereas runOursStaged lists every
        // border pixel.
        std::vector<int32_t> corners = {in.x1, in.y1, in.x2, in.y1, in.x2, in.y2, in.x1, in.y2};
        setCurrentMarkerVector(static_cast<int>(corners.size()), corners.data());
        setMarkerImage(w, h, marks.data(), 0);
        beginNewCut();
        // The stroke, the marker image and the new cut are set up before this point, so only
        // processSegment is timed.
        host.start = Clock::now();
        processSegment(w, h, w, preview.data(), mask.data());
        const double ms = msSince(host.start);
        (handled ? with : plain).push_back(pHybrid->m_stageTimes);
        if (handled) {
            final.push_back(ms);
            // Valid only for handled rounds, because reached is written by the handler alone.
            early.push_back(std::chrono::duration<double, std::milli>(host.reached - host.start).count());
        } else {
            without.push_back(ms);
        }
    }
    // Unregisters the handler while host still exists; it is a local variable, and the registered
    // pointer would dangle after the return.
    setEarlyResultHandler(nullptr, nullptr);
    deinitSegmentation();
    std::printf("12 MP box as an interactive step, median of %d (ms)\n", runs);
    std::printf("early result in the host's hands %.1f, final %.1f; without a handler %.1f\n",
                median(early), median(final), median(without));
    std::printf("%-7s | %8s %8s (%6s %6s %6s %6s) | %8s %8s %8s %8s | %8s | %10s | %6s\n", "handler",
                "preproc", "cuts", "models", "graphs", "first", "later", "band map", "build",
                "solve", "assemble", "postproc", "band nodes", "early");
    auto med = [](const std::vector<ZORVSEHybrid::StageTimes>& v, double ZORVSEHybrid::StageTimes::*f) {
        std::vector<double> x;
        for (const auto& s : v) x.push_back(s.*f);
        return median(x);
    };
    // engineRow supplies the shared columns, and the early time is appended as one more. The row
    // without a handler prints a plain 0 there.
    std::printf("%s | %6.1f\n", engineRow("with", with).c_str(), med(with, &ZORVSEHybrid::StageTimes::early));
    std::printf("%s | %6.1f\n", engineRow("without", plain).c_str(), 0.0);
    std::printf("early = the early result made and handed to the handler (mask, preview, outline); "
                "target: early result in the host's hands <= 100 ms\n");
    return 0;
}

// --- the peer -------------------------------------------------------------

double runPeer(const Input& in, cv::Mat& object) {
    const int w = in.bgr.cols, h = in.bgr.rows;
    const auto t = Clock::now();
    // Side length factor, the square root of the area ratio. The 12 MP picture has 12,003,447
    // pixels, so f is about 12.5 and the working size is 339 x 226.
    const double f = std::sqrt(static_cast<double>(w) * h / kWorkingPixels);
    // Shares the input's pixels until a shrink is needed. The resize then allocates a new buffer
    // because the size differs, so the input picture is never overwritten.
    cv::Mat small = in.bgr;
    cv::Rect rect(in.x1, in.y1, in.x2 - in.x1 + 1, in.y2 - in.y1 + 1);
    if (f > 1.0) {
        cv::resize(in.bgr, small, cv::Size(static_cast<int>(w / f), static_cast<int>(h / f)), 0, 0,
                   cv::INTER_LINEAR);
        // The box is scaled by the same factor and cut to the small picture, because truncation
        // could otherwise leave it slightly outside.
        rect = cv::Rect(static_cast<int>(in.x1 / f), static_cast<int>(in.y1 / f),
                        static_cast<int>((in.x2 - in.x1 + 1) / f),
                        static_cast<int>((in.y2 - in.y1 + 1) / f)) &
               cv::Rect(0, 0, small.cols, small.rows);
    }
    cv::Mat labels, bgModel, fgModel;
    cv::grabCut(small, labels, rect, bgModel, fgModel, kPeerIterations, cv::GC_INIT_WITH_RECT);
    // Gives 0 or 255 like objectOf, so the two masks can be compared directly. Enlarging by
    // nearest neighbour below keeps it to those two values.
    cv::Mat smallObject = (labels & 1) * 255;  // GC_FGD (1) and GC_PR_FGD (3)
    cv::resize(smallObject, object, cv::Size(w, h), 0, 0, cv::INTER_NEAREST);
    return msSince(t);
}

// --- peak memory of one request, in a fresh child process -------------------

long statusKb(const char* field) {
    // Finds the line that starts with the field name, colon included, and reads the number after
    // it: "VmRSS:" followed by a tab and "1234 kB" gives 1234. An absent field or unreadable file
    // gives -1.
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
    return -1;
}

// Bytes of resident memory one request adds at its peak, measured in this
// process: clearing the high-water mark makes VmHWM the peak from here on.
// Run in a fresh process (see main), so that no earlier request's freed but
// retained memory hides the request's own.
long long measurePeak(const Input& in) {
    std::vector<uint8_t> mask(in.pixels.size(), 0);  // the host's buffer, already touched
    // The temporary stream closes at the end of this statement, which flushes the write. The peak
    // is therefore reset before the baseline is read on the next line.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKb("VmRSS:");
    doSegmentationBB(in.bgr.cols, in.bgr.rows, in.pixels.data(), in.x1, in.y1, in.x2, in.y2,
                     mask.data());
    const long peak = statusKb("VmHWM:");
    deinitSegmentation();
    // The status file counts in kB, so a growth of 2000 becomes 2,048,000 bytes. If either reading
    // failed the result is -1, which the table also prints as -1.
    return before > 0 && peak > 0 ? (peak - before) * 1024LL : -1;
}

// measurePeak of input `index` in a child process running this program.
long long peakBytes(int index) {
    // Names the program through the parent's process id. popen runs the command in a shell, where
    // /proc/self/exe would mean the shell instead.
    const std::string cmd =
        "/proc/" + std::to_string(getpid()) + "/exe --peak " + std::to_string(index);
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return -1;
    long long bytes = -1;
    // A child that exits without printing a number leaves the failure value -1.
    if (std::fscanf(p, "%lld", &bytes) != 1) bytes = -1;
    pclose(p);
    return bytes;
}

// The three sizes: the photo itself, 2 MP and 12 MP (same aspect ratio).
struct Size {
    const char* name;
    int width, height;
};
// The position in this table is also the number passed to --peak, so parent and child must agree
// on the order. The first size gets the unscaled photo only while it equals the photo's real size.
constexpr Size kSizes[] = {{"coffee", 600, 400}, {"2MP", 1732, 1155}, {"12MP", 4243, 2829}};
constexpr int kSizeCount = sizeof kSizes / sizeof kSizes[0];

Input makeInput(const cv::Mat& photo, int index) {
    return makeInput(kSizes[index].name, photo, kSizes[index].width, kSizes[index].height);
}

}  // namespace

int main(int argc, char** argv) {
    const cv::Mat photo = cv::imread(std::string(ZORVSE_EXAMPLES_DIR) + "/coffee.png");
    if (photo.empty()) {
        std::fprintf(stderr, "bench_request: cannot read examples/coffee.png\n");
        return 1;
    }
    // The child side of peakBytes. It comes before the other modes and prints nothing but the
    // number, because the parent parses its output.
    if (argc > 2 && std::strcmp(argv[1], "--peak") == 0) {
        const int index = std::atoi(argv[2]);
        if (index < 0 || index >= kSizeCount) return 1;
        const Input in = makeInput(photo, index);
        // Must come before the measurement: leftover free pages would raise the baseline and could
        // be reused by the request, making its growth look smaller.
        malloc_trim(0);  // the making's temporaries go back to the system
        std::printf("%lld\n", measurePeak(in));
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--early") == 0)
        return runEarly(photo, argc > 2 ? std::max(1, std::atoi(argv[2])) : kDefaultRuns);
    if (argc > 1 && std::strcmp(argv[1], "--gestures") == 0)
        return runGestureStages(photo, argc > 2 ? std::max(1, std::atoi(argv[2])) : kDefaultRuns);
    // Text that is not a number reads as 0 and is raised to 1, so every median has at least one
    // value.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRuns;
    std::vector<Input> inputs;
    std::vector<std::string> engineRows;
    for (int i = 0; i < kSizeCount; ++i) inputs.push_back(makeInput(photo, i));

    std::printf("box cut, median of %d runs (ms); peer = cv::grabCut, %d iterations at ~%.0f px\n",
                runs, kPeerIterations, kWorkingPixels);
    std::printf("%-7s %11s | %8s %7s %7s %8s %8s %6s | %8s %6s %6s | %9s | %8s\n", "picture",
                "size", "ours", "load", "gesture", "segment", "delivery", "end", "peer", "ratio",
                "IoU", "peak B/px", "preview");
    for (size_t index = 0; index < inputs.size(); ++index) {
        const Input& in = inputs[index];
        const int w = in.bgr.cols, h = in.bgr.rows;
        std::vector<uint8_t> mask(static_cast<size_t>(w) * h);
        std::vector<uint32_t> preview = in.pixels;
        std::vector<double> ours, peer, load, gesture, segment, delivery, previewMs, end;
        std::vector<ZORVSEHybrid::StageTimes> engine;
        cv::Mat peerObject;
        // Each round runs the whole call, the staged call and the peer in turn, so all three meet
        // similar machine conditions.
        for (int r = 0; r < runs; ++r) {
            ours.push_back(runOurs(in, mask));
            // A separate mask for the staged run, so the overlap printed below is that of the
            // whole call.
            std::vector<uint8_t> stagedMask(mask.size());
            const Stages s = runOursStaged(in, stagedMask, preview);
            load.push_back(s.load);
            gesture.push_back(s.gesture);
            segment.push_back(s.segment);
            delivery.push_back(s.delivery);
            previewMs.push_back(s.preview);
            end.push_back(s.end);
            engine.push_back(s.engine);
            peer.push_back(runPeer(in, peerObject));
        }
        deinitSegmentation();
        const double oursMs = median(ours), peerMs = median(peer);
        // Started after the timed runs, so the child process does not compete with them for the
        // processor.
        const long long peak = peakBytes(static_cast<int>(index));
        char size[32];
        std::snprintf(size, sizeof size, "%dx%d", w, h);
        // Ratios below 1 mean ours is faster. The peak is divided by the picture's area: 4,800,000
        // bytes on 600 x 400 pixels print as 20.0.
        std::printf(
            "%-7s %11s | %8.1f %7.1f %7.1f %8.1f %8.1f %6.1f | %8.1f %6.2f %6.3f | %9.1f | %8.1f\n",
            in.name.c_str(), size, oursMs, median(load), median(gesture), median(segment),
            median(delivery), median(end), peerMs, oursMs / peerMs,
            iou(objectOf(mask, w, h), peerObject),
            peak >= 0 ? static_cast<double>(peak) / (static_cast<double>(w) * h) : -1.0,
            median(previewMs));
        // Kept aside because the engine's table is printed only after the main table is complete.
        engineRows.push_back(engineRow(in.name, engine));
    }
    std::printf("\ninside segment, median of %d runs (ms)\n", runs);
    std::printf("%-7s | %8s %8s (%6s %6s %6s %6s) | %8s %8s %8s %8s | %8s | %10s\n", "picture",
                "preproc", "cuts", "models", "graphs", "first", "later", "band map", "build",
                "solve", "assemble", "postproc", "band nodes");
    for (const std::string& row : engineRows) std::printf("%s\n", row.c_str());
    std::printf(
        "stages: load = picture and engine, gesture = stroke and marker, segment = labels and "
        "the five cuts to the full-size mask, delivery = mask and outline, end = releases; inside "
        "cuts: the colour models, the working graph's builds and changes, the first max-flow and "
        "the four later ones\n"
        "ratio = ours / peer (target at 12MP <= 0.4); peak = resident bytes the request adds, "
        "per picture pixel (target <= 24); preview = painting the outlined preview of an "
        "interactive step (not part of the box cut)\n");
    return 0;
}
