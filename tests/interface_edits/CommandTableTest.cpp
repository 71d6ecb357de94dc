// Touch-ups, history commands and the cancellation flags, seen from the host:
// what each command pushes and delivers, over an empty history, over a
// segmentation, at the history's limit and with a cancellation pending.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "LogCapture.h"
#include "RequestFixture.h"

namespace {

// Masks handed to the host use 0 for object and 255 for background. 7 is neither, so a 7 found
// after a command means that pixel was not written.
constexpr uint8_t kObject = 0, kBackground = 255, kUntouched = 7;

// A Ready picture of distinct words and host buffers for every command.
class Commands : public RequestTest {
  protected:
    static constexpr int W = 37, H = 23;  // odd sizes: rows are padded inside

    // The base fixture is set up first, then the picture is loaded, and fresh() comes last because
    // it sizes the mask from pixels_.
    void SetUp() override {
        RequestTest::SetUp();
        pixels_ = distinctPicture(W, H);
        makeReady(pixels_, W, H);
        fresh();
    }

    // Refills the buffers: the picture as preview, an untouched mask.
    void fresh() {
        preview_ = pixels_;
        mask_.assign(pixels_.size(), kUntouched);
    }

    // A marker image with `code` on the rectangle [x0, x1] x [y0, y1].
    static std::vector<int32_t> marks(int code, int x0, int y0, int x1, int y1) {
        std::vector<int32_t> m(static_cast<size_t>(W) * H, 0);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) m[static_cast<size_t>(y) * W + x] = code;
        return m;
    }

    // A touch-up with the marker image `m`; the mask it delivered.
    std::vector<uint8_t> touchUp(const std::vector<int32_t>& m) {
        // A touch-up uses up its marker image, so one is set for every call. The buffers are
        // refilled just before the command, so whatever is found in them afterwards comes from it
        // alone.
        setMarkerImage(W, H, m.data(), STROKE_BRUSH_FG);
        fresh();
        cutOutImage(W, H, W, preview_.data(), mask_.data());
        return mask_;
    }

    // The host mask with object on the rectangle and background elsewhere.
    static std::vector<uint8_t> rectMask(int x0, int y0, int x1, int y1) {
        std::vector<uint8_t> m(static_cast<size_t>(W) * H, kBackground);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) m[static_cast<size_t>(y) * W + x] = kObject;
        return m;
    }

    // This is how a command shows that no mask is current: the preview gets the picture back with
    // opaque alpha, and the mask buffer is not written at all.
    void expectPlainPicture() const {
        EXPECT_EQ(preview_, opaque(pixels_));
        EXPECT_EQ(mask_, std::vector<uint8_t>(mask_.size(), kUntouched));
    }

    std::vector<uint32_t> pixels_, preview_;
    std::vector<uint8_t> mask_;
};

TEST_F(Commands, TouchUpOnEmptyHistoryGivesExactlyTheMarkedSquare) {
    // Both ends of the rectangle count, so 5 to 14 by 6 to 15 is a square of 10 x 10 pixels.
    EXPECT_EQ(touchUp(marks(LABEL_FG, 5, 6, 14, 15)), rectMask(5, 6, 14, 15));
    EXPECT_EQ(historyEntries(), 1);
    // canUndo reports whether an older mask exists. With one entry it is 0, although undo can
    // still step back to the empty start.
    EXPECT_EQ(canUndo(), 0);
    EXPECT_EQ(canRedo(), 0);
    // The preview carries the outline, and the request's buffers are gone.
    EXPECT_NE(preview_, pixels_);
    EXPECT_EQ(g_markerImage, nullptr);
    EXPECT_EQ(g_resultMask, nullptr);
}

TEST_F(Commands, TouchUpBackgroundMarksCutIntoTheShownMaskAndProbableMarksAreInert) {
    touchUp(marks(LABEL_FG, 2, 2, 20, 20));
    // Background marks over part of the object; marks 3 and 4 elsewhere.
    std::vector<int32_t> m = marks(LABEL_BG, 2, 2, 8, 20);
    // Row 3 from column 25 is background and row 10 from column 10 to 19 is object, so the
    // probable marks are tried on both kinds of pixel. Only the background marks count: columns 2
    // to 8 go and the object begins at 9.
    for (int x = 25; x < W; ++x) m[static_cast<size_t>(3) * W + x] = LABEL_PR_FG;
    for (int x = 10; x < 20; ++x) m[static_cast<size_t>(10) * W + x] = LABEL_PR_BG;
    EXPECT_EQ(touchUp(m), rectMask(9, 2, 20, 20));
    // Only 3s and 4s: the shown mask comes back unchanged, as a new entry.
    std::vector<int32_t> inert(static_cast<size_t>(W) * H, LABEL_PR_BG);
    // The two probable codes alternate over the whole picture, leaving no pixel unmarked.
    for (size_t i = 0; i < inert.size(); i += 2) inert[i] = LABEL_PR_FG;
    EXPECT_EQ(touchUp(inert), rectMask(9, 2, 20, 20));
    // The unchanged mask counts as a third entry, so the host can undo it like the other two.
    EXPECT_EQ(historyEntries(), 3);
}

TEST_F(Commands, TouchUpWithNullBuffersStillPushesAndEitherBufferAlone) {
    const std::vector<int32_t> m = marks(LABEL_FG, 1, 1, 3, 3);
    setMarkerImage(W, H, m.data(), 0);
    // Sizes of 0 are passed on purpose. The full mask checked below shows that the loaded
    // picture's size is used and not these arguments.
    cutOutImage(0, 0, 0, nullptr, nullptr);
    EXPECT_EQ(historyEntries(), 1);
    setMarkerImage(W, H, m.data(), 0);
    fresh();
    cutOutImage(0, 0, 0, nullptr, mask_.data());
    EXPECT_EQ(mask_, rectMask(1, 1, 3, 3));
    setMarkerImage(W, H, m.data(), 0);
    fresh();
    cutOutImage(0, 0, 0, preview_.data(), nullptr);
    // The outline is painted into the preview even when no mask buffer is given.
    EXPECT_NE(preview_, pixels_);
    EXPECT_EQ(historyEntries(), 3);
}

TEST_F(Commands, TouchUpWithoutMarkerImageDeliversTheShownMaskAndPushesNothing) {
    LogCapture log;
    fresh();
    cutOutImage(W, H, W, preview_.data(), mask_.data());
    expectPlainPicture();  // nothing shown yet
    touchUp(marks(LABEL_FG, 4, 4, 9, 9));
    // Drops what was logged so far, so that the single line counted below belongs to the next
    // call.
    log.clear();
    fresh();
    cutOutImage(W, H, W, preview_.data(), mask_.data());
    EXPECT_EQ(mask_, rectMask(4, 4, 9, 9));
    EXPECT_EQ(historyEntries(), 1);
    // One line exactly: the absent marker image is reported, yet the shown mask is still
    // delivered.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.hasPrefix("E/Error: cutOutImage: no marker image"));
}

TEST_F(Commands, UndoStepsBackPastTheFirstMaskToThePlainPictureAndRedoReturns) {
    touchUp(marks(LABEL_FG, 1, 1, 5, 5));
    touchUp(marks(LABEL_FG, 10, 10, 12, 12));
    fresh();
    undo(preview_.data(), mask_.data());
    EXPECT_EQ(mask_, rectMask(1, 1, 5, 5));
    EXPECT_NE(preview_, pixels_);
    // No older mask is left, but the next undo still moves, from the first mask to the empty
    // start.
    EXPECT_EQ(canUndo(), 0);
    EXPECT_EQ(canRedo(), 1);
    fresh();
    undo(preview_.data(), mask_.data());  // onto the empty start
    expectPlainPicture();
    fresh();
    undo(preview_.data(), mask_.data());  // nothing left to undo
    expectPlainPicture();
    // The surplus undo must not move the position below the bottom, or the two redos that follow
    // would not return both masks.
    EXPECT_EQ(ZORVSEManageUndoRedo::m_current, ZORVSEManageUndoRedo::m_bottom);
    fresh();
    redo(preview_.data(), mask_.data());
    EXPECT_EQ(mask_, rectMask(1, 1, 5, 5));
    fresh();
    redo(preview_.data(), mask_.data());
    // Touch-ups build on the shown mask, so the second entry holds both rectangles and not just
    // the later one.
    std::vector<uint8_t> both = rectMask(1, 1, 5, 5);
    for (int y = 10; y <= 12; ++y)
        for (int x = 10; x <= 12; ++x) both[static_cast<size_t>(y) * W + x] = kObject;
    EXPECT_EQ(mask_, both);
    // Nothing more to redo: the shown mask again, the history as it was.
    fresh();
    redo(preview_.data(), mask_.data());
    EXPECT_EQ(mask_, both);
    EXPECT_EQ(canRedo(), 0);
    EXPECT_EQ(historyEntries(), 2);
}

TEST_F(Commands, RedoOnAnEmptyHistoryShowsThePlainPicture) {
    redo(preview_.data(), mask_.data());
    expectPlainPicture();
    EXPECT_EQ(canUndo(), 0);
    EXPECT_EQ(canRedo(), 0);
}

TEST_F(Commands, UndoReachesThirtyOneMasksThenThePlainPicture) {
    // 32 touch-ups, each adding column k: mask k holds columns 0 .. k.
    for (int k = 0; k < 32; ++k) touchUp(marks(LABEL_FG, k, 0, k, 0));
    int steps = 0;
    for (;;) {
        fresh();
        undo(preview_.data(), mask_.data());
        // Column 0 is object in every one of these masks, so a 7 there means undo delivered no
        // mask and the end is reached.
        if (mask_[0] == kUntouched) break;
        ++steps;
        // After one step the newest column is 30 and column 31 is background again. After 30 steps
        // it is 1: masks 1 to 31 were reachable, and mask 0 had dropped out of the history.
        const int newest = 31 - steps;
        EXPECT_EQ(mask_[static_cast<size_t>(newest)], kObject);
        EXPECT_EQ(mask_[static_cast<size_t>(newest + 1)], kBackground);
    }
    // 31 reachable masks: 30 steps back to the oldest, the 31st shows none.
    EXPECT_EQ(steps, 30);
    expectPlainPicture();
}

TEST_F(Commands, HistoryCommandsRefuseNullBuffersAndAMissingPicture) {
    touchUp(marks(LABEL_FG, 1, 1, 5, 5));
    LogCapture log;
    fresh();
    // One null buffer is enough for a refusal. The other buffer must then stay as it was, and the
    // history position must not move.
    undo(nullptr, mask_.data());
    redo(preview_.data(), nullptr);
    EXPECT_EQ(mask_, std::vector<uint8_t>(mask_.size(), kUntouched));
    EXPECT_EQ(preview_, pixels_);
    EXPECT_EQ(historyEntries(), 1);
    EXPECT_TRUE(log.hasPrefix("E/Error: undo: null buffer"));
    EXPECT_TRUE(log.hasPrefix("E/Error: redo: null buffer"));
    // From here there is no picture to take a size from, so the commands must leave the host's
    // buffers alone.
    deinitSegmentation();
    undo(preview_.data(), mask_.data());
    cutOutImage(0, 0, 0, preview_.data(), mask_.data());
    EXPECT_EQ(preview_, pixels_);
    EXPECT_EQ(mask_, std::vector<uint8_t>(mask_.size(), kUntouched));
    EXPECT_EQ(canUndo(), 0);
    EXPECT_EQ(canRedo(), 0);
}

TEST_F(Commands, ExitWithoutCancellationRecordsNothingAndTearsNothingDown) {
    exitSegmentation();
    EXPECT_EQ(g_exitStatus.load(), 0);
    // A touch-up follows so that a wrongly recorded exit would have a command in which to tear the
    // state down.
    touchUp(marks(LABEL_FG, 1, 1, 5, 5));
    EXPECT_NE(pHybrid, nullptr);
    EXPECT_EQ(historyEntries(), 1);
}

TEST_F(Commands, CancelAndExitThenUndoDeliversBeforeTearingDown) {
    touchUp(marks(LABEL_FG, 1, 1, 5, 5));
    touchUp(marks(LABEL_FG, 8, 8, 9, 9));
    // The order matters: exitSegmentation records the exit only while a cancellation is pending,
    // as the test before shows.
    cancelSegmentation();
    exitSegmentation();
    EXPECT_EQ(g_exitStatus.load(), 1);
    fresh();
    undo(preview_.data(), mask_.data());
    // The older mask and its outline arrive although the same call empties the state. Tearing down
    // first would leave nothing to deliver from.
    EXPECT_EQ(mask_, rectMask(1, 1, 5, 5));
    EXPECT_NE(preview_, pixels_);
    EXPECT_EQ(pHybrid, nullptr);
    EXPECT_EQ(ZORVSEMarker::m_originalImage, nullptr);
    EXPECT_EQ(g_exitStatus.load(), 0);  // undo always clears it
}

TEST_F(Commands, PendingCancellationDoesNotStopATouchUp) {
    cancelSegmentation();
    EXPECT_EQ(touchUp(marks(LABEL_FG, 1, 1, 5, 5)), rectMask(1, 1, 5, 5));
    // The flag is neither obeyed nor cleared by a touch-up; it stays pending for the next cut.
    EXPECT_TRUE(ZORVSEMarker::m_exitApp);
}

TEST_F(Commands, MarkerImageOfAnUnloadedPictureNeverReachesTheNextOne) {
    const std::vector<int32_t> m = marks(LABEL_FG, 1, 1, 5, 5);
    setMarkerImage(W, H, m.data(), 0);
    deinitSegmentation();
    EXPECT_EQ(g_markerImage, nullptr);
    // The next picture has the same size, so a marker image left over from the old one would fit
    // it and mark 25 pixels unnoticed.
    makeReady(pixels_, W, H);
    LogCapture log;
    fresh();
    cutOutImage(W, H, W, preview_.data(), mask_.data());
    expectPlainPicture();
    EXPECT_EQ(historyEntries(), 0);
}

// The same commands around real cuts.
class CommandsAfterCut : public GestureStepTest {
  protected:
    void SetUp() override {
        GestureStepTest::SetUp();
        prepare(160, 120);
    }
    std::vector<uint8_t> untouchedMask() const { return std::vector<uint8_t>(mask_.size(), 7); }
};

TEST_F(CommandsAfterCut, TouchUpAfterSegmentationAndUndoRestoresTheCut) {
    ASSERT_EQ(processSegment(0, 0, 0, preview_.data(), mask_.data()), 0);
    const std::vector<uint8_t> cut = mask_;
    // Makes sure the cut really found the object. With an empty cut the comparison of the left
    // half would prove nothing.
    ASSERT_GE(hostMaskIoU(cut, pic_.truth), 0.9);
    // Background marks over the object's left half.
    std::vector<int32_t> m(cut.size(), 0);
    const int mid = (pic_.x1 + pic_.x2) / 2;
    for (int y = 0; y < pic_.height; ++y)
        for (int x = 0; x < mid; ++x) m[static_cast<size_t>(y) * pic_.width + x] = LABEL_BG;
    // Marks cover every column left of `mid` and nothing from `mid` on, so the result must be
    // background on one side and the cut, pixel for pixel, on the other.
    setMarkerImage(pic_.width, pic_.height, m.data(), STROKE_BRUSH_BG);
    cutOutImage(0, 0, 0, nullptr, mask_.data());
    for (int y = 0; y < pic_.height; ++y)
        for (int x = 0; x < pic_.width; ++x) {
            const size_t i = static_cast<size_t>(y) * pic_.width + x;
            ASSERT_EQ(mask_[i], x < mid ? kBackground : cut[i]) << x << "," << y;
        }
    // The history now holds the cut and then the touch-up. Refilling the mask ensures that the cut
    // seen below was delivered by undo.
    mask_ = untouchedMask();
    undo(preview_.data(), mask_.data());
    EXPECT_EQ(mask_, cut);
}

TEST_F(CommandsAfterCut, CancelThenCutShowsThePlainPictureUntilReset) {
    cancelSegmentation();
    LogCapture log;
    EXPECT_EQ(processSegment(0, 0, 0, preview_.data(), mask_.data()), 0);
    EXPECT_TRUE(log.contains("E/Error: Segmentation canceled due to timeout"));
    EXPECT_EQ(preview_, opaque(pic_.pixels));
    EXPECT_EQ(mask_, untouchedMask());
    EXPECT_EQ(historyEntries(), 0);
    EXPECT_NE(pHybrid, nullptr);
    // The cancelled cut leaves the flag set, so another cut would be cancelled as well until a
    // reset clears it.
    EXPECT_TRUE(ZORVSEMarker::m_exitApp);
    resetSegmentationInterface();
    EXPECT_FALSE(ZORVSEMarker::m_exitApp);
    // Reset emptied the stroke, so the gesture has to be given again before the next cut.
    setBoxGesture(pic_.width, pic_.height, pic_.x1, pic_.y1, pic_.x2, pic_.y2);
    EXPECT_EQ(processSegment(0, 0, 0, preview_.data(), mask_.data()), 0);
    EXPECT_GE(hostMaskIoU(mask_, pic_.truth), 0.9);
}

TEST_F(CommandsAfterCut, CancelAndExitThenCutReturnsMinusOneAndEmptiesTheState) {
    cancelSegmentation();
    exitSegmentation();
    // -1 tells the host that the state is gone. The same cancelled cut without exitSegmentation
    // returns 0 and keeps the engine.
    EXPECT_EQ(processSegment(0, 0, 0, preview_.data(), mask_.data()), -1);
    EXPECT_EQ(mask_, untouchedMask());
    EXPECT_EQ(pHybrid, nullptr);
    EXPECT_EQ(ZORVSEMarker::m_originalImage, nullptr);
}

}  // namespace
