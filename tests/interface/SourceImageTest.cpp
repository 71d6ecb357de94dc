/*
 * Checks the life of the loaded picture: setSourceImage stores the host's words,
 * initSegmentationEngine builds pHybrid on top of them, and copySourceImage hands the picture
 * back. Picture, sizes, history and engine are global state, so the tests look at them directly
 * after each call. A new picture discards the old history and engine, a refused one changes
 * nothing, reset keeps picture and engine, and teardown releases both but leaves the recorded
 * sizes.
 */
#include "InterfaceFixture.h"
#include "LogCapture.h"
#include "ZORVSEImage.h"

using SourceImage = InterfaceTest;

TEST_F(SourceImage, RoundTripKeepsColourAndForcesAlphaOpaque) {
    // At three bytes a pixel these widths give rows of 21, 3 and 963 bytes, none a multiple of
    // four. Code that ignored row padding would shift the pixels from the second row on.
    for (auto [w, h] : {std::pair{7, 3}, std::pair{1, 1}, std::pair{321, 4}}) {
        const auto px = picture(w, h);
        ASSERT_EQ(setSourceImage(w, h, px.data()), 0);
        std::vector<uint32_t> back(px.size(), 0);
        copySourceImage(back.data());
        // Alpha is not stored, so the copy comes back with it set to FF whatever the host passed.
        for (size_t i = 0; i < px.size(); ++i)
            ASSERT_EQ(back[i], px[i] | 0xFF000000u) << w << "x" << h << " word " << i;
    }
}

TEST_F(SourceImage, PictureIsStoredBlueGreenRed) {
    const uint32_t word = 0x80C0A0B0u;  // A=80 R=C0 G=A0 B=B0
    ASSERT_EQ(setSourceImage(1, 1, &word), 0);
    const IplImage* img = ZORVSEMarker::m_originalImage;
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->nChannels, 3);
    const unsigned char* p = ZORV_Row(img, 0);
    EXPECT_EQ(p[0], 0xB0);
    EXPECT_EQ(p[1], 0xA0);
    EXPECT_EQ(p[2], 0xC0);
    EXPECT_EQ(ZORVSEManageUndoRedo::width, 1);
    EXPECT_EQ(ZORVSEManageUndoRedo::height, 1);
}

TEST_F(SourceImage, BadPictureIsRefusedAndEarlierStateStays) {
    load(5, 4);
    // The pointer is compared later to show that a refused call neither released nor replaced the
    // loaded picture.
    const IplImage* before = ZORVSEMarker::m_originalImage;
    const uint32_t word = 0;
    struct Case {
        int w, h;
        const uint32_t* px;
        std::vector<std::string> log;
    };
    const std::vector<Case> cases = {
        {0,
         3,
         &word,
         {"E/Error: MEMORY_CRASH : setSourceImage 115",
          "E/Error: setSourceImage: invalid picture size 0 x 3"}},
        {3,
         -1,
         &word,
         {"E/Error: MEMORY_CRASH : setSourceImage 115",
          "E/Error: setSourceImage: invalid picture size 3 x -1"}},
        {70000, 70000, &word, {"E/Error: setSourceImage: picture of 70000 x 70000 is too large"}},
        {2, 2, nullptr, {"E/Error: setSourceImage: null pixel buffer"}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(setSourceImage(c.w, c.h, c.px), 0);
        EXPECT_EQ(log.lines(), c.log);
        EXPECT_EQ(ZORVSEMarker::m_originalImage, before);
        EXPECT_EQ(ZORVSEMarker::m_originalWidth, 5);
        EXPECT_EQ(ZORVSEManageUndoRedo::width, 5);
        EXPECT_NE(pHybrid, nullptr);
    }
}

TEST_F(SourceImage, NewPictureReplacesTheOldOneWithoutTeardown) {
    load(6, 6);
    // Gives the 6 x 6 picture a history entry, which must not survive into the 3 x 2 picture where
    // its size would no longer fit.
    IplImage* mask = ZORV_CreateMask(6, 6, "test", 0);
    cvSet(mask, cvScalarAll(255));
    ZORVSEManageUndoRedo::updateBitPlane(mask);
    cvReleaseImage(&mask);

    const auto px = picture(3, 2);
    ASSERT_EQ(setSourceImage(3, 2, px.data()), 0);
    EXPECT_EQ(ZORVSEMarker::m_originalWidth, 3);
    EXPECT_EQ(ZORVSEManageUndoRedo::width, 3);
    EXPECT_EQ(ZORVSEManageUndoRedo::prevMask(),
              nullptr);           // the old history went with the old picture
    EXPECT_EQ(pHybrid, nullptr);  // the old engine too: the state is "source loaded"
    // (the sanitized run checks that nothing leaked)
}

TEST_F(SourceImage, EngineNeedsAPictureAndCanBeRebuilt) {
    {
        LogCapture log;
        EXPECT_EQ(initSegmentationEngine(0), 0);
        EXPECT_EQ(pHybrid, nullptr);
        EXPECT_EQ(log.lines(), std::vector<std::string>{
                                   "E/Error: initSegmentationEngine: no source picture loaded"});
    }
    load(4, 4);
    // A cancellation flag left from earlier work would stop the next cut, so building the engine
    // has to clear it.
    ZORVSEMarker::m_exitApp = true;
    ASSERT_EQ(initSegmentationEngine(0), 0);
    EXPECT_NE(pHybrid, nullptr);
    EXPECT_FALSE(ZORVSEMarker::m_exitApp);
    EXPECT_EQ(ZORVSEMarker::m_noiseLevel, 0.1);
    EXPECT_EQ(g_imageResizeFactor, 1.0f);
}

TEST_F(SourceImage, CopyWithoutPictureOrBufferWritesNothing) {
    // The filler makes a single written word visible.
    std::vector<uint32_t> out(4, 0xDEADBEEFu);
    {
        LogCapture log;
        copySourceImage(out.data());
        EXPECT_EQ(log.lines(),
                  std::vector<std::string>{"E/Error: copySourceImage: no source picture loaded"});
    }
    EXPECT_EQ(out, std::vector<uint32_t>(4, 0xDEADBEEFu));
    load(2, 2);
    LogCapture log;
    copySourceImage(nullptr);
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"E/Error: copySourceImage: null output buffer"});
}

TEST_F(SourceImage, TeardownIsRepeatableAndEmptiesTheState) {
    load(9, 7);
    EXPECT_EQ(deinitSegmentation(), 0);
    // The second call finds the state already emptied and must still succeed.
    EXPECT_EQ(deinitSegmentation(), 0);
    EXPECT_EQ(ZORVSEMarker::m_originalImage, nullptr);
    EXPECT_EQ(ZORVSEManageUndoRedo::m_bitPlane, nullptr);
    EXPECT_EQ(pHybrid, nullptr);
    EXPECT_EQ(ZORVSEMarker::m_originalWidth, 9);  // the last sizes stay
}

TEST_F(SourceImage, ResetKeepsPictureAndEngineAndClearsHistoryAndFlags) {
    load(8, 8);
    // Both pointers are kept to show that reset leaves the same objects in place and does not
    // rebuild equal ones.
    ZORVSEHybrid* engine = pHybrid;
    IplImage* picture = ZORVSEMarker::m_originalImage;
    IplImage* mask = ZORV_CreateMask(8, 8, "test", 0);
    cvZero(mask);
    ZORVSEManageUndoRedo::updateBitPlane(mask);
    cvReleaseImage(&mask);
    // These values all differ from the state expected after reset, so each check below depends on
    // what reset really does.
    ZORVSEMarker::m_exitApp = true;
    ZORVSEMarker::m_isHomogenous = true;
    ZORVSEMarker::currentStroke.points = {1, 2, 3, 4};
    ZORVSEMarker::currentStroke.strokeType = 3;

    EXPECT_EQ(resetSegmentationInterface(), 0);
    EXPECT_EQ(pHybrid, engine);
    EXPECT_EQ(ZORVSEMarker::m_originalImage, picture);
    EXPECT_EQ(ZORVSEManageUndoRedo::prevMask(), nullptr);
    EXPECT_FALSE(ZORVSEMarker::m_exitApp);
    EXPECT_FALSE(ZORVSEMarker::m_isHomogenous);
    EXPECT_TRUE(ZORVSEMarker::currentStroke.points.empty());
    // Only the points are cleared; the stroke type stays until the next marker image sets it.
    EXPECT_EQ(ZORVSEMarker::currentStroke.strokeType, 3);
}
