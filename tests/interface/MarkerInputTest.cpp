/*
 * Checks how the host's gesture data enters the engine's shared state: point arrays go to
 * ZORVSEMarker::currentStroke.points, marker images to g_markerImage together with the stroke
 * type. A picture has to be loaded first, since its size bounds the points and must equal the
 * marker image's size. Refused calls also return 0, so the tests tell them apart by the log lines
 * and by the state left behind.
 */
#include "InterfaceFixture.h"
#include "LogCapture.h"
#include "ZORVSEImage.h"

using MarkerInput = InterfaceTest;

TEST_F(MarkerInput, PointsAreClampedToThePictureInPlace) {
    load(100, 50);
    // The nine values form four x, y pairs and a spare. On 100 x 50 the last column is 99 and the
    // last row 49, so (100, 50) becomes (99, 49) and (7, 99) becomes (7, 49).
    std::vector<int32_t> values = {-5, 10, 100, 50, 42, -7, 7, 99, 3};  // odd count: last ignored
    ASSERT_EQ(setCurrentMarkerVector(static_cast<int>(values.size()), values.data()), 0);
    const std::vector<int32_t> clamped = {0, 10, 99, 49, 42, 0, 7, 49};
    EXPECT_EQ(ZORVSEMarker::currentStroke.points, clamped);
    // The host's own array is rewritten too, apart from the spare value at its end.
    EXPECT_EQ(std::vector<int32_t>(values.begin(), values.end() - 1), clamped);
    EXPECT_EQ(values.back(), 3);
}

TEST_F(MarkerInput, EmptyOrInvalidPointArraysLeaveAnEmptyStroke) {
    load(10, 10);
    std::vector<int32_t> values = {1, 2};
    setCurrentMarkerVector(2, values.data());
    ASSERT_EQ(ZORVSEMarker::currentStroke.points.size(), 2u);
    EXPECT_EQ(setCurrentMarkerVector(0, nullptr), 0);
    EXPECT_TRUE(ZORVSEMarker::currentStroke.points.empty());

    for (auto [count, ptr] : {std::pair<int, int32_t*>{4, nullptr}, {-2, values.data()}}) {
        // A valid stroke is set before each bad call, so an empty one afterwards shows that the
        // refusal itself cleared it.
        setCurrentMarkerVector(2, values.data());
        LogCapture log;
        EXPECT_EQ(setCurrentMarkerVector(count, ptr), 0);
        EXPECT_TRUE(ZORVSEMarker::currentStroke.points.empty());
        EXPECT_TRUE(log.hasPrefix("E/Error: setCurrentMarkerVector: invalid point array"));
    }
}

TEST_F(MarkerInput, MarkerValuesAreNarrowedWithSaturation) {
    load(3, 2);
    // Values outside 0 to 255 stop at the nearer end: -1 becomes 0 and 300 becomes 255. Plain
    // truncation to a byte would turn them into 255 and 44.
    const std::vector<int32_t> marks = {-1, 0, 4, 300, 255, 2};
    ASSERT_EQ(setMarkerImage(3, 2, marks.data(), 2), 0);
    ASSERT_NE(g_markerImage, nullptr);
    const unsigned char expected[2][3] = {{0, 0, 4}, {255, 255, 2}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(ZORV_Row(g_markerImage, y)[x], expected[y][x]);
    EXPECT_EQ(ZORVSEMarker::currentStroke.strokeType, 2);
    EXPECT_EQ(marks[0], -1);  // the host's buffer is only read
}

TEST_F(MarkerInput, SecondMarkerImageReplacesTheFirst) {
    load(2, 2);
    const std::vector<int32_t> a = {1, 1, 1, 1}, b = {4, 4, 4, 4};
    setMarkerImage(2, 2, a.data(), 0);
    setMarkerImage(2, 2, b.data(), 1);
    EXPECT_EQ(ZORV_Row(g_markerImage, 1)[1], 4);
    EXPECT_EQ(ZORVSEMarker::currentStroke.strokeType, 1);
}

TEST_F(MarkerInput, BadMarkerImageIsRefusedAndLeavesNone) {
    load(4, 3);
    const std::vector<int32_t> marks(12, 4);
    struct Case {
        int w, h;
        const int32_t* marks;
        std::string first;
    };
    // The 3 x 4 case has the same twelve marks as the 4 x 3 picture, so comparing pixel counts
    // would not catch it; each side has to match.
    const std::vector<Case> cases = {
        {0, 3, marks.data(), "E/Error: MEMORY_CRASH : setMarkerImage 164"},
        {4, -3, marks.data(), "E/Error: MEMORY_CRASH : setMarkerImage 164"},
        {3, 4, marks.data(),
         "E/Error: setMarkerImage: marker size 3 x 4 differs from the picture's 4 x 3"},
        {4, 3, nullptr, "E/Error: setMarkerImage: null marker buffer"},
    };
    for (const Case& c : cases) {
        // Every case starts from an accepted marker image with stroke type 0. The refused call
        // must drop that image, and its own type 3 must not be stored.
        setMarkerImage(4, 3, marks.data(), 0);
        ASSERT_NE(g_markerImage, nullptr);
        LogCapture log;
        EXPECT_EQ(setMarkerImage(c.w, c.h, c.marks, 3), 0);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.lines()[0], c.first);
        EXPECT_EQ(g_markerImage, nullptr);
        EXPECT_EQ(ZORVSEMarker::currentStroke.strokeType, 0);
    }
}

TEST_F(MarkerInput, GestureWithoutALoadedPictureIsRefused) {
    load(6, 4);
    // With the size still recorded as 6 x 4, a clamp that looked only at the size would turn (100,
    // -5) into (5, 0).
    deinitSegmentation();  // the last picture's size stays in the record
    std::vector<int32_t> values = {100, -5};
    const std::vector<int32_t> marks(24, 4);
    LogCapture log;
    EXPECT_EQ(setCurrentMarkerVector(2, values.data()), 0);
    EXPECT_EQ(setMarkerImage(6, 4, marks.data(), 0), 0);
    EXPECT_EQ(values, (std::vector<int32_t>{100, -5}));  // not clamped against a stale size
    EXPECT_TRUE(ZORVSEMarker::currentStroke.points.empty());
    EXPECT_EQ(g_markerImage, nullptr);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"E/Error: setCurrentMarkerVector: no source picture loaded",
                                        "E/Error: setMarkerImage: no source picture loaded"}));
}
