// The preview: the host's words with the outline painted in opaque yellow,
// and nothing else changed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "DeliveryFixture.h"
#include "LogCapture.h"

namespace {

// Each test plants a mask, fills a buffer with reproducible random words, lets
// loadBlendedImageInfo paint into it and compares the result with the untouched copy. The
// parameterized test judges the painting by a boundary computed from the mask itself, while the
// last one demands the exact words and path array that OpenCV's contour functions give. The mask
// must be planted before the preview is requested, and the path array is fetched after it, because
// the preview call produces the outline.
constexpr uint32_t kYellow = 0xFFFFFF00u;
using Path = std::vector<int32_t>;

// The generator is seeded afresh on each call, so equal sizes give equal words and a failure can
// be reproduced.
std::vector<uint32_t> randomWords(size_t n) {
    std::mt19937 rng(7);
    std::vector<uint32_t> words(n);
    for (auto& w : words) {
        w = rng();
        if (w == kYellow) w ^= 1;  // so that a painted word is always a change
    }
    return words;
}

struct PreviewCase {
    const char* name;
    int width, height;
    std::vector<Box> boxes;  // nested boxes make holes
};

class PreviewDelivery : public DeliveryTest, public ::testing::WithParamInterface<PreviewCase> {
  protected:
    // Coordinates outside the picture count as background and are rejected before the row is read.
    // That lets boundary() and nearBoundary() probe past the edges, and makes object pixels on the
    // picture's edge boundary pixels.
    bool object(int x, int y) const {
        const int w = g_resultMask->width, h = g_resultMask->height;
        return x >= 0 && y >= 0 && x < w && y < h && ZORV_Row(g_resultMask, y)[x] == 255;
    }
    // An object pixel with a background 4-neighbour, or on the picture's edge.
    bool boundary(int x, int y) const {
        return object(x, y) &&
               (!object(x - 1, y) || !object(x + 1, y) || !object(x, y - 1) || !object(x, y + 1));
    }
    // The search covers a square, so diagonal distance counts like straight distance: reach 2
    // looks at 5 x 5 pixels.
    bool nearBoundary(int x, int y, int reach) const {
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx)
                if (boundary(x + dx, y + dy)) return true;
        return false;
    }
};

TEST_P(PreviewDelivery, PaintsOutlineYellowAndKeepsEveryOtherWord) {
    const PreviewCase& c = GetParam();
    plantBoxes(c.width, c.height, c.boxes);
    const size_t n = static_cast<size_t>(c.width) * c.height;
    const std::vector<uint32_t> host = randomWords(n + 1);  // one guard word
    std::vector<uint32_t> preview = host;
    loadBlendedImageInfo(preview.data());

    EXPECT_EQ(preview.back(), host.back());
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const size_t i = static_cast<size_t>(y) * c.width + x;
            // Boundary pixels must be yellow. Any other pixel may keep its word or turn fully
            // yellow within two pixels of the boundary, since the line is wider than the boundary;
            // a blended shade fails in either case.
            if (boundary(x, y)) {
                ASSERT_EQ(preview[i], kYellow) << "outline pixel (" << x << ", " << y << ")";
            } else if (preview[i] != host[i]) {
                ASSERT_EQ(preview[i], kYellow) << "at (" << x << ", " << y << ")";
                ASSERT_TRUE(nearBoundary(x, y, 2))
                    << "painted far from the outline at (" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_EQ(g_hasContours, 1);
}

// In Holed the second box lies inside the first and so clears its pixels, giving an inner outline
// as well. TouchingEdges fills its whole 7 x 5 picture, so its boundary is the 20 pixels of the
// picture's rim.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PreviewDelivery,
    ::testing::Values(PreviewCase{"Rectangle", 37, 29, {{5, 6, 30, 20}}},
                      PreviewCase{"Holed", 321, 13, {{100, 1, 200, 11}, {140, 4, 160, 8}}},
                      PreviewCase{"TouchingEdges", 7, 5, {{0, 0, 6, 4}}},
                      PreviewCase{"TwoObjects", 50, 30, {{2, 2, 10, 10}, {30, 5, 45, 25}}}),
    [](const auto& info) { return info.param.name; });

// With no contour to draw, the buffer must stay identical and the path array shrinks to its
// leading contour count, 0.
TEST_F(DeliveryTest, EmptyMaskLeavesPreviewUntouchedAndNoOutline) {
    plantMask(33, 17, [](int, int) { return false; });
    const std::vector<uint32_t> host = randomWords(33 * 17);
    std::vector<uint32_t> preview = host;
    loadBlendedImageInfo(preview.data());
    EXPECT_EQ(preview, host);
    EXPECT_EQ(g_hasContours, 0);
    EXPECT_EQ(fetchPath(), std::vector<int32_t>{0});
}

TEST_F(DeliveryTest, PreviewDeliveryRefusesNullBufferAndMissingResult) {
    LogCapture log;
    std::vector<uint32_t> preview(16, 0x12345678u);
    loadBlendedImageInfo(preview.data());
    EXPECT_TRUE(log.contains("E/Error: loadBlendedImageInfo: no result mask to deliver"));
    EXPECT_EQ(preview, std::vector<uint32_t>(16, 0x12345678u));

    // With a mask in place, only the null buffer can cause the refusal, and it must not leave an
    // outline behind.
    plantBoxes(4, 4, {{1, 1, 2, 2}});
    log.clear();
    loadBlendedImageInfo(nullptr);
    EXPECT_TRUE(log.contains("E/Error: loadBlendedImageInfo: null output buffer"));
    EXPECT_EQ(g_hasContours, 0);
}

}  // namespace

TEST_F(DeliveryTest, OutlineOfASmallObjectIsTheOneDrawnOverTheWholePicture) {
    // Blobs inside a window of a larger picture: in its middle, and against
    // each corner (the outline's box then meets the picture's edges).
    const int w = 907, h = 611;
    cv::Mat noise(h, w, CV_32F);
    cv::RNG rng(5);
    rng.fill(noise, cv::RNG::UNIFORM, 0.0, 1.0);
    cv::GaussianBlur(noise, noise, cv::Size(0, 0), 3.0);
    // The fourth window is the single pixel (906, 0), the smallest possible object, in the top
    // right corner.
    const cv::Rect windows[] = {{300, 200, 150, 90}, {0, 0, 120, 80}, {w - 130, h - 70, 130, 70},
                                {w - 1, 0, 1, 1}, {0, h - 40, 60, 40}};
    for (const cv::Rect& window : windows) {
        SCOPED_TRACE(::testing::Message() << window);
        cv::Mat blobs = cv::Mat::zeros(h, w, CV_8U);
        // The noise is generated once and thresholded only inside the window, so everything
        // outside it stays background.
        blobs(window).setTo(255, noise(window) > 0.5);
        blobs.at<uint8_t>(window.y, window.x) = 255;  // never empty
        plantMask(w, h, [&](int x, int y) { return blobs.at<uint8_t>(y, x) != 0; });

        // The reference: contours of the whole mask, drawn over the whole picture.
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(blobs.clone(), contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
        cv::Mat drawn = cv::Mat::zeros(h, w, CV_8U);
        cv::drawContours(drawn, contours, -1, cv::Scalar(255), 2, cv::LINE_AA);
        const std::vector<uint32_t> host = randomWords(static_cast<size_t>(w) * h);
        std::vector<uint32_t> expected = host;
        // Anti-aliasing leaves partly covered pixels below 255; these keep the host's word, and
        // only full coverage turns yellow.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (drawn.at<uint8_t>(y, x) == 255) expected[static_cast<size_t>(y) * w + x] = kYellow;

        std::vector<uint32_t> preview = host;
        loadBlendedImageInfo(preview.data());
        EXPECT_TRUE(preview == expected);
        // The expected array holds the contour count, then for each contour its point count, its
        // x, y pairs and a closing -1. The single-pixel window gives {1, 1, 906, 0, -1}.
        Path want{static_cast<int32_t>(contours.size())};
        for (const auto& c : contours) {
            want.push_back(static_cast<int32_t>(c.size()));
            for (const cv::Point& p : c) want.insert(want.end(), {p.x, p.y});
            want.push_back(-1);
        }
        EXPECT_EQ(fetchPath(), want);
    }
}
