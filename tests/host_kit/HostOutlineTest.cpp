// Outlines do what they mean: a removing outline takes away what it encloses,
// an adding one takes in what it encloses.
#include <string>

#include "HostKitFixture.h"

namespace {

// Object pixels of `m` (1 = object) inside the rectangle, corners inclusive.
long objectIn(const std::vector<uint8_t>& m, int w, int x1, int y1, int x2, int y2) {
    long n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) n += m[static_cast<size_t>(y) * w + x];
    return n;
}

std::vector<int32_t> rectangle(int x1, int y1, int x2, int y2) { return {x1, y1, x2, y1, x2, y2, x1, y2}; }

struct RemoveCase {
    const char* what;
    bool handle;             // a yellow bar joined to the ellipse, which the box takes in
    double x1, y1, x2, y2;  // the outline, as fractions of the picture
};

TEST_F(HostKitTest, RemovingOutlineTakesAwayMostOfWhatItEncloses) {
    constexpr int W = 320, H = 240;
    for (const RemoveCase& c : {
             // Drawn loosely around a part the box took in by mistake, overlapping the object.
             RemoveCase{"a distinct part", true, 0.60, 0.40, 0.85, 0.60},
             // Across an object of one colour: no edge helps, the outline is all there is.
             RemoveCase{"a part of a uniform object", false, 0.50, 0.15, 0.70, 0.85},
         }) {
        pic_ = syntheticEllipse(W, H, false, 0.45);
        if (c.handle)
            for (int y = H * 45 / 100; y < H * 55 / 100; ++y)
                for (int x = W * 45 / 100; x < W * 82 / 100; ++x)
                    if (!pic_.truth[static_cast<size_t>(y) * W + x])
                        pic_.pixels[static_cast<size_t>(y) * W + x] = 0xFFDCD228u;
        ASSERT_EQ(zorvseHostLoad(W, H, pic_.pixels.data()), ZORVSE_HOST_OK);
        ASSERT_EQ(zorvseHostBoxCut(W / 5, H / 6, W * 86 / 100, H * 5 / 6), ZORVSE_HOST_OK)
            << zorvseHostLastError();
        const std::vector<uint8_t> cut = mask();
        const int x1 = static_cast<int>(c.x1 * W), y1 = static_cast<int>(c.y1 * H);
        const int x2 = static_cast<int>(c.x2 * W), y2 = static_cast<int>(c.y2 * H);
        const long enclosed = objectIn(cut, W, x1, y1, x2, y2);
        ASSERT_GT(enclosed, 500) << c.what;

        const std::vector<int32_t> outline = rectangle(x1, y1, x2, y2);
        ASSERT_EQ(zorvseHostOutline(outline.data(), 8, 0), ZORVSE_HOST_OK) << zorvseHostLastError();
        const std::vector<uint8_t> removed = mask();
        EXPECT_LE(2 * objectIn(removed, W, x1, y1, x2, y2), enclosed) << c.what;
        for (size_t i = 0; i < cut.size(); ++i) ASSERT_LE(removed[i], cut[i]) << c.what << ", pixel " << i;
        if (c.handle) {
            // The part the outline only grazed stays where the picture shows it.
            long kept = 0, grazed = 0;
            for (int y = y1; y <= y2; ++y)
                for (int x = x1; x <= x2; ++x) {
                    const size_t i = static_cast<size_t>(y) * W + x;
                    grazed += pic_.truth[i] && cut[i];
                    kept += pic_.truth[i] && removed[i];
                }
            EXPECT_GE(2 * kept, grazed) << c.what;
        }
    }
}

TEST_F(HostKitTest, AddingOutlineTakesInMostOfALeftOutPart) {
    constexpr int W = 320, H = 240;
    load(W, H);
    // The box holds the object's left half only; its right half is left out.
    ASSERT_EQ(zorvseHostBoxCut(pic_.x1, pic_.y1, W / 2, pic_.y2), ZORVSE_HOST_OK) << zorvseHostLastError();
    const std::vector<uint8_t> cut = mask();
    const int x1 = W / 2 - 10, x2 = pic_.x2;
    long leftOut = 0;
    for (int y = pic_.y1; y <= pic_.y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            const size_t i = static_cast<size_t>(y) * W + x;
            leftOut += pic_.truth[i] && !cut[i];
        }
    ASSERT_GT(leftOut, 2000);

    const std::vector<int32_t> outline = rectangle(x1, pic_.y1, x2, pic_.y2);
    ASSERT_EQ(zorvseHostOutline(outline.data(), 8, 1), ZORVSE_HOST_OK) << zorvseHostLastError();
    const std::vector<uint8_t> added = mask();
    long takenIn = 0;
    for (int y = pic_.y1; y <= pic_.y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            const size_t i = static_cast<size_t>(y) * W + x;
            takenIn += pic_.truth[i] && !cut[i] && added[i];
        }
    EXPECT_GE(2 * takenIn, leftOut);
    for (size_t i = 0; i < cut.size(); ++i) ASSERT_GE(added[i], cut[i]) << "pixel " << i;
}

}  // namespace
