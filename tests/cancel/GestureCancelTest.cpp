// cancelGesture at every stage of a request in turn: the request ends with
// no result and leaves the history, the host's buffers and what later
// gestures give as they were; a cancel after the commit, or with nothing in
// progress, stops nothing and leaves nothing pending.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RequestFixture.h"
#include "StageCanceller.h"
#include "Synthetic.h"

namespace {

// Every stage but the last ("delivered", after the commit), where a cancel
// comes too late.
constexpr const char* kAfterCommit = "delivered";

class GestureCancel : public RequestTest {
  protected:
    void SetUp() override {
        RequestTest::SetUp();
        // Above the working size, so that the full-size refinement runs.
        pic_ = syntheticEllipse(640, 480, false);
    }

    // A brush of background across the object's right part.
    void setRefiningBrush() {
        const int x = (pic_.x1 + 3 * pic_.x2) / 4, y0 = (pic_.y1 + pic_.y2) / 2;
        std::vector<int32_t> points = {x, y0 - 60, x, y0 + 60};
        setCurrentMarkerVector(static_cast<int>(points.size()), points.data());
        std::vector<int32_t> marks(pic_.pixels.size(), 0);
        for (int y = y0 - 60; y <= y0 + 60; ++y)
            for (int dx = -6; dx <= 6; ++dx)
                marks[static_cast<size_t>(y) * pic_.width + x + dx] = 1;
        setMarkerImage(pic_.width, pic_.height, marks.data(), 3);
    }

    std::vector<uint8_t> step() {
        std::vector<uint8_t> mask(pic_.pixels.size(), 7);
        preview_ = pic_.pixels;
        EXPECT_EQ(processSegment(0, 0, 0, preview_.data(), mask.data()), 0);
        return mask;
    }

    std::vector<uint8_t> shown() {
        std::vector<uint8_t> mask(pic_.pixels.size(), 7);
        std::vector<uint32_t> preview(pic_.pixels.size());
        redo(preview.data(), mask.data());  // redo then undo: both ends of the branch
        undo(preview.data(), mask.data());
        return mask;
    }

    // A box, a refining brush, then undo: the box shown, the brush to redo.
    void historyWithRedo() {
        makeReady(pic_.pixels, pic_.width, pic_.height);
        setBoxGesture(pic_.width, pic_.height, pic_.x1, pic_.y1, pic_.x2, pic_.y2);
        box_ = step();
        setRefiningBrush();
        brush_ = step();
        std::vector<uint32_t> preview(pic_.pixels.size());
        std::vector<uint8_t> mask(pic_.pixels.size(), 7);
        undo(preview.data(), mask.data());
        ASSERT_EQ(mask, box_);
        ASSERT_EQ(canRedo(), 1);
    }

    void expectHistoryWithRedo() {
        EXPECT_EQ(historyEntries(), 1);
        EXPECT_EQ(canRedo(), 1);
        std::vector<uint32_t> preview(pic_.pixels.size());
        std::vector<uint8_t> mask(pic_.pixels.size(), 7);
        redo(preview.data(), mask.data());
        EXPECT_EQ(mask, brush_);
        undo(preview.data(), mask.data());
        EXPECT_EQ(mask, box_);
    }

    SyntheticPicture pic_;
    std::vector<uint32_t> preview_;
    std::vector<uint8_t> box_, brush_;
};

TEST_F(GestureCancel, AtEveryStageOfARefiningGestureNothingChanges) {
    // What the gesture gives when nothing cancels it, and its stages.
    StageCanceller canceller([] { return cancelGesture(); });
    historyWithRedo();
    setRefiningBrush();
    canceller.arm(-1);
    const std::vector<uint8_t> uncancelled = step();
    const std::vector<std::string> stages = canceller.stages();
    ASSERT_GE(stages.size(), 10u);
    ASSERT_EQ(stages.back(), kAfterCommit);
    for (const char* expected : {"labels", "pre-process", "cut", "refinement", "post-process",
                                 "history push", "outline", "commit"})
        EXPECT_NE(std::find(stages.begin(), stages.end(), expected), stages.end()) << expected;

    historyWithRedo();
    for (size_t at = 0; at + 1 < stages.size(); ++at) {
        SCOPED_TRACE("cancelled at stage " + std::to_string(at) + " (" + stages[at] + ")");
        setRefiningBrush();
        canceller.arm(static_cast<int>(at));
        const std::vector<uint8_t> mask = step();
        EXPECT_EQ(canceller.answer(), 1);
        EXPECT_EQ(mask, std::vector<uint8_t>(mask.size(), 7));
        EXPECT_EQ(preview_, opaque(pic_.pixels));
        expectHistoryWithRedo();
        // Nothing pending: a cancel now finds nothing.
        EXPECT_FALSE(ZORVSEMarker::m_exitApp);
        EXPECT_EQ(cancelGesture(), 0);
    }
    // After the commit the cancel is too late, and the gesture gives what it
    // gives uncancelled: the cancelled ones changed nothing it depends on.
    setRefiningBrush();
    canceller.arm(static_cast<int>(stages.size()) - 1);
    EXPECT_EQ(step(), uncancelled);
    EXPECT_EQ(canceller.answer(), 0);
    EXPECT_EQ(canRedo(), 0);
    EXPECT_FALSE(ZORVSEMarker::m_exitApp);
}

TEST_F(GestureCancel, AtEveryStageOfAOneCallBoxCutTheMaskStaysUntouched) {
    StageCanceller canceller([] { return cancelGesture(); });
    std::vector<uint8_t> uncancelled(pic_.pixels.size(), 7);
    canceller.arm(-1);
    doSegmentationBB(pic_.width, pic_.height, pic_.pixels.data(), pic_.x1, pic_.y1, pic_.x2,
                     pic_.y2, uncancelled.data());
    const std::vector<std::string> stages = canceller.stages();
    ASSERT_EQ(stages.front(), "load");
    ASSERT_EQ(stages.back(), kAfterCommit);
    ASSERT_GE(hostMaskIoU(uncancelled, pic_.truth), 0.9);

    for (size_t at = 0; at < stages.size(); ++at) {
        SCOPED_TRACE("cancelled at stage " + std::to_string(at) + " (" + stages[at] + ")");
        std::vector<uint8_t> mask(pic_.pixels.size(), 7);
        canceller.arm(static_cast<int>(at));
        EXPECT_EQ(doSegmentationBB(pic_.width, pic_.height, pic_.pixels.data(), pic_.x1, pic_.y1,
                                   pic_.x2, pic_.y2, mask.data()),
                  0);
        EXPECT_NE(pHybrid, nullptr);  // the picture is loaded all the same
        EXPECT_FALSE(ZORVSEMarker::m_exitApp);
        EXPECT_EQ(cancelGesture(), 0);
        if (stages[at] == std::string(kAfterCommit)) {
            EXPECT_EQ(canceller.answer(), 0);
            EXPECT_EQ(mask, uncancelled);
            EXPECT_EQ(historyEntries(), 1);
        } else {
            EXPECT_EQ(canceller.answer(), 1);
            EXPECT_EQ(mask, std::vector<uint8_t>(mask.size(), 7));
            EXPECT_EQ(historyEntries(), 0);
        }
    }
}

TEST_F(GestureCancel, ACancelledTouchUpLeavesTheHistory) {
    StageCanceller canceller([] { return cancelGesture(); });
    historyWithRedo();
    std::vector<int32_t> marks(pic_.pixels.size(), 0);
    for (int x = 10; x < 60; ++x) marks[static_cast<size_t>(20) * pic_.width + x] = 2;
    setMarkerImage(pic_.width, pic_.height, marks.data(), 2);
    canceller.arm(0);  // the touch-up's one stage: its commit
    std::vector<uint8_t> mask(pic_.pixels.size(), 7);
    preview_ = pic_.pixels;
    cutOutImage(0, 0, 0, preview_.data(), mask.data());
    EXPECT_EQ(canceller.stages(), std::vector<std::string>{"commit"});
    EXPECT_EQ(canceller.answer(), 1);
    EXPECT_EQ(mask, std::vector<uint8_t>(mask.size(), 7));
    expectHistoryWithRedo();
}

TEST_F(GestureCancel, WithNothingInProgressNothingIsLeftPending) {
    EXPECT_EQ(cancelGesture(), 0);  // Empty
    historyWithRedo();
    EXPECT_EQ(cancelGesture(), 0);  // Ready, no gesture set
    EXPECT_FALSE(ZORVSEMarker::m_exitApp);
    std::vector<uint32_t> preview(pic_.pixels.size());
    std::vector<uint8_t> mask(pic_.pixels.size(), 7);
    redo(preview.data(), mask.data());
    EXPECT_EQ(mask, brush_);
    undo(preview.data(), mask.data());

    // A gesture set but not yet run is in progress: its request gives nothing.
    setRefiningBrush();
    EXPECT_EQ(cancelGesture(), 1);
    EXPECT_EQ(cancelGesture(), 1);
    EXPECT_EQ(step(), std::vector<uint8_t>(pic_.pixels.size(), 7));
    expectHistoryWithRedo();
    setRefiningBrush();
    EXPECT_EQ(step(), brush_);
}

TEST_F(GestureCancel, ThenExitTearsTheStateDown) {
    StageCanceller canceller([] {
        const int answer = cancelGesture();
        exitSegmentation();
        return answer;
    });
    historyWithRedo();
    setRefiningBrush();
    canceller.arm(3);  // during the cuts
    std::vector<uint8_t> mask(pic_.pixels.size(), 7);
    preview_ = pic_.pixels;
    EXPECT_EQ(processSegment(0, 0, 0, preview_.data(), mask.data()), -1);
    EXPECT_EQ(canceller.answer(), 1);
    EXPECT_EQ(mask, std::vector<uint8_t>(mask.size(), 7));
    EXPECT_EQ(pHybrid, nullptr);
    EXPECT_EQ(ZORVSEMarker::m_originalImage, nullptr);
}

}  // namespace
