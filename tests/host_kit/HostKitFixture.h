// A session of the host kit on a synthetic picture, closed after each test.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Synthetic.h"
#include "ZORVSEHost.h"

// Call load before mask, iou or boxCut: they take their sizes and corners from pic_. A test that
// sets pic_ itself must also load it into the kit.
class HostKitTest : public ::testing::Test {
  protected:
    void TearDown() override { zorvseHostClose(); }

    void load(int w, int h) {
        pic_ = syntheticEllipse(w, h, false);
        ASSERT_EQ(zorvseHostLoad(w, h, pic_.pixels.data()), ZORVSE_HOST_OK) << zorvseHostLastError();
    }

    // The shown mask, 1 = object.
    std::vector<uint8_t> mask() const {
        // 7 is neither mask value, so a pixel left unwritten shows up in comparisons.
        std::vector<uint8_t> m(pic_.pixels.size(), 7);
        EXPECT_EQ(zorvseHostMask(m.data(), m.size(), 1, 0), ZORVSE_HOST_OK);
        return m;
    }

    double iou(const std::vector<uint8_t>& m) const {
        size_t both = 0, any = 0;
        for (size_t i = 0; i < m.size(); ++i) {
            both += m[i] && pic_.truth[i];
            any += m[i] || pic_.truth[i];
        }
        // Two empty masks count as full agreement, which also avoids dividing by zero.
        return any ? static_cast<double>(both) / any : 1.0;
    }

    int boxCut() { return zorvseHostBoxCut(pic_.x1, pic_.y1, pic_.x2, pic_.y2); }

    SyntheticPicture pic_;
};
