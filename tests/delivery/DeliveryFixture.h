// A result mask planted straight into the interface state, as a request
// leaves it just before delivery.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ZORVSEImage.h"
#include "ZORVSEInterfaceState.h"
#include "ZORVSE_Lib.h"

// Axis-aligned rectangle of object pixels, corners inclusive.
struct Box {
    int x1, y1, x2, y2;
};

class DeliveryTest : public ::testing::Test {
  protected:
    void TearDown() override {
        freeLocalBuffers();
        releaseContourStorage();
    }

    // g_resultMask = W x H, 255 where isObject(x, y), 0 elsewhere.
    void plantMask(int w, int h, const std::function<bool(int, int)>& isObject) {
        ZORV_ReleaseImage(&g_resultMask);
        g_resultMask = ZORV_CreateMask(w, h, "test", 0);
        ASSERT_NE(g_resultMask, nullptr);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ZORV_Row(g_resultMask, y)[x] = isObject(x, y) ? 255 : 0;
    }
    void plantBoxes(int w, int h, const std::vector<Box>& boxes) {
        plantMask(w, h, [&](int x, int y) {
            bool inside = false;
            for (const Box& b : boxes)
                if (x >= b.x1 && x <= b.x2 && y >= b.y1 && y <= b.y2) inside = !inside;
            return inside;  // nested boxes alternate: a box inside a box is a hole
        });
    }

    // fetch_path_array as a vector; the returned array is released.
    static std::vector<int32_t> fetchPath() {
        int32_t* array = nullptr;
        int32_t count = -1;
        fetch_path_array(&array, &count);
        EXPECT_NE(array, nullptr);
        if (array == nullptr) return {};
        std::vector<int32_t> out(array, array + count);
        releasePathArray(array);
        return out;
    }
};
