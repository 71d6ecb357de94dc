// A history sized to a small picture, with masks that identify their push.
#pragma once

#include <gtest/gtest.h>

#include "ZORVSEImage.h"
#include "ZORVSEManageUndoRedo.h"
#include "ZORVSEMarker.h"

class HistoryTest : public ::testing::Test {
  protected:
    static constexpr int kW = 7;  // odd width: rows are padded
    static constexpr int kH = 5;
    using H = ZORVSEManageUndoRedo;

    void SetUp() override {
        ZORVSEMarker::m_originalWidth = kW;
        ZORVSEMarker::m_originalHeight = kH;
        H::allocate();
    }
    void TearDown() override {
        EXPECT_TRUE(H::checkInvariants());
        H::deallocate();
    }

    // Mask number n: pixel i (row-major) is object when bit (i mod 6) of n is set
    // (6 bits tell up to 63 masks apart), with value v for object pixels.
    static IplImage* makeMask(int n, unsigned char v = 255) {
        IplImage* m = ZORV_CreateMask(kW, kH, "test", 0);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                ZORV_Row(m, y)[x] = ((n >> ((y * kW + x) % 6)) & 1) ? v : 0;
        return m;
    }
    static void push(int n) {
        IplImage* m = makeMask(n);
        H::updateBitPlane(m);
        cvReleaseImage(&m);
    }
    // Which mask number an image holds, or -1 for null / not a mask of makeMask.
    static int idOf(IplImage* m) {
        if (m == nullptr) return -1;
        int n = 0;  // pixels 0..5 carry the six bits of the number
        for (int i = 0; i < 6; ++i)
            if (ZORV_Row(m, i / kW)[i % kW] != 0) n |= 1 << i;
        IplImage* ref = makeMask(n);
        bool same = true;
        for (int y = 0; y < kH && same; ++y)
            for (int x = 0; x < kW && same; ++x) same = ZORV_Row(m, y)[x] == ZORV_Row(ref, y)[x];
        cvReleaseImage(&ref);
        cvReleaseImage(&m);
        return same ? n : -1;
    }
};
