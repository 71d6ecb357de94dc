/*
 * Runs fixed scripts of pushes, undos and redos and checks both the masks that come back and the
 * ring's indices. Each test starts on the empty 7 x 5 store that the fixture allocates, pushes
 * numbered masks and reads them back through idOf, which also releases the image. The history is
 * static, so a test that changes the store or its size must leave a state the fixture's closing
 * invariant check accepts.
 */
#include "HistoryFixture.h"
#include "LogCapture.h"

using History = HistoryTest;

TEST_F(History, EmptyHistoryShowsNothing) {
    EXPECT_EQ(H::prevMask(), nullptr);
    EXPECT_EQ(H::undo(), nullptr);
    EXPECT_EQ(H::redo(), nullptr);
    EXPECT_EQ(H::canUndo(), 0);
    EXPECT_EQ(H::canRedo(), 0);
    EXPECT_EQ(H::getMask(-1), nullptr);
}

TEST_F(History, OnePushThenUndoPastFirstShowsPlainPictureAndRedoBringsItBack) {
    push(5);
    EXPECT_EQ(H::canUndo(), 0);
    EXPECT_EQ(H::canRedo(), 0);
    EXPECT_EQ(idOf(H::prevMask()), 5);
    EXPECT_EQ(H::undo(), nullptr);
    // Current equal to bottom means nothing is shown; the mask stays above it, ready for redo.
    EXPECT_EQ(H::m_current, H::m_bottom);
    EXPECT_EQ(H::canRedo(), 1);
    EXPECT_EQ(idOf(H::redo()), 5);
}

TEST_F(History, WorkedExampleOfThreePushes) {
    push(10);
    push(11);
    push(12);
    EXPECT_EQ(H::m_current, 3);
    EXPECT_EQ(H::m_top, 3);
    EXPECT_EQ(idOf(H::undo()), 11);
    EXPECT_EQ(H::canRedo(), 1);
    EXPECT_EQ(idOf(H::undo()), 10);
    EXPECT_EQ(H::canUndo(), 0);
    EXPECT_EQ(H::undo(), nullptr);
    EXPECT_EQ(H::m_current, 0);
    EXPECT_EQ(H::m_bottom, 0);
    EXPECT_EQ(idOf(H::redo()), 10);
    // A push after undos drops the redo branch.
    push(20);
    // The redo left current at 1, so mask 20 goes into slot 2 over mask 11, and top drops from 3
    // to 2.
    EXPECT_EQ(H::m_top, 2);
    EXPECT_EQ(H::canRedo(), 0);
    EXPECT_EQ(idOf(H::redo()), 20);  // nothing to redo: the shown mask again
    EXPECT_EQ(idOf(H::undo()), 10);
}

TEST_F(History, FullRingKeepsThirtyOneReachableMasks) {
    for (int n = 0; n < 32; ++n) push(n + 1);
    // Pushes 1 to 31 take slots 1 to 31; the 32nd wraps to slot 0 and moves bottom to 1, which
    // gives up mask 1.
    EXPECT_EQ(H::m_bottom, 1);
    EXPECT_EQ(H::m_current, 0);
    EXPECT_EQ(H::m_top, 0);
    EXPECT_EQ(idOf(H::prevMask()), 32);
    for (int n = 31; n >= 2; --n) EXPECT_EQ(idOf(H::undo()), n);
    EXPECT_EQ(H::canUndo(), 0);
    EXPECT_EQ(H::undo(), nullptr);  // the oldest push is lost
    EXPECT_EQ(H::m_current, H::m_bottom);
}

TEST_F(History, AnyNonZeroByteIsStoredAsObject) {
    IplImage* m = makeMask(63, 1);
    H::updateBitPlane(m);
    cvReleaseImage(&m);
    // idOf compares against a mask of 255s, so the stored 1s must come back as 255.
    EXPECT_EQ(idOf(H::prevMask()), 63);
}

TEST_F(History, ResetEmptiesTheRingButKeepsTheStore) {
    push(3);
    push(4);
    H::reset();
    EXPECT_EQ(H::prevMask(), nullptr);
    EXPECT_NE(H::m_bitPlane, nullptr);
    push(7);
    EXPECT_EQ(idOf(H::prevMask()), 7);
}

TEST_F(History, MaskOfAnotherSizeIsRefusedAndNotRecorded) {
    push(9);
    IplImage* wrong = ZORV_CreateMask(kW + 1, kH, "test", 0);
    cvZero(wrong);
    LogCapture log;
    H::updateBitPlane(wrong);
    H::updateBitPlane(nullptr);
    cvReleaseImage(&wrong);
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_TRUE(log.hasPrefix("E/Error: updateBitPlane: "));
    EXPECT_EQ(H::m_current, 1);
    EXPECT_EQ(idOf(H::prevMask()), 9);
}

TEST_F(History, OnePixelPictureHasOneColumn) {
    // The size is taken from ZORVSEMarker, so the store is rebuilt after changing it.
    H::deallocate();
    ZORVSEMarker::m_originalWidth = 1;
    ZORVSEMarker::m_originalHeight = 1;
    H::allocate();
    EXPECT_EQ(H::width, 1);
    EXPECT_EQ(H::height, 1);
    IplImage* m = ZORV_CreateMask(1, 1, "test", 0);
    ZORV_Row(m, 0)[0] = 255;
    H::updateBitPlane(m);
    cvReleaseImage(&m);
    IplImage* back = H::prevMask();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ZORV_Row(back, 0)[0], 255);
    cvReleaseImage(&back);
}

TEST_F(History, DeallocateTwiceIsHarmless) {
    push(1);
    H::deallocate();
    H::deallocate();
    EXPECT_EQ(H::m_bitPlane, nullptr);
    EXPECT_EQ(H::prevMask(), nullptr);
    EXPECT_EQ(H::undo(), nullptr);
}
