// Requests through the host entry points, each test starting from the Empty
// state with no flag pending.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ZORVSEInterfaceState.h"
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
};
