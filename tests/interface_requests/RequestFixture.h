// Requests through the host entry points, each test starting from the Empty
// state with no flag pending.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Synthetic.h"
#include "ZORVSEInterfaceState.h"
#include "ZORVSEManageUndoRedo.h"
#include "ZORVSEMarker.h"
#include "ZORVSE_Lib.h"

class RequestTest : public ::testing::Test {
  protected:
    void SetUp() override { clearState(); }
    void TearDown() override { clearState(); }

    static void clearState() {
        freeLocalBuffers();
        deinitSegmentation();
        g_exitStatus = 0;
        ZORVSEMarker::m_exitApp = false;
    }

    // A picture of distinct words, alpha included.
    static std::vector<uint32_t> distinctPicture(int w, int h) {
        std::vector<uint32_t> px(static_cast<size_t>(w) * h);
        for (size_t i = 0; i < px.size(); ++i) px[i] = 0x10000000u * (i % 7) + 0x00012345u * i;
        return px;
    }

    // Loads a picture and its engine: the Ready state.
    static void makeReady(const std::vector<uint32_t>& px, int w, int h) {
        setSourceImage(w, h, px.data());
        initSegmentationEngine(0);
        ASSERT_NE(pHybrid, nullptr);
    }

    static std::vector<uint32_t> opaque(std::vector<uint32_t> px) {
        for (auto& p : px) p |= 0xFF000000u;
        return px;
    }

    // The gesture of a box (corners inclusive) on a w x h picture: its border
    // as the outline stroke and probable foreground inside, adding.
    static void setBoxGesture(int w, int h, int x1, int y1, int x2, int y2) {
        std::vector<int32_t> outline = {x1, y1, x2, y1, x2, y2, x1, y2};
        setCurrentMarkerVector(static_cast<int>(outline.size()), outline.data());
        std::vector<int32_t> marks(static_cast<size_t>(w) * h, 0);
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) marks[static_cast<size_t>(y) * w + x] = 4;
        setMarkerImage(w, h, marks.data(), 0);
    }

    // Masks reachable in the history.
    static int historyEntries() {
        const int n = ZORVSEManageUndoRedo::m_maxSize;
        return (ZORVSEManageUndoRedo::m_current - ZORVSEManageUndoRedo::m_bottom + n) % n;
    }
};

// A Ready synthetic picture with a box gesture around its object pending, and
// host buffers for the step: the picture as preview, a mask of 7s.
class GestureStepTest : public RequestTest {
  protected:
    void prepare(int w, int h) {
        pic_ = syntheticEllipse(w, h, false);
        makeReady(pic_.pixels, pic_.width, pic_.height);
        setBoxGesture(pic_.width, pic_.height, pic_.x1, pic_.y1, pic_.x2, pic_.y2);
        preview_ = pic_.pixels;
        mask_.assign(pic_.pixels.size(), 7);
    }
    SyntheticPicture pic_;
    std::vector<uint32_t> preview_;
    std::vector<uint8_t> mask_;
};
