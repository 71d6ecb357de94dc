// The choice between the first and the last cut on a homogeneous background.
#include <cmath>
#include <limits>
#include <opencv2/core.hpp>

#include "EngineFixture.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct ChoiceCase {
    float first, last;
    bool keepLast;
};

class FinalCutChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(FinalCutChoice, KeepsTheLastCutUnlessTheFirstIsAboutAsGood) {
    const ChoiceCase c = GetParam();
    EXPECT_EQ(ZORVSEHybrid::keepFinalCut(c.first, c.last), c.keepLast)
        << "scores " << c.first << ", " << c.last;
}

INSTANTIATE_TEST_SUITE_P(
    Scores, FinalCutChoice,
    ::testing::Values(ChoiceCase{0.8f, 0.9f, false},  // close scores: the first cut
                      ChoiceCase{0.8f, 0.99f, true},  // the last is nearly perfect
                      ChoiceCase{0.5f, 0.0f, true},   // the first is not trusted
                      ChoiceCase{0.5f, kNaN, true},
                      ChoiceCase{0.76f, 0.97f, true},  // the last gains more than 0.2
                      ChoiceCase{0.75f, 0.9f, false},
                      ChoiceCase{kNaN, 0.9f, false},  // no object in the first cut
                      ChoiceCase{kNaN, 0.99f, true}, ChoiceCase{kNaN, kNaN, false}));

// 30 x 20 labels: background (1) with probable foreground (4) on the rectangle.
Image objectLabels(int x, int y, int w, int h, int code = LABEL_PR_FG) {
    Image l = makeImage(30, 20, 1, LABEL_BG);
    cvSetImageROI(l.get(), cvRect(x, y, w, h));
    cvSet(l.get(), cvScalarAll(code));
    cvResetImageROI(l.get());
    return l;
}

TEST(BoundaryScore, CountsStrongAgainstWeakOverTheInnerBoundary) {
    // A 10 x 6 object: 28 boundary pixels. Its left column (6) lies on a
    // strong edge, its top row less the corner (9) on a middling one.
    cv::Mat m(20, 30, CV_32FC1, cv::Scalar(0.0f));
    m(cv::Rect(5, 4, 1, 6)) = 200.0f;
    m(cv::Rect(6, 4, 9, 1)) = 50.0f;
    m(cv::Rect(8, 6, 4, 2)) = 500.0f;  // inside the object: not counted
    Image l = objectLabels(5, 4, 10, 6, LABEL_FG);
    const float expected = static_cast<float>((6.0 - 13.0) / 28.0);
    EXPECT_EQ(ZORVSEHybrid::boundaryScore(l.get(), m), expected);
}

TEST(BoundaryScore, UndefinedWithoutBoundary) {
    cv::Mat m(20, 30, CV_32FC1, cv::Scalar(100.0f));
    Image none = objectLabels(0, 0, 30, 20, LABEL_PR_BG);
    EXPECT_TRUE(std::isnan(ZORVSEHybrid::boundaryScore(none.get(), m)));
    // An object filling the crop: the crop's border erodes nothing.
    Image all = objectLabels(0, 0, 30, 20);
    EXPECT_TRUE(std::isnan(ZORVSEHybrid::boundaryScore(all.get(), m)));
    // An object at the crop's edge has boundary only inside the crop.
    Image corner = objectLabels(0, 0, 5, 4);
    EXPECT_EQ(ZORVSEHybrid::boundaryScore(corner.get(), m), 1.0f);
}

// The crop: a bright 10 x 8 square on a dark field. The exact square scores
// 1 (its boundary is on the edge), the square less a 3-pixel rim -1.
class ChooseIter : public ::testing::Test {
  protected:
    ZORVSEHybrid hybrid;
    Image crop = makePicture(
        30, 20, [](int x, int y, int) { return x >= 10 && x < 20 && y >= 6 && y < 14 ? 200 : 50; });
    Image exact = objectLabels(10, 6, 10, 8);
    Image shrunk = objectLabels(13, 9, 4, 2);

    void TearDown() override {
        hybrid.m_cropSrcImage = hybrid.m_cropLabelImage = hybrid.m_iterLabels[0] = nullptr;
    }
    // Runs chooseIter with these cuts; true when the last cut was kept.
    bool keptLast(const Image& first, const Image& last) {
        Image current(cvCloneImage(last.get()));
        hybrid.m_cropSrcImage = crop.get();
        hybrid.m_iterLabels[0] = first.get();
        hybrid.m_cropLabelImage = current.get();
        hybrid.chooseIter();
        const bool same = cvNorm(current.get(), last.get(), CV_L1) == 0.0;
        EXPECT_TRUE(same || cvNorm(current.get(), first.get(), CV_L1) == 0.0);
        hybrid.m_cropLabelImage = nullptr;
        return same;
    }
};

TEST_F(ChooseIter, RevertsToAFirstCutThatFollowsTheEdges) {
    EXPECT_FALSE(keptLast(exact, shrunk));
}

TEST_F(ChooseIter, KeepsTheLastCutWhenTheFirstIsPoor) {
    EXPECT_TRUE(keptLast(shrunk, exact));
}

}  // namespace
