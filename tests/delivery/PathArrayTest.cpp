// The outline as the host's point array, and its hand-over.
#include <gtest/gtest.h>

#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "DeliveryFixture.h"
#include "LogCapture.h"

namespace {

using Path = std::vector<int32_t>;

struct PathCase {
    const char* name;
    int width, height;
    std::vector<Box> boxes;
    Path expected;
};

class PathArray : public DeliveryTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(PathArray, ListsContourCornersOfLastPreview) {
    const PathCase& c = GetParam();
    plantBoxes(c.width, c.height, c.boxes);
    std::vector<uint32_t> preview(static_cast<size_t>(c.width) * c.height);
    loadBlendedImageInfo(preview.data());
    EXPECT_EQ(fetchPath(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PathArray,
    ::testing::Values(
        PathCase{"OnePixel", 4, 4, {{2, 1, 2, 1}}, {1, 1, 2, 1, -1}},
        PathCase{"FilledRectangle", 9, 7, {{2, 2, 5, 4}}, {1, 4, 2, 2, 2, 4, 5, 4, 5, 2, -1}},
        // Points on the picture's edge are traced where they are.
        PathCase{"WholePicture", 5, 3, {{0, 0, 4, 2}}, {1, 4, 0, 0, 0, 2, 4, 2, 4, 0, -1}},
        PathCase{"CornerPixel", 4, 4, {{3, 3, 3, 3}}, {1, 1, 3, 3, -1}},
        PathCase{"NoObject", 6, 6, {}, {0}}),
    [](const auto& info) { return info.param.name; });

// Walks a path array, checking its framing; returns the contours' points.
std::vector<std::vector<std::pair<int, int>>> parse(const Path& a) {
    std::vector<std::vector<std::pair<int, int>>> out;
    size_t k = 1;
    for (int c = 0; c < a.at(0); ++c) {
        const int m = a.at(k++);
        std::vector<std::pair<int, int>> pts;
        for (int i = 0; i < m; ++i, k += 2) pts.emplace_back(a.at(k), a.at(k + 1));
        EXPECT_EQ(a.at(k++), -1);
        out.push_back(pts);
    }
    EXPECT_EQ(k, a.size());
    return out;
}

TEST_F(DeliveryTest, HoledObjectGivesOuterAndHoleContours) {
    // A 7 x 7 square with a 3 x 3 hole.
    plantBoxes(9, 9, {{1, 1, 7, 7}, {3, 3, 5, 5}});
    std::vector<uint32_t> preview(81);
    loadBlendedImageInfo(preview.data());
    const Path a = fetchPath();
    const auto contoursFound = parse(a);
    ASSERT_EQ(contoursFound.size(), 2u);
    size_t points = contoursFound[0].size() + contoursFound[1].size();
    EXPECT_EQ(a.size(), 2 * (points + 2) + 1);

    using P = std::pair<int, int>;
    const std::vector<P> outer = {{1, 1}, {1, 7}, {7, 7}, {7, 1}};
    int outerIndex = contoursFound[0] == outer ? 0 : 1;
    EXPECT_EQ(contoursFound[outerIndex], outer);
    // The hole's boundary runs over the object pixels around the hole.
    for (const P& p : contoursFound[1 - outerIndex]) {
        EXPECT_TRUE(p.first >= 2 && p.first <= 6 && p.second >= 2 && p.second <= 6);
        EXPECT_FALSE(p.first >= 3 && p.first <= 5 && p.second >= 3 && p.second <= 5);
    }
}

// Random blobs, many touching the picture's edge, with contours long enough
// to span several blocks of the contour storage: the path array lists what
// OpenCV's own contour finder (which frames its input) finds, in its order.
TEST_F(DeliveryTest, PathArrayMatchesOpenCvContoursOnRandomBlobs) {
    const int w = 1601, h = 1203;
    cv::Mat noise(h, w, CV_32F);
    cv::RNG rng(11);
    rng.fill(noise, cv::RNG::UNIFORM, 0.0, 1.0);
    cv::GaussianBlur(noise, noise, cv::Size(0, 0), 4.0);
    cv::Mat blobs = noise > 0.5;
    plantMask(w, h, [&](int x, int y) { return blobs.at<uint8_t>(y, x) != 0; });

    std::vector<std::vector<cv::Point>> expected;
    cv::findContours(blobs.clone(), expected, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    size_t longest = 0;
    for (const auto& c : expected) longest = std::max(longest, c.size());
    ASSERT_GT(expected.size(), 50u);
    ASSERT_GT(longest, 10000u);  // more points than one storage block holds

    std::vector<uint32_t> preview(static_cast<size_t>(w) * h);
    loadBlendedImageInfo(preview.data());
    const Path a = fetchPath();
    Path want{static_cast<int32_t>(expected.size())};
    for (const auto& c : expected) {
        want.push_back(static_cast<int32_t>(c.size()));
        for (const cv::Point& p : c) want.insert(want.end(), {p.x, p.y});
        want.push_back(-1);
    }
    EXPECT_EQ(a, want);
}

TEST_F(DeliveryTest, FetchConsumesTheOutline) {
    plantBoxes(9, 7, {{2, 2, 5, 4}});
    std::vector<uint32_t> preview(63);
    loadBlendedImageInfo(preview.data());
    EXPECT_EQ(fetchPath().size(), 11u);
    EXPECT_EQ(g_hasContours, 0);
    EXPECT_EQ(fetchPath(), Path{0});
    // A new preview brings the outline back, replacing the earlier one.
    loadBlendedImageInfo(preview.data());
    loadBlendedImageInfo(preview.data());
    EXPECT_EQ(fetchPath().size(), 11u);
}

TEST_F(DeliveryTest, FetchWithoutAnyPreviewGivesEmptyArray) {
    EXPECT_EQ(fetchPath(), Path{0});
}

TEST_F(DeliveryTest, FetchRefusesNullPointersWithoutConsuming) {
    plantBoxes(9, 7, {{2, 2, 5, 4}});
    std::vector<uint32_t> preview(63);
    loadBlendedImageInfo(preview.data());
    LogCapture log;
    int32_t count = 42;
    int32_t* array = reinterpret_cast<int32_t*>(&count);  // must not be overwritten
    fetch_path_array(nullptr, &count);
    fetch_path_array(&array, nullptr);
    EXPECT_TRUE(log.hasPrefix("E/Error: fetch_path_array: null output pointer"));
    EXPECT_EQ(count, 42);
    EXPECT_EQ(array, reinterpret_cast<int32_t*>(&count));
    EXPECT_EQ(fetchPath().size(), 11u);
}

TEST_F(DeliveryTest, ReleasingNullPathArrayIsNoOp) {
    releasePathArray(nullptr);
}

}  // namespace
