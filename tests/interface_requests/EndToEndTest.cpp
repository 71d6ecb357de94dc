// The main job through the host entry points: a box or an outline in, the
// object's mask, preview and outline out.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "LogCapture.h"
#include "RequestFixture.h"
#include "Synthetic.h"

namespace {

// The entry point hands out an array that has to be given back through releasePathArray, so the
// numbers are copied first. The first number is the count of outlines; without a result the array
// is just {0}.
std::vector<int32_t> fetchPath() {
    int32_t* array = nullptr;
    int32_t count = 0;
    fetch_path_array(&array, &count);
    std::vector<int32_t> out(array, array + count);
    releasePathArray(array);
    return out;
}

// The mask starts at 7, a value no delivery writes, so the tests can tell pixels that were left
// out.
std::vector<uint8_t> boxCut(const SyntheticPicture& p) {
    std::vector<uint8_t> mask(p.pixels.size(), 7);
    EXPECT_EQ(
        doSegmentationBB(p.width, p.height, p.pixels.data(), p.x1, p.y1, p.x2, p.y2, mask.data()),
        0);
    return mask;
}

struct BoxCase {
    const char* name;
    int width, height;
    bool grey;
};

class BoxCut : public RequestTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoxCut, DeliversTheObjectInsideTheBox) {
    const BoxCase& c = GetParam();
    const SyntheticPicture p = syntheticEllipse(c.width, c.height, c.grey);
    const std::vector<uint8_t> mask = boxCut(p);
    // Also shows that every pixel was written, since a remaining 7 would fail here.
    for (uint8_t v : mask) ASSERT_TRUE(v == 0 || v == 255) << int{v};
    EXPECT_GE(hostMaskIoU(mask, p.truth), 0.9);
    // The box request starts a new history, and its cut is the one entry in it.
    EXPECT_EQ(historyEntries(), 1);
    EXPECT_NE(pHybrid, nullptr);  // Ready for a next gesture
    const std::vector<int32_t> path = fetchPath();
    // The outline count is followed by more data when something was found. The check also protects
    // the read of path[0].
    ASSERT_GT(path.size(), 1u);
    EXPECT_EQ(path[0], 1);  // one ellipse, no hole
}

INSTANTIATE_TEST_SUITE_P(Sizes, BoxCut,
                         ::testing::Values(BoxCase{"Colour320x240", 320, 240, false},
                                           BoxCase{"Grey320x240", 320, 240, true},
                                           BoxCase{"Colour640x480", 640, 480, false},
                                           BoxCase{"Grey640x480", 640, 480, true},
                                           BoxCase{"Colour1920x1080", 1920, 1080, false},
                                           BoxCase{"Grey1920x1080", 1920, 1080, true},
                                           // 12 MP: history and delivery of that size
                                           // must fit a 32-bit address space too.
                                           BoxCase{"Colour4243x2829", 4243, 2829, false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(RequestTest, SecondBoxCutOnAnotherPictureIsIndependentOfTheFirst) {
    const SyntheticPicture left = syntheticEllipse(400, 300, false, 0.3, 0.5, 1);
    const SyntheticPicture right = syntheticEllipse(360, 250, false, 0.7, 0.45, 2);
    // The right picture is cut once by itself and once after the left one. Equal masks, pixel for
    // pixel, mean that no colours, stroke or history of the left picture carried over.
    const std::vector<uint8_t> alone = boxCut(right);
    boxCut(left);
    const std::vector<uint8_t> after = boxCut(right);
    EXPECT_EQ(after, alone);
    EXPECT_GE(hostMaskIoU(after, right.truth), 0.9);
    EXPECT_EQ(historyEntries(), 1);
}

TEST_F(RequestTest, OddSizedBoxesGiveAValidResult) {
    // Boxes of one pixel, one column and the whole picture, on an odd width.
    const SyntheticPicture p = syntheticEllipse(321, 201, false);
    struct Case {
        int x1, y1, x2, y2;
    };
    for (const Case& c : {Case{160, 100, 160, 100}, Case{160, 0, 160, 200}, Case{0, 0, 320, 200},
                          Case{-50, -50, 1000, 1000}}) {
        std::vector<uint8_t> mask(p.pixels.size(), 7);
        EXPECT_EQ(doSegmentationBB(p.width, p.height, p.pixels.data(), c.x1, c.y1, c.x2, c.y2,
                                   mask.data()),
                  0);
        // Such boxes may give no object at all. The mask must then be wholly untouched or wholly
        // written; a mix of 7 with 0 or 255 fails.
        const bool untouched = mask == std::vector<uint8_t>(mask.size(), 7);
        if (!untouched) {
            for (uint8_t v : mask) ASSERT_TRUE(v == 0 || v == 255);
        }
    }
}

// Two discs of different colours on a noisy background: red at the left,
// green at the right. truth: 1 red, 2 green.
SyntheticPicture twoDiscs(int w, int h) {
    SyntheticPicture p;
    p.width = w;
    p.height = h;
    p.pixels.resize(static_cast<size_t>(w) * h);
    p.truth.resize(p.pixels.size());
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(-15, 15);
    auto channel = [&](int v) { return static_cast<uint32_t>(std::clamp(v + noise(rng), 0, 255)); };
    // At 320 x 240 the radius is 43.2 and the centres lie at x = 80 and x = 240, which leaves a
    // wide strip of background between the discs.
    const double r = 0.18 * h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Half a pixel is added so that distances are measured from pixel centres.
            const double dy = y + 0.5 - 0.5 * h;
            const double dl = x + 0.5 - 0.25 * w, dr = x + 0.5 - 0.75 * w;
            const int disc = dl * dl + dy * dy <= r * r ? 1 : dr * dr + dy * dy <= r * r ? 2 : 0;
            const int rgb[3][3] = {{40, 110, 170}, {200, 60, 50}, {60, 200, 70}};
            const size_t i = static_cast<size_t>(y) * w + x;
            p.pixels[i] = 0xFF000000u | channel(rgb[disc][0]) << 16 | channel(rgb[disc][1]) << 8 |
                          channel(rgb[disc][2]);
            p.truth[i] = static_cast<uint8_t>(disc);
        }
    // The box encloses both discs with 12 pixels to spare. At 320 x 240 it runs from (24, 64) to
    // (295, 175).
    p.x1 = static_cast<int>(0.25 * w - r) - 12;
    p.x2 = static_cast<int>(0.75 * w + r) + 12;
    p.y1 = static_cast<int>(0.5 * h - r) - 12;
    p.y2 = static_cast<int>(0.5 * h + r) + 12;
    return p;
}

// Picture sizes at the working size and above it (factor 4).
class RemovingStep : public RequestTest, public ::testing::WithParamInterface<int> {};

TEST_P(RemovingStep, AfterBoxCutChangesOnlyItsOwnRegion) {
    // A box around both discs, then a removing outline around the green one:
    // the green disc goes, and the red one, outside the outline's working
    // region (10 working pixels around it), keeps the first result exactly.
    const int scale = GetParam();
    const SyntheticPicture p = twoDiscs(320 * scale, 240 * scale);
    // The working region reaches 10 working pixels beyond the outline; 2 more are allowed for
    // rounding. In picture pixels that is 12 at scale 1 and 48 at scale 4.
    const int margin = 12 * scale;
    const std::vector<uint8_t> first = boxCut(p);
    // The outline starts just right of the middle. At scale 1 that is column 168, between the red
    // disc's end near 123 and the green disc's start near 196.
    const int gx1 = p.width / 2 + 8, gx2 = p.x2, gy1 = p.y1, gy2 = p.y2;
    std::vector<int32_t> outline = {gx1, gy1, gx2, gy1, gx2, gy2, gx1, gy2};
    // Stroke and marker image together form the gesture, so both are set before processSegment.
    // The engine and the first mask are still there from the box request.
    setCurrentMarkerVector(static_cast<int>(outline.size()), outline.data());
    std::vector<int32_t> marks(p.pixels.size(), 0);
    for (int y = gy1; y <= gy2; ++y)
        for (int x = gx1; x <= gx2; ++x) marks[static_cast<size_t>(y) * p.width + x] = 3;
    // The last argument is the stroke type stored with the gesture.
    setMarkerImage(p.width, p.height, marks.data(), 1);
    std::vector<uint32_t> preview = p.pixels;
    std::vector<uint8_t> second(p.pixels.size(), 7);
    ASSERT_EQ(processSegment(p.width, p.height, p.width, preview.data(), second.data()), 0);
    EXPECT_EQ(historyEntries(), 2);

    size_t green = 0, greenKept = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const size_t i = static_cast<size_t>(y) * p.width + x;
            // Host masks: 0 = object. A removing step never adds object.
            ASSERT_FALSE(second[i] == 0 && first[i] != 0) << "object added at " << x << ", " << y;
            // At scale 1 these are the columns left of 156, which include the whole red disc.
            if (x < gx1 - margin) {
                ASSERT_EQ(second[i], first[i]) << "changed at " << x << ", " << y;
            }
            if (p.truth[i] == 2) {
                ++green;
                greenKept += second[i] == 0;
            }
        }
    // Without this count the test could pass on a first cut that found nothing: the left part
    // would be unchanged and no green would be kept.
    size_t red = 0, redFound = 0;
    for (size_t i = 0; i < first.size(); ++i)
        if (p.truth[i] == 1) {
            ++red;
            redFound += first[i] == 0;
        }
    EXPECT_GT(redFound, red * 9 / 10) << "the box cut found the red disc";
    // A tenth is tolerated for ragged edges. At scale 1 the disc has roughly 5860 pixels, so fewer
    // than about 586 may remain.
    EXPECT_LT(greenKept, green / 10) << "the removing outline took the green disc away";
}

INSTANTIATE_TEST_SUITE_P(Sizes, RemovingStep, ::testing::Values(1, 4));

// An interactive step: outline stroke and marker image, then processSegment.
class InteractiveStep : public GestureStepTest {
  protected:
    void SetUp() override {
        GestureStepTest::SetUp();
        prepare(320, 240);
    }
};

TEST_F(InteractiveStep, DeliversMaskPreviewAndOutline) {
    EXPECT_EQ(processSegment(320, 240, 320, preview_.data(), mask_.data()), 0);
    EXPECT_GE(hostMaskIoU(mask_, pic_.truth), 0.9);
    size_t painted = 0;
    // Changed preview pixels may only be outline, which is painted in opaque yellow; the rest must
    // equal the host's picture.
    for (size_t i = 0; i < preview_.size(); ++i)
        if (preview_[i] != pic_.pixels[i]) {
            ASSERT_EQ(preview_[i], 0xFFFFFF00u);
            ++painted;
        }
    EXPECT_GT(painted, 0u);
    EXPECT_EQ(fetchPath()[0], 1);
    EXPECT_EQ(historyEntries(), 1);
    // The request's own buffers are released once delivered, so the next gesture cannot pick them
    // up.
    EXPECT_EQ(g_markerImage, nullptr);
    EXPECT_EQ(g_resultMask, nullptr);
}

TEST_F(InteractiveStep, CancelledCutShowsPlainPictureAndKeepsMask) {
    // Setting the flag before the call makes the cancellation certain, with no second thread whose
    // timing could vary.
    ZORVSEMarker::m_exitApp = true;  // a cancellation pending when the cut starts
    LogCapture log;
    EXPECT_EQ(processSegment(320, 240, 320, preview_.data(), mask_.data()), 0);
    EXPECT_TRUE(log.contains("E/Error: Segmentation canceled due to timeout"));
    EXPECT_EQ(preview_, opaque(pic_.pixels));
    EXPECT_EQ(mask_, std::vector<uint8_t>(mask_.size(), 7));
    EXPECT_EQ(historyEntries(), 0);
    EXPECT_NE(pHybrid, nullptr);
    // The outline list is empty as well, yet the host still gets a valid array with a count of 0.
    EXPECT_EQ(fetchPath(), std::vector<int32_t>{0});
}

TEST_F(InteractiveStep, CancelledCutAfterExitRequestTearsDown) {
    ZORVSEMarker::m_exitApp = true;
    // With the exit recorded as well, the cancelled cut returns -1 and releases picture and
    // engine, where the test above got 0 and kept the engine.
    g_exitStatus = 1;
    EXPECT_EQ(processSegment(320, 240, 320, preview_.data(), mask_.data()), -1);
    EXPECT_EQ(pHybrid, nullptr);
    EXPECT_EQ(ZORVSEMarker::m_originalImage, nullptr);
    EXPECT_EQ(mask_, std::vector<uint8_t>(mask_.size(), 7));
}

}  // namespace
