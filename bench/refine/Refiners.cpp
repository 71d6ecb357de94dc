#include "Refiners.h"

#include <cstdint>
#include <cstdio>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "ZORVSEHost.h"
#include "ZORVSE_Lib.h"

namespace {

constexpr int kPeerBoxIterations = 5;
constexpr int kPeerClickIterations = 1;

class OurRefiner : public Refiner {
  public:
    ~OurRefiner() override { zorvseHostClose(); }

    cv::Mat box(const cv::Mat& bgr, const AccuracyEntry& b) override {
        // A failed step shows as an empty mask; the library's lines would
        // only bury the table.
        setLogPriority(7);
        if (zorvseHostLoadBytes(bgr.cols, bgr.rows, bgr.data, bgr.step, ZORVSE_HOST_BGR) !=
            ZORVSE_HOST_OK)
            return cv::Mat();
        return shown(zorvseHostBoxCut(b.x0, b.y0, b.x1 - 1, b.y1 - 1));
    }

    cv::Mat click(const Click& c, int radius) override {
        const int32_t stroke[4] = {c.x, c.y, c.x, c.y};
        return shown(zorvseHostBrush(stroke, 4, radius, c.foreground ? 1 : 0));
    }

  private:
    static cv::Mat shown(int status) {
        if (!zorvseHostShowsResult(status)) {
            std::fprintf(stderr, "bench_refine: %s\n", zorvseHostLastError());
            return cv::Mat();
        }
        cv::Mat mask(zorvseHostHeight(), zorvseHostWidth(), CV_8UC1);
        if (zorvseHostMask(mask.data, mask.total(), 255, 0) != ZORVSE_HOST_OK) return cv::Mat();
        return mask;
    }
};

class PeerRefiner : public Refiner {
  public:
    cv::Mat box(const cv::Mat& bgr, const AccuracyEntry& b) override {
        bgr_ = bgr;
        rect_ = cv::Rect(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
        // grabCut seeds its k-means from the thread's generator: every photo
        // starts from a fresh process's state, so it cuts alike alone and in a set.
        cv::theRNG() = cv::RNG();
        return run(kPeerBoxIterations, cv::GC_INIT_WITH_RECT);
    }

    cv::Mat click(const Click& c, int radius) override {
        cv::circle(labels_, cv::Point(c.x, c.y), radius,
                   cv::Scalar(c.foreground ? cv::GC_FGD : cv::GC_BGD), cv::FILLED);
        return run(kPeerClickIterations, cv::GC_INIT_WITH_MASK);
    }

  private:
    // grabCut refuses to run when a side has no pixel to learn from (a click
    // that leaves no probable object, say): the labels then stay as they
    // were, as a user of the sample sees it.
    cv::Mat run(int iterations, int mode) {
        cv::Mat before = labels_.clone();
        try {
            cv::grabCut(bgr_, labels_, rect_, bgModel_, fgModel_, iterations, mode);
        } catch (const cv::Exception&) {
            if (before.empty()) before = cv::Mat(bgr_.size(), CV_8UC1, cv::Scalar(cv::GC_BGD));
            labels_ = before;
        }
        return (labels_ & 1) * 255;  // GC_FGD (1) and GC_PR_FGD (3)
    }

    cv::Mat bgr_, labels_, bgModel_, fgModel_;
    cv::Rect rect_;
};

}  // namespace

std::unique_ptr<Refiner> makeOurRefiner() {
    return std::make_unique<OurRefiner>();
}

std::unique_ptr<Refiner> makePeerRefiner() {
    return std::make_unique<PeerRefiner>();
}
