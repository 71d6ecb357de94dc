// A cancel from another thread while the kit runs a gesture: it returns 1
// exactly when it stopped the gesture (which then changed nothing), and 0
// when there was nothing to stop, leaving nothing pending.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "HostKitFixture.h"
#include "StageCanceller.h"

namespace {

using Clock = std::chrono::steady_clock;

class HostKitCancel : public HostKitTest {
  protected:
    // A box, a refining brush, then undo: the box shown, the brush to redo.
    void historyWithRedo() {
        ASSERT_EQ(boxCut(), ZORVSE_HOST_OK);
        box_ = mask();
        ASSERT_EQ(brush(), ZORVSE_HOST_OK) << zorvseHostLastError();
        brush_ = mask();
        ASSERT_EQ(zorvseHostUndo(), ZORVSE_HOST_OK);
        ASSERT_EQ(mask(), box_);
        preview_ = preview();
    }

    void expectHistoryWithRedo() {
        EXPECT_EQ(mask(), box_);
        EXPECT_EQ(preview(), preview_);
        EXPECT_EQ(zorvseHostCanRedo(), 1);
        ASSERT_EQ(zorvseHostRedo(), ZORVSE_HOST_OK);
        EXPECT_EQ(mask(), brush_);
        ASSERT_EQ(zorvseHostUndo(), ZORVSE_HOST_OK);
        EXPECT_EQ(mask(), box_);
    }

    int brush() {
        const int x = (pic_.x1 + 3 * pic_.x2) / 4, y = (pic_.y1 + pic_.y2) / 2;
        const int32_t points[] = {x, y - pic_.height / 8, x, y + pic_.height / 8};
        return zorvseHostBrush(points, 4, 8, 0);
    }

    std::vector<uint32_t> preview() const {
        std::vector<uint32_t> p(pic_.pixels.size());
        EXPECT_EQ(zorvseHostPreview(p.data(), p.size()), ZORVSE_HOST_OK);
        return p;
    }

    std::vector<uint8_t> box_, brush_;
    std::vector<uint32_t> preview_;
};

TEST_F(HostKitCancel, AtEveryStageOfAGestureNothingChanges) {
    load(640, 480);
    StageCanceller canceller([] { return zorvseHostCancel(); });
    historyWithRedo();
    canceller.arm(-1);
    ASSERT_EQ(brush(), ZORVSE_HOST_OK);
    const std::vector<std::string> stages = canceller.stages();
    // The kit's own preparation (before the marker image) is a stage too.
    ASSERT_EQ(stages.front(), "marker image");
    ASSERT_EQ(stages.back(), "delivered");
    ASSERT_EQ(zorvseHostUndo(), ZORVSE_HOST_OK);
    ASSERT_EQ(zorvseHostRedo(), ZORVSE_HOST_OK);  // the redo is now this brush
    ASSERT_EQ(mask(), brush_);
    ASSERT_EQ(zorvseHostUndo(), ZORVSE_HOST_OK);

    for (size_t at = 0; at + 1 < stages.size(); ++at) {
        SCOPED_TRACE("cancelled at stage " + std::to_string(at) + " (" + stages[at] + ")");
        canceller.arm(static_cast<int>(at));
        EXPECT_EQ(brush(), ZORVSE_HOST_CANCELLED);
        EXPECT_EQ(canceller.answer(), 1);
        EXPECT_STREQ(zorvseHostLastError(), "brush: cancelled");
        expectHistoryWithRedo();
        EXPECT_EQ(zorvseHostCancel(), 0);
    }
    // Once the result is delivered a cancel is too late: the gesture is done.
    canceller.arm(static_cast<int>(stages.size()) - 1);
    EXPECT_EQ(brush(), ZORVSE_HOST_OK);
    EXPECT_EQ(canceller.answer(), 0);
    EXPECT_EQ(mask(), brush_);
    EXPECT_EQ(zorvseHostCanRedo(), 0);
}

TEST_F(HostKitCancel, ACancelStopsTheGestureExactlyWhenItSaysSo) {
    // Cancels sent through a whole box cut and past its end. The race with
    // the gesture's commit is real, so either outcome may come, but the
    // answer and the outcome always agree.
    load(1600, 1200);
    ASSERT_EQ(boxCut(), ZORVSE_HOST_OK);
    const std::vector<uint8_t> first = mask();
    const Clock::time_point t0 = Clock::now();
    ASSERT_EQ(brush(), ZORVSE_HOST_OK);
    const Clock::duration length = Clock::now() - t0;
    const std::vector<uint8_t> refined = mask();
    ASSERT_EQ(zorvseHostUndo(), ZORVSE_HOST_OK);
    const std::vector<uint32_t> shown = preview();

    for (const int percent : {0, 5, 15, 30, 50, 70, 90, 100, 110, 150}) {
        SCOPED_TRACE("cancel after " + std::to_string(percent) + " % of the gesture");
        std::atomic<bool> started{false};
        int answer = -1;
        std::thread canceller([&] {
            while (!started.load()) std::this_thread::yield();
            std::this_thread::sleep_for(length * percent / 100);
            answer = zorvseHostCancel();
        });
        started = true;
        const int status = brush();
        canceller.join();
        if (answer == 1) {
            EXPECT_EQ(status, ZORVSE_HOST_CANCELLED);
            EXPECT_EQ(mask(), first);
            EXPECT_EQ(preview(), shown);
            EXPECT_EQ(zorvseHostCanRedo(), 1);
        } else {
            EXPECT_EQ(answer, 0);
            EXPECT_EQ(status, ZORVSE_HOST_OK) << zorvseHostLastError();
            EXPECT_EQ(mask(), refined);
            ASSERT_EQ(zorvseHostUndo(), ZORVSE_HOST_OK);
        }
        EXPECT_EQ(mask(), first);
    }
}

TEST_F(HostKitCancel, WithNothingRunningItSaysSoAndTheNextGestureRuns) {
    EXPECT_EQ(zorvseHostCancel(), 0);  // no picture
    load(320, 240);
    EXPECT_EQ(zorvseHostCancel(), 0);
    ASSERT_EQ(boxCut(), ZORVSE_HOST_OK);
    EXPECT_GE(iou(mask()), 0.9);
    EXPECT_EQ(zorvseHostCancel(), 0);
    ASSERT_EQ(brush(), ZORVSE_HOST_OK);
}

TEST_F(HostKitCancel, UndoAndRedoAreNeverStopped) {
    load(640, 480);
    StageCanceller canceller([] { return zorvseHostCancel(); });
    historyWithRedo();
    canceller.arm(0);
    ASSERT_EQ(zorvseHostRedo(), ZORVSE_HOST_OK);
    EXPECT_EQ(mask(), brush_);
    // The history steps reach no stage; a cancel during them finds nothing.
    EXPECT_EQ(canceller.answer(), -1);
}

TEST_F(HostKitCancel, ACancelledBoxLeavesTheResultAndTheHistoryAsTheyWere) {
    load(640, 480);
    StageCanceller canceller([] { return zorvseHostCancel(); });
    ASSERT_EQ(boxCut(), ZORVSE_HOST_OK);
    const std::vector<uint8_t> first = mask();
    const int32_t corner[] = {40, 40, 200, 40};
    ASSERT_EQ(zorvseHostTouchUp(corner, 4, 10, 1), ZORVSE_HOST_OK);
    const std::vector<uint8_t> touched = mask();
    const std::vector<uint32_t> before = preview();

    canceller.arm(4);  // in the cuts
    EXPECT_EQ(zorvseHostBoxCut(pic_.x1 + 20, pic_.y1 + 20, pic_.x2 - 20, pic_.y2 - 20),
              ZORVSE_HOST_CANCELLED);
    EXPECT_EQ(canceller.answer(), 1);
    EXPECT_EQ(mask(), touched);
    EXPECT_EQ(preview(), before);
    EXPECT_EQ(zorvseHostCanRedo(), 0);
    EXPECT_EQ(zorvseHostCanUndo(), 1);
    // A cancelled touch-up as well.
    canceller.arm(1);  // its marker image, then its commit
    const int32_t other[] = {300, 300, 400, 300};
    EXPECT_EQ(zorvseHostTouchUp(other, 4, 10, 1), ZORVSE_HOST_CANCELLED);
    EXPECT_EQ(canceller.answer(), 1);
    EXPECT_EQ(mask(), touched);
    // The history before them is whole.
    canceller.arm(-1);
    ASSERT_EQ(zorvseHostUndo(), ZORVSE_HOST_OK);
    EXPECT_EQ(mask(), first);
}

}  // namespace
