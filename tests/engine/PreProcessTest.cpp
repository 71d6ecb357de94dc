// Trimming the working region: black bars, flat frames, the content
// rectangle's growing and snapping, and the user's foreground marks.
#include <opencv2/core.hpp>
#include <random>

#include "EngineFixture.h"
#include "LogCapture.h"
#include "ZORVSEContentScan.h"

namespace {

constexpr int kStartLabel = LABEL_PR_FG;  // every pixel before the trim

// A working picture and label image of the given size, and a working region
// inside them. The labels start at kStartLabel everywhere.
class Trim : public ::testing::Test {
  protected:
    ZORVSEHybrid hybrid;
    Image picture, labels;

    void setUp(Image pic, int x0, int y0, int w, int h) {
        picture = std::move(pic);
        labels = makeImage(picture.get()->width, picture.get()->height, 1, kStartLabel);
        ZORVSEMarker::m_srcImage = picture.get();
        ZORVSEMarker::m_labelImage = labels.get();
        ZORVSEMarker::m_xMinBBox = x0;
        ZORVSEMarker::m_yMinBBox = y0;
        hybrid.m_boundWidth = w;
        hybrid.m_boundHeight = h;
    }
    void TearDown() override {
        ZORVSEMarker::m_srcImage = nullptr;
        ZORVSEMarker::m_labelImage = nullptr;
        ZORVSEMarker::m_xMinBBox = ZORVSEMarker::m_yMinBBox = 0;
    }
    cv::Rect region() const {
        return {ZORVSEMarker::m_xMinBBox, ZORVSEMarker::m_yMinBBox, hybrid.m_boundWidth,
                hybrid.m_boundHeight};
    }
    int label(int x, int y) const { return *labels.at(x, y); }
    // Pixels of `area` (picture coordinates) on or outside the edges of
    // `inner` are 1, the rest kStartLabel; everything outside `area` is kStartLabel.
    void expectTrimmed(const cv::Rect& area, const cv::Rect& inner) const {
        int wrong = 0;
        for (int y = 0; y < labels.get()->height; ++y) {
            for (int x = 0; x < labels.get()->width; ++x) {
                const bool inArea = area.contains({x, y});
                const bool strictlyInside = x > inner.x && x < inner.x + inner.width - 1 &&
                                            y > inner.y && y < inner.y + inner.height - 1;
                const int expected = inArea && !strictlyInside ? LABEL_BG : kStartLabel;
                if (label(x, y) != expected && wrong++ < 5)
                    ADD_FAILURE() << "label at (" << x << ", " << y << ") is " << label(x, y)
                                  << ", expected " << expected;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
};

// Uniform noise in every channel, never 0.
Image noise(int w, int h, unsigned seed = 3) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> value(1, 255);
    return makePicture(w, h, [&](int, int, int) { return value(rng); });
}

TEST_F(Trim, BlackColumnsOnTheLeftAreCutOffAndTheNewRingIsBackground) {
    // Region (3, 2) 40 x 30 of a 51 x 37 picture; its first 10 columns are black.
    Image pic = noise(51, 37);
    for (int y = 0; y < 37; ++y)
        for (int x = 3; x < 13; ++x)
            for (int c = 0; c < 3; ++c) pic.at(x, y)[c] = 0;
    setUp(std::move(pic), 3, 2, 40, 30);
    hybrid.removeBlackRegion();
    EXPECT_EQ(region(), cv::Rect(13, 2, 30, 30));
    // Columns 0..10 of the old region, its last column and first and last rows.
    expectTrimmed({3, 2, 40, 30}, {13, 2, 30, 30});
}

TEST_F(Trim, BlackBarsOnEverySideAreCutOff) {
    Image pic = makeImage(41, 33, 3, 0);
    cvSetImageROI(pic.get(), cvRect(7, 4, 20, 25));
    cvCopy(noise(20, 25).get(), pic.get());
    cvResetImageROI(pic.get());
    setUp(std::move(pic), 2, 1, 38, 31);
    hybrid.preProcess();  // the remaining noise has content up to its edges
    EXPECT_EQ(region(), cv::Rect(7, 4, 20, 25));
    expectTrimmed({2, 1, 38, 31}, {7, 4, 20, 25});
}

struct UnchangedCase {
    const char* name;
    int fill;  // -1: noise everywhere
};

class TrimUnchanged : public Trim, public ::testing::WithParamInterface<UnchangedCase> {};

TEST_P(TrimUnchanged, RegionAndLabelsStayAsTheyWere) {
    const int fill = GetParam().fill;
    setUp(fill < 0 ? noise(47, 35) : makeImage(47, 35, 3, fill), 4, 3, 40, 30);
    LogCapture log;
    hybrid.preProcess();
    EXPECT_EQ(region(), cv::Rect(4, 3, 40, 30));
    EXPECT_EQ(countValue(labels.get(), kStartLabel), 47 * 35);
    EXPECT_TRUE(log.empty());
}

INSTANTIATE_TEST_SUITE_P(Pictures, TrimUnchanged,
                         ::testing::Values(UnchangedCase{"AllBlack", 0},
                                           UnchangedCase{"FlatGrey", 128},
                                           UnchangedCase{"FlatWhite", 255},
                                           UnchangedCase{"ContentEverywhere", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Noise in a flat grey frame 30 pixels wide: a 160 x 120 region at (10, 10)
// of a 180 x 140 picture that is noise outside the region.
Image framedPicture() {
    Image pic = noise(180, 140);
    cvSetImageROI(pic.get(), cvRect(10, 10, 160, 120));
    cvSet(pic.get(), cvScalarAll(128));
    cvSetImageROI(pic.get(), cvRect(40, 40, 100, 60));
    cvCopy(noise(100, 60, 11).get(), pic.get());
    cvResetImageROI(pic.get());
    return pic;
}

// Frame pixels next to the noise have content; growing stops at once on the
// flat frame and snapping, finding no jump, moves each edge 5 lines out.
const cv::Rect kFramedContent(10 + 24, 10 + 24, 112, 72);

TEST_F(Trim, FlatFrameAroundTheContentIsCutOff) {
    setUp(framedPicture(), 10, 10, 160, 120);
    hybrid.preProcess();
    EXPECT_EQ(region(), kFramedContent);
    expectTrimmed({10, 10, 160, 120}, kFramedContent);
}

TEST_F(Trim, EmptyRegionLogsTheSizeAndChangesNothing) {
    setUp(noise(20, 20), 5, 5, 0, 10);
    LogCapture log;
    hybrid.preProcess();
    EXPECT_TRUE(log.contains("E/Error: MEMORY_CRASH : preProcess 2871"));
    EXPECT_EQ(region(), cv::Rect(5, 5, 0, 10));
    EXPECT_EQ(countValue(labels.get(), kStartLabel), 400);
}

// The user's definite-foreground marks are never made background, and the
// trimmed region keeps every one of them strictly inside.
struct MarkCase {
    const char* name;
    int x, y;           // the mark, picture coordinates
    cv::Rect expected;  // the region after the trim
    bool onOldEdge = false;
};

class TrimKeepsMarks : public Trim, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(TrimKeepsMarks, MarkStaysForegroundInsideTheRegion) {
    const MarkCase c = GetParam();
    setUp(framedPicture(), 10, 10, 160, 120);
    *labels.at(c.x, c.y) = LABEL_FG;
    *labels.at(c.x + 1, c.y) = LABEL_FG;
    hybrid.preProcess();
    EXPECT_EQ(region(), c.expected);
    EXPECT_EQ(label(c.x, c.y), LABEL_FG);
    EXPECT_EQ(label(c.x + 1, c.y), LABEL_FG);
    // Apart from the marks, the trim is the usual one for the widened region.
    // A mark on the old region's own edge cannot be strictly inside: the edge
    // line stays there and is background apart from the mark.
    const int rest = c.onOldEdge ? LABEL_BG : kStartLabel;
    *labels.at(c.x, c.y) = *labels.at(c.x + 1, c.y) = static_cast<unsigned char>(rest);
    expectTrimmed({10, 10, 160, 120}, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Marks, TrimKeepsMarks,
    ::testing::Values(MarkCase{"InsideTheContent", 80, 70, kFramedContent},
                      MarkCase{"OnTheFrame", 20, 70, {19, 34, 112 + 15, 72}},
                      MarkCase{"OnTheContentEdgeLine", 80, 34, {34, 33, 112, 73}},
                      MarkCase{"BelowTheContent", 80, 120, {34, 34, 112, 88}},
                      MarkCase{"OnTheRegionEdge", 10, 129, {10, 34, 112 + 24, 96}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Trim, MarkInABlackBarKeepsThatPartOfTheRegion) {
    Image pic = noise(51, 37);
    for (int y = 0; y < 37; ++y)
        for (int x = 3; x < 13; ++x)
            for (int c = 0; c < 3; ++c) pic.at(x, y)[c] = 0;
    setUp(std::move(pic), 3, 2, 40, 30);
    *labels.at(7, 20) = LABEL_FG;
    hybrid.removeBlackRegion();
    EXPECT_EQ(region(), cv::Rect(6, 2, 37, 30));
    EXPECT_EQ(label(7, 20), LABEL_FG);
    *labels.at(7, 20) = kStartLabel;
    expectTrimmed({3, 2, 40, 30}, {6, 2, 37, 30});
}

// A margin without content is taken only where it is flat. Noise from column
// 30 on; the 30 columns before it either flat grey (a mat: trimmed) or
// stripes two columns wide (no content along the columns and growing stops
// at every line, but not flat: kept in the region as probable background).
struct MarginCase {
    const char* name;
    bool striped;
};

class TrimMargin : public Trim, public ::testing::WithParamInterface<MarginCase> {};

TEST_P(TrimMargin, OnlyAFlatMarginIsTakenAsBackground) {
    const bool striped = GetParam().striped;
    Image pic = noise(120, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 30; ++x)
            for (int c = 0; c < 3; ++c)
                pic.at(x, y)[c] = static_cast<unsigned char>(!striped ? 128 : x / 2 % 2 ? 140 : 60);
    setUp(std::move(pic), 0, 0, 120, 80);
    hybrid.preProcess();
    // The first column with a line of the old region labelled as the content's.
    int left = 0;
    while (left < 120 && label(left, 40) != kStartLabel) ++left;
    ASSERT_GE(left, 20);  // the scan did find the margin
    ASSERT_LE(left, 31);
    if (!striped) {
        EXPECT_EQ(region(), cv::Rect(left - 1, 0, 120 - left + 1, 80));
        expectTrimmed({0, 0, 120, 80}, region());
        return;
    }
    EXPECT_EQ(region(), cv::Rect(0, 0, 120, 80));
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ(label(x, y), x < left ? LABEL_PR_BG : kStartLabel) << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(Margins, TrimMargin,
                         ::testing::Values(MarginCase{"FlatMat", false},
                                           MarginCase{"StripesReachingTheBorder", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Growing and snapping on the grey image --------------------------------

// Grey image with column c at level[c] on every row.
cv::Mat columns(const std::vector<int>& level, int rows) {
    cv::Mat g(rows, static_cast<int>(level.size()), CV_8UC1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < g.cols; ++c)
            g.at<unsigned char>(r, c) = static_cast<unsigned char>(level[c]);
    return g;
}

TEST(ContentGrowing, GentleStepsGrowUpToTheBorderAndNoFurther) {
    std::vector<int> ramp(30);
    for (int c = 0; c < 30; ++c) ramp[c] = 3 * c;
    const cv::Mat g = columns(ramp, 12);
    // Rows are all alike (row steps of 0), so only the columns grow.
    cv::Rect rect(10, 4, 5, 3);
    growContent(g, rect);
    EXPECT_EQ(rect, cv::Rect(0, 4, 30, 3));
    // With rows also a ramp, every side reaches the border.
    cv::Mat g2 = g.clone();
    for (int r = 0; r < g2.rows; ++r) g2.row(r) += cv::Scalar(2 * r);
    rect = cv::Rect(10, 4, 5, 3);
    growContent(g2, rect);
    EXPECT_EQ(rect, cv::Rect(0, 0, 30, 12));
}

TEST(ContentGrowing, StopsAtAFlatLineAndAtAStrongEdge) {
    // 0 0 | 5 10 ... (flat pair on the left), strong edge of 60 on the right.
    std::vector<int> level = {0, 0, 5, 10, 15, 20, 25, 30, 90, 95};
    cv::Rect rect(4, 0, 2, 6);
    growContent(columns(level, 6), rect);
    EXPECT_EQ(rect, cv::Rect(1, 0, 7, 6));  // columns 1..7
}

struct SnapCase {
    const char* name;
    std::vector<int> level;  // column levels
    int x, w;                // rectangle columns before
    int expectedX, expectedW;
};

class ContentSnapping : public ::testing::TestWithParam<SnapCase> {};

TEST_P(ContentSnapping, EdgesMoveOntoTheNearestJump) {
    const SnapCase c = GetParam();
    cv::Rect rect(c.x, 1, c.w, 2);
    snapContent(columns(c.level, 4), rect);  // 4 rows: the rows never snap
    EXPECT_EQ(rect.x, c.expectedX);
    EXPECT_EQ(rect.width, c.expectedW);
    EXPECT_EQ(rect.y, 1);
    EXPECT_EQ(rect.height, 2);
}

const std::vector<int> kFlat20(20, 100);
std::vector<int> withStep(std::vector<int> level, int from, int value) {
    for (size_t c = static_cast<size_t>(from); c < level.size(); ++c) level[c] = value;
    return level;
}

INSTANTIATE_TEST_SUITE_P(
    Columns, ContentSnapping,
    ::testing::Values(
        // 20 columns: the left edge snaps only when x > 5, the right one
        // only when x + w <= 14.
        SnapCase{"NoJumpMovesFiveOut", kFlat20, 6, 8, 1, 18},
        SnapCase{"NearTheBordersStays", kFlat20, 5, 10, 5, 10},
        SnapCase{"LeftJumpBetweenColumns7And8", withStep(kFlat20, 8, 120), 10, 4, 8, 11},
        SnapCase{"JumpOfTenIsNotAJump", withStep(kFlat20, 8, 110), 10, 4, 5, 14},
        SnapCase{"RightJumpRightAtTheEdge", withStep(kFlat20, 12, 0), 7, 5, 2, 10}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
