#include "BoxCutters.h"

#include <cmath>
#include <cstdint>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "ZORVSE_Lib.h"

namespace {

// The library's working size: about this many pixels, never enlarged.
constexpr float kWorkingPixels = 76800.0f;

// A value doSegmentationBB never writes: left anywhere, the cut did not deliver.
constexpr uint8_t kUnwritten = 1;

std::vector<uint32_t> hostWords(const cv::Mat& bgr) {
    std::vector<uint32_t> words(static_cast<size_t>(bgr.cols) * bgr.rows);
    for (int y = 0; y < bgr.rows; ++y) {
        const cv::Vec3b* row = bgr.ptr<cv::Vec3b>(y);
        for (int x = 0; x < bgr.cols; ++x)
            words[static_cast<size_t>(y) * bgr.cols + x] =
                0xFF000000u | (uint32_t{row[x][2]} << 16) | (uint32_t{row[x][1]} << 8) | row[x][0];
    }
    return words;
}

// grabCut refuses a box that leaves no background (one over the whole
// picture); its user then has the box itself, which is what counts.
cv::Mat runGrabCut(const cv::Mat& bgr, const cv::Rect& rect) {
    if (rect.area() <= 0) return cv::Mat();
    const auto boxItself = [&] {
        cv::Mat box = cv::Mat::zeros(bgr.size(), CV_8UC1);
        box(rect & cv::Rect(0, 0, bgr.cols, bgr.rows)).setTo(255);
        return box;
    };
    cv::Mat labels, bgModel, fgModel;
    // grabCut seeds its k-means from the thread's generator, so its cut of a
    // photo depends on every cut before it. Each call starts from the state a
    // fresh process has: a photo's figure is the same alone and in the set.
    cv::theRNG() = cv::RNG();
    try {
        cv::grabCut(bgr, labels, rect, bgModel, fgModel, kPeerIterations, cv::GC_INIT_WITH_RECT);
    } catch (const cv::Exception&) {
        return boxItself();
    }
    return (labels & 1) * 255;  // GC_FGD (1) and GC_PR_FGD (3)
}

}  // namespace

cv::Mat cutOurs(const cv::Mat& bgr, const AccuracyEntry& box) {
    const int w = bgr.cols, h = bgr.rows;
    const std::vector<uint32_t> pixels = hostWords(bgr);
    std::vector<uint8_t> host(pixels.size(), kUnwritten);
    doSegmentationBB(w, h, pixels.data(), box.x0, box.y0, box.x1 - 1, box.y1 - 1, host.data());
    deinitSegmentation();
    cv::Mat object(h, w, CV_8UC1);
    for (size_t i = 0; i < host.size(); ++i) {
        if (host[i] == kUnwritten) return cv::Mat();
        object.data[i] = host[i] == 0 ? 255 : 0;  // host mask: 0 = object
    }
    return object;
}

cv::Mat cutPeerFull(const cv::Mat& bgr, const AccuracyEntry& box) {
    return runGrabCut(bgr, cv::Rect(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0));
}

cv::Mat cutPeerWorking(const cv::Mat& bgr, const AccuracyEntry& box) {
    const int w = bgr.cols, h = bgr.rows;
    const float f = std::sqrt(static_cast<float>(w * h) * (1.0f / kWorkingPixels));
    if (f <= 1.0f) return cutPeerFull(bgr, box);
    const auto scaled = [f](int v) { return static_cast<int>(static_cast<float>(v) / f); };
    cv::Mat small;
    cv::resize(bgr, small, cv::Size(scaled(w), scaled(h)), 0, 0, cv::INTER_LINEAR);
    const cv::Rect rect =
        cv::Rect(scaled(box.x0), scaled(box.y0), scaled(box.x1 - box.x0), scaled(box.y1 - box.y0)) &
        cv::Rect(0, 0, small.cols, small.rows);
    const cv::Mat smallObject = runGrabCut(small, rect);
    if (smallObject.empty()) return cv::Mat();
    cv::Mat object;
    cv::resize(smallObject, object, cv::Size(w, h), 0, 0, cv::INTER_NEAREST);
    return object;
}
