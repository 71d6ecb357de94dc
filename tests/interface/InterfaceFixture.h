// Starts and ends every test with an Empty state record.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ZORVSEInterfaceState.h"
#include "ZORVSEManageUndoRedo.h"
#include "ZORVSEMarker.h"
#include "ZORVSE_Lib.h"

class InterfaceTest : public ::testing::Test {
  protected:
    void SetUp() override { deinitSegmentation(); }
    void TearDown() override {
        freeLocalBuffers();
        deinitSegmentation();
        resetSegmentationInterface();
    }
    // A w x h picture whose words differ in every byte, alpha included.
    static std::vector<uint32_t> picture(int w, int h) {
        std::vector<uint32_t> px(static_cast<size_t>(w) * h);
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = static_cast<uint32_t>(i * 2654435761u) ^ (static_cast<uint32_t>(i) << 24);
        return px;
    }
    static void load(int w, int h) {
        const auto px = picture(w, h);
        ASSERT_EQ(setSourceImage(w, h, px.data()), 0);
        ASSERT_EQ(initSegmentationEngine(0), 0);
    }
};
