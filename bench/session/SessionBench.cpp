// What the user waits for in a session on a 12 MP picture: how soon a
// running cut returns after cancelSegmentation, at random moments of a box
// cut and of refining gestures, and how long undo, redo and a touch-up take.
// The pieces of a request that run without a cancellation check are timed
// on their own. A plain program that prints tables.
#include <opencv2/imgproc/imgproc_c.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Delivery.h"
#include "ZORVSEBrushBand.h"
#include "ZORVSECancel.h"
#include "ZORVSELabels.h"
#include "ZORVSEImage.h"
#include "ZORVSEInterfaceState.h"
#include "ZORVSEManageUndoRedo.h"
#include "ZORVSE_Lib.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 4243, kHeight = 2829;  // 12 MP, the photo's shape
constexpr int kMoments = 50;
constexpr int kRepeats = 15;
// Fills the mask before a request. A first byte that still holds it afterwards means no mask was
// delivered, which relies on a delivered mask never starting with 7.
constexpr uint8_t kUntouched = 7;

// The default for t1 is evaluated at each call, so msSince(t0) measures up to now; the second
// argument is for an end that was recorded earlier.
double msSince(Clock::time_point t0, Clock::time_point t1 = Clock::now()) {
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

struct Stats {
    double median = 0, worst = 0;
};

// An even count takes the upper of the two middle values: 1, 2, 3, 10 gives median 3 and worst 10.
// No values give zeros.
Stats stats(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

std::string loadAverage() {
    // The first three fields are the averages over 1, 5 and 15 minutes, passed on as text.
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

// Photo coordinates (600 x 400) to the 12 MP picture.
int sx(int x) { return static_cast<int>(std::lround(x * (kWidth / 600.0))); }
// Each axis has its own factor, since the two differ slightly. Results are rounded, not cut off:
// sx(72) is 509 and sy(10), from 70.7, is 71.
int sy(int y) { return static_cast<int>(std::lround(y * (kHeight / 400.0))); }

// Plays the application around the library. It owns the picture, the marks and the two output
// buffers, and its setters hand over one gesture each, to be followed by a request. The session
// itself is global to the library and both constructor and destructor close it, so only one Host
// may exist at a time.
class Host {
  public:
    explicit Host(const cv::Mat& photo) {
        cv::Mat bgr;
        cv::resize(photo, bgr, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_CUBIC);
        pixels_.resize(static_cast<size_t>(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const cv::Vec3b p = bgr.at<cv::Vec3b>(y, x);
                pixels_[static_cast<size_t>(y) * kWidth + x] =
                    0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
            }
        // Any earlier session is closed and reset before the picture is set, and the engine starts
        // last.
        deinitSegmentation();
        resetSegmentationInterface();
        setSourceImage(kWidth, kHeight, pixels_.data());
        initSegmentationEngine(0);
        // The marks are 32-bit integers because setMarkerImage reads them through an int32_t
        // pointer. create does not clear them, so each setter begins with setTo(0), which also
        // removes the previous gesture's marks.
        marks_.create(kHeight, kWidth, CV_32SC1);
    }
    ~Host() { deinitSegmentation(); }

    void setBox() {
        // Only the four corners, eight integers; the filled rectangle below carries the area.
        std::vector<int32_t> outline = {sx(72), sy(10), sx(482), sy(10),
                                        sx(482), sy(392), sx(72), sy(392)};
        setCurrentMarkerVector(static_cast<int>(outline.size()), outline.data());
        marks_.setTo(0);
        // A filled rectangle includes both corner points, so the marks reach right up to the
        // outline.
        cv::rectangle(marks_, cv::Point(sx(72), sy(10)), cv::Point(sx(482), sy(392)),
                      cv::Scalar(4), cv::FILLED);
        // The pointer is to the first row. A Mat made by create has no gaps between rows, so the
        // rest follow directly.
        setMarkerImage(kWidth, kHeight, marks_.ptr<int32_t>(), 0);
    }

    // An adding outline around the spoon's handle.
    void setOutline() {
        std::vector<cv::Point> p = {{sx(370), sy(60)}, {sx(430), sy(60)}, {sx(430), sy(240)},
                                    {sx(370), sy(240)}};
        setStroke(p);
        marks_.setTo(0);
        // fillPoly expects a list of polygons, hence the extra vector around the single outline.
        // The same points serve as stroke and as area, so the two agree.
        cv::fillPoly(marks_, std::vector<std::vector<cv::Point>>{p}, cv::Scalar(4));
        setMarkerImage(kWidth, kHeight, marks_.ptr<int32_t>(), 0);
    }

    // A foreground brush along the spoon's handle, or its marks alone for a touch-up.
    void setBrush(int code = 2, int strokeType = 2) {
        std::vector<cv::Point> p = {{sx(380), sy(80)}, {sx(405), sy(72)}, {sx(410), sy(120)}};
        setStroke(p);
        marks_.setTo(0);
        for (size_t k = 0; k < p.size(); ++k) {
            cv::circle(marks_, p[k], sx(4), cv::Scalar(code), cv::FILLED);
            // The width matches the discs: sx(4) is 28, so the discs span 57 pixels and the line
            // is 2 * 28 + 1 = 57 thick. The stroke keeps an even width with round joints.
            if (k > 0) cv::line(marks_, p[k - 1], p[k], cv::Scalar(code), 2 * sx(4) + 1);
        }
        setMarkerImage(kWidth, kHeight, marks_.ptr<int32_t>(), strokeType);
    }

    // processSegment into fresh buffers; true when it delivered a mask.
    bool cut() {
        // Without the refill an earlier request's mask would look like a new one. A time taken
        // around cut() includes this refill.
        fresh();
        processSegment(0, 0, 0, preview_.data(), mask_.data());
        return mask_[0] != kUntouched;
    }

    void fresh() {
        // The preview starts each request as the plain picture, so nothing painted earlier remains
        // in it.
        preview_ = pixels_;
        mask_.assign(pixels_.size(), kUntouched);
    }
    uint32_t* preview() { return preview_.data(); }
    uint8_t* mask() { return mask_.data(); }
    // The same test as in cut(), for callers that run processSegment themselves and need the
    // refill outside their clock.
    bool delivered() const { return mask_[0] != kUntouched; }

  private:
    void setStroke(const std::vector<cv::Point>& p) {
        // Flattens the points to x, y, x, y; the count passed on is of integers, so three points
        // give 6.
        std::vector<int32_t> v;
        for (const cv::Point& q : p) v.insert(v.end(), {q.x, q.y});
        setCurrentMarkerVector(static_cast<int>(v.size()), v.data());
    }

    std::vector<uint32_t> pixels_, preview_;
    std::vector<uint8_t> mask_;
    cv::Mat marks_;
};

// Each round is counted in either cancelled or finishedFirst, so the two add up to kMoments.
// deliveredAfterCancel is a part of cancelled, and worstMoment is the planned offset in
// milliseconds of the slowest return.
struct Latency {
    Stats stats;
    int cancelled = 0, finishedFirst = 0, deliveredAfterCancel = 0;
    double worstMoment = 0;
};

// Runs the request `kMoments` times, cancelling it from another thread at a
// random moment of its uncancelled duration.
Latency cancelLatency(Host& host, const std::function<void(bool)>& prepare, double durationMs,
                      std::mt19937& rng) {
    std::uniform_real_distribution<double> moment(0.0, durationMs);
    std::vector<double> latencies;
    Latency out;
    bool lastDelivered = false;
    for (int i = 0; i < kMoments; ++i) {
        // A run that delivered has added to the history, so prepare is told to rebuild its
        // starting point. A run stopped without a mask can reuse it.
        prepare(lastDelivered);
        const double at = moment(rng);
        std::atomic<bool> go{false};
        // Plain variables shared by two threads. start is written before go is set and read by the
        // other thread only after it sees go; cancelled is read here only after join. Moving
        // either access would create a data race.
        Clock::time_point start, cancelled;
        std::thread canceller([&] {
            while (!go.load()) std::this_thread::yield();
            // The deadline counts from the request's start, so the time taken to create the thread
            // does not shift the moment.
            std::this_thread::sleep_until(start +
                                          std::chrono::duration<double, std::milli>(at));
            // Stamped before the call, so the latency includes cancelSegmentation itself.
            cancelled = Clock::now();
            cancelSegmentation();
        });
        host.fresh();
        start = Clock::now();
        go = true;
        processSegment(0, 0, 0, host.preview(), host.mask());
        const Clock::time_point end = Clock::now();
        // If the request finished first, this waits until the cancellation has been sent as well.
        // One can thus still be pending when the next round is prepared.
        canceller.join();
        lastDelivered = host.delivered();
        // The request returned before the cancellation was sent, so there is no latency to record.
        if (end < cancelled) {
            ++out.finishedFirst;
            continue;
        }
        ++out.cancelled;
        // The mask came out although the cancellation was sent before the return. The run still
        // counts in the latencies.
        if (lastDelivered) ++out.deliveredAfterCancel;
        const double l = msSince(cancelled, end);
        // Compared before l is added. The test for an empty list comes first, since max_element
        // would then return an end iterator that must not be read.
        if (latencies.empty() || l > *std::max_element(latencies.begin(), latencies.end()))
            out.worstMoment = at;
        latencies.push_back(l);
    }
    out.stats = stats(latencies);
    return out;
}

// Runs prepare before every repeat and leaves it out of the time; only body is measured. The worst
// time is returned through the pointer when one is given.
double medianMs(int n, const std::function<void()>& prepare, const std::function<void()>& body,
                double* worst = nullptr) {
    std::vector<double> t;
    for (int i = 0; i < n; ++i) {
        prepare();
        const Clock::time_point t0 = Clock::now();
        body();
        t.push_back(msSince(t0));
    }
    const Stats s = stats(t);
    if (worst) *worst = s.worst;
    return s.median;
}

}  // namespace

int main() {
    const cv::Mat photo = cv::imread(std::string(ZORVSE_EXAMPLES_DIR) + "/coffee.png");
    if (photo.empty()) {
        std::fprintf(stderr, "bench_session: cannot read examples/coffee.png\n");
        return 1;
    }
    std::printf("load average before: %s\n", loadAverage().c_str());
    Host host(photo);
    // The fixed seed repeats the same random draws in every run of the program, though the moments
    // still scale with the measured durations.
    std::mt19937 rng(11);

    // Uncancelled durations.
    auto boxReady = [&](bool) {
        // A box cut starts from a reset interface each time, so the rebuild flag is ignored.
        resetSegmentationInterface();
        host.setBox();
    };
    // Returns a prepare function for a refinement. The gesture is captured by copy because the
    // reference may be to a temporary that ends with this call; host outlives the rows and is
    // captured by reference.
    auto refineReady = [&](const std::function<void()>& gesture) {
        return [&host, gesture](bool rebuild) {
            // The history is a ring, so the distance from bottom to current can come out negative.
            // Adding the size first corrects it: current 1, bottom 9, size 10 gives 2.
            const int entries = (ZORVSEManageUndoRedo::m_current - ZORVSEManageUndoRedo::m_bottom +
                                 ZORVSEManageUndoRedo::m_maxSize) %
                                ZORVSEManageUndoRedo::m_maxSize;
            // A refinement must start from a history holding just the box cut. Anything else is
            // rebuilt with a full cut, which is skipped when the entry is still alone.
            if (rebuild || entries != 1) {
                resetSegmentationInterface();
                host.setBox();
                host.cut();
            }
            initSegmentationEngine(0);  // clears a pending cancellation, keeps the history
            gesture();
        };
    };
    const auto outlineReady = refineReady([&] { host.setOutline(); });
    const auto brushReady = refineReady([&] { host.setBrush(); });

    struct Row {
        const char* name;
        std::function<void(bool)> prepare;
        double duration = 0;
        Latency latency;
    };
    std::vector<Row> rows = {{"box cut", boxReady, 0, {}},
                             {"adding outline", outlineReady, 0, {}},
                             {"foreground brush", brushReady, 0, {}}};
    // The uncancelled duration comes first, because cancelLatency draws its moments from it. Each
    // of those five runs delivers a mask, so each is prepared with a full rebuild.
    for (Row& r : rows) {
        r.duration = medianMs(
            5, [&] { r.prepare(true); }, [&] { host.cut(); });
        r.latency = cancelLatency(host, r.prepare, r.duration, rng);
    }
    std::printf("\ncancelSegmentation -> return of the running request, 12 MP (%d x %d), %d "
                "random moments each\n",
                kWidth, kHeight, kMoments);
    std::printf("%-18s %10s | %8s %8s | %9s %9s %10s %12s\n", "gesture", "request", "median",
                "worst", "cancelled", "finished", "delivered", "worst at");
    for (const Row& r : rows)
        std::printf("%-18s %7.1f ms | %5.2f ms %5.2f ms | %9d %9d %10d %9.1f ms\n", r.name,
                    r.duration, r.latency.stats.median, r.latency.stats.worst,
                    r.latency.cancelled, r.latency.finishedFirst, r.latency.deliveredAfterCancel,
                    r.latency.worstMoment);

    // History commands and the touch-up, over a history of a box cut and a
    // refinement.
    resetSegmentationInterface();
    // Two cuts are made so that undo has an earlier result to return to.
    initSegmentationEngine(0);
    host.setBox();
    host.cut();
    host.setOutline();
    host.cut();
    double undoWorst, redoWorst, touchWorst, marksWorst;
    // undo and redo alternate: each redo follows the undo timed before it.
    std::vector<double> u, r;
    // Each pair leaves the history where it began, so every undo starts from the refinement. The
    // buffers are refilled outside both clocks.
    for (int i = 0; i < kRepeats; ++i) {
        host.fresh();
        Clock::time_point t0 = Clock::now();
        undo(host.preview(), host.mask());
        u.push_back(msSince(t0));
        host.fresh();
        t0 = Clock::now();
        redo(host.preview(), host.mask());
        r.push_back(msSince(t0));
    }
    const Stats undoS = stats(u), redoS = stats(r);
    undoWorst = undoS.worst;
    redoWorst = redoS.worst;
    // Times the whole of setBrush: drawing the marks, passing the stroke and setMarkerImage.
    const double marksMs = medianMs(
        kRepeats, [] {}, [&] { host.setBrush(2, 2); }, &marksWorst);
    const double touchMs = medianMs(
        kRepeats,
        [&] {
            // The marks are set again before each touch-up and stay out of its time, as they have
            // a row of their own.
            host.setBrush(2, 2);
            host.fresh();
        },
        [&] { cutOutImage(0, 0, 0, host.preview(), host.mask()); }, &touchWorst);
    // The floor of the latency: a cancellation pending when the request
    // starts still costs the label image, the first cut and the plain picture.
    for (Row& r : rows) {
        double worst;
        const double ms = medianMs(
            kRepeats,
            [&] {
                // The order matters: preparing a refinement clears a pending cancellation, so the
                // new one has to be sent afterwards. Passing false still rebuilds when the history
                // is not a single entry.
                r.prepare(false);
                cancelSegmentation();
            },
            [&] { host.cut(); }, &worst);
        std::printf("%-18s cancelled before it starts: %5.1f ms median, %5.1f ms worst\n",
                    r.name, ms, worst);
    }

    std::printf("\nhistory commands and the touch-up, 12 MP, %d runs each (ms)\n", kRepeats);
    std::printf("%-34s %8s %8s\n", "command", "median", "worst");
    std::printf("%-34s %8.1f %8.1f\n", "undo (mask + preview)", undoS.median, undoWorst);
    std::printf("%-34s %8.1f %8.1f\n", "redo (mask + preview)", redoS.median, redoWorst);
    std::printf("%-34s %8.1f %8.1f\n", "cutOutImage touch-up", touchMs, touchWorst);
    std::printf("%-34s %8.1f %8.1f\n", "  setMarkerImage before it", marksMs, marksWorst);

    // The pieces of a request that run without a cancellation check.
    std::printf("\nstretches without a cancellation check, 12 MP, median of %d (ms)\n", kRepeats);
    // This image is released at the end of main. Until then g_resultMask points to the same image,
    // because the outline and mask calls below take no mask argument.
    IplImage* result = ZORVSEManageUndoRedo::prevMask();
    g_resultMask = result;
    double w;
    const double outlineMs = medianMs(
        kRepeats, [] {},
        [&] {
            // Each call hands back a new image, so it is released within the body; otherwise every
            // repeat would leak one.
            CvPoint at;
            IplImage* o = drawResultOutline(&at);
            cvReleaseImage(&o);
        },
        &w);
    std::printf("%-52s %8.1f %8.1f\n", "outline: contours found and drawn (one OpenCV call each)",
                outlineMs, w);
    const double pushMs = medianMs(
        kRepeats, [] {},
        [&] {
            // The push is taken back at once, so the history does not grow from one repeat to the
            // next. The image undo returns is released here.
            ZORVSEManageUndoRedo::updateBitPlane(result);
            IplImage* back = ZORVSEManageUndoRedo::undo();
            cvReleaseImage(&back);
        },
        &w);
    std::printf("%-52s %8.1f %8.1f\n", "history push (+ one read-back), after the last check",
                pushMs, w);
    CvPoint outlineAt;
    // Drawn once outside the clock, so that only writing the mask and painting the preview are
    // timed below.
    IplImage* outline = drawResultOutline(&outlineAt);
    const double commitMs = medianMs(
        kRepeats, [&] { host.fresh(); },
        [&] {
            loadMaskImageInfo(host.mask());
            paintOutline(outline, outlineAt, host.preview());
        },
        &w);
    std::printf("%-52s %8.1f %8.1f\n", "host buffers written (mask + preview paint)", commitMs, w);
    cvReleaseImage(&outline);
    {
        IplImage* marker = ZORV_CreateMask(kWidth, kHeight, "bench", 0);
        cvZero(marker);
        cvCircle(marker, cvPoint(sx(400), sy(100)), sx(4), cvScalarAll(2), -1);
        // growBrushBand works in place, so it gets a copy, restored from marker before each run.
        // Otherwise the second run would grow a band that is already grown.
        IplImage* grown = cvCloneImage(marker);
        // Five percent of the square root of the area: at 4243 x 2829 the root is about 3464.6,
        // which gives 173.
        const int radius = static_cast<int>(std::sqrt(double(kWidth) * kHeight) * 0.05);
        // Checked for a cancellation between strips and rows; timed whole.
        const double growMs = medianMs(
            5, [&] { cvCopy(marker, grown); },
            [&] { growBrushBand(grown, radius, LABEL_FG, LABEL_PR_FG); }, &w);
        std::printf("%-52s %8.1f %8.1f\n", "brush band grown (checks between its strips, rows)",
                    growMs, w);
        cvReleaseImage(&grown);
        cvReleaseImage(&marker);
    }
    // Cleared before the release, so the global is not left pointing to a freed image.
    g_resultMask = nullptr;
    cvReleaseImage(&result);
    std::printf("\nload average after: %s\n", loadAverage().c_str());
    return 0;
}
