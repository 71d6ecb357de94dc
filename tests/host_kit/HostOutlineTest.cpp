// Outlines do what they mean: a removing outline takes away what it encloses,
// an adding one takes in what it encloses, and near the line the border
// snaps to the picture's edge.
#include <random>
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

std::vector<int32_t> rectangle(int x1, int y1, int x2, int y2) {
    return {x1, y1, x2, y1, x2, y2, x1, y2};
}

struct RemoveCase {
    const char* what;
    bool handle;            // a yellow bar joined to the ellipse, which the box takes in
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
        for (size_t i = 0; i < cut.size(); ++i)
            ASSERT_LE(removed[i], cut[i]) << c.what << ", pixel " << i;
        if (c.handle) {
            // The part drawn around goes, and outside the outline the object stays.
            long handle = 0, left = 0, outside = 0, kept = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const size_t i = static_cast<size_t>(y) * W + x;
                    const bool in = x >= x1 && x <= x2 && y >= y1 && y <= y2;
                    if (in && !pic_.truth[i] && cut[i]) {
                        ++handle;
                        left += removed[i];
                    }
                    if (!in && pic_.truth[i] && cut[i]) {
                        ++outside;
                        kept += removed[i];
                    }
                }
            ASSERT_GT(handle, 300);
            EXPECT_LE(10 * left, handle) << c.what;
            EXPECT_GE(kept, outside * 98 / 100) << c.what;
        } else {
            // Nothing in the picture argues: the inside goes.
            EXPECT_LE(10 * objectIn(removed, W, x1, y1, x2, y2), enclosed) << c.what;
        }
    }
}

TEST_F(HostKitTest, AddingOutlineTakesInMostOfALeftOutPart) {
    constexpr int W = 320, H = 240;
    load(W, H);
    // The box holds the object's left half only; its right half is left out.
    ASSERT_EQ(zorvseHostBoxCut(pic_.x1, pic_.y1, W / 2, pic_.y2), ZORVSE_HOST_OK)
        << zorvseHostLastError();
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
    EXPECT_GE(10 * takenIn, 9 * leftOut);
    for (size_t i = 0; i < cut.size(); ++i) ASSERT_GE(added[i], cut[i]) << "pixel " << i;
}

// A removing outline drawn loosely, 25 pixels inside a wrongly kept area of
// plain background, takes the area away up to the object's edge, not only
// what the polygon encloses.
TEST_F(HostKitTest, LooseRemovingOutlineSnapsOutToTheObjectsEdge) {
    constexpr int W = 640, H = 480, kStray = 25;
    // A red frame on plain blue: its opening (100..539 x 80..399) is background.
    struct {
        int x, y, width, height;
        bool contains(int px, int py) const {
            return px >= x && px < x + width && py >= y && py < y + height;
        }
    } const opening{100, 80, 440, 320};
    pic_ = SyntheticPicture{};
    pic_.width = W;
    pic_.height = H;
    pic_.pixels.resize(W * H);
    pic_.truth.resize(W * H);
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool frame = x >= 60 && x < 580 && y >= 40 && y < 440 && !opening.contains(x, y);
            const int r = (frame ? 200 : 40) + noise(rng), g = (frame ? 60 : 110) + noise(rng),
                      b = (frame ? 50 : 170) + noise(rng);
            pic_.pixels[static_cast<size_t>(y) * W + x] = 0xFF000000u | r << 16 | g << 8 | b;
            pic_.truth[static_cast<size_t>(y) * W + x] = frame;
        }
    ASSERT_EQ(zorvseHostLoad(W, H, pic_.pixels.data()), ZORVSE_HOST_OK);
    ASSERT_EQ(zorvseHostBoxCut(50, 30, 589, 449), ZORVSE_HOST_OK) << zorvseHostLastError();
    // The opening kept by mistake: touched up into the object.
    const int32_t fill[] = {opening.x + 160, opening.y + 160, opening.x + 280, opening.y + 160};
    ASSERT_EQ(zorvseHostTouchUp(fill, 4, 160, 1), ZORVSE_HOST_OK);
    const std::vector<uint8_t> before = mask();

    const std::vector<int32_t> outline =
        rectangle(opening.x + kStray, opening.y + kStray, opening.x + opening.width - 1 - kStray,
                  opening.y + opening.height - 1 - kStray);
    ASSERT_EQ(zorvseHostOutline(outline.data(), 8, 0), ZORVSE_HOST_OK) << zorvseHostLastError();
    const std::vector<uint8_t> after = mask();
    long strip = 0, left = 0, frame = 0, kept = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const size_t i = static_cast<size_t>(y) * W + x;
            const bool inPolygon =
                x >= outline[0] && x <= outline[2] && y >= outline[1] && y <= outline[5];
            if (!pic_.truth[i] && before[i] && !inPolygon) {
                ++strip;
                left += after[i];
            }
            if (pic_.truth[i] && before[i]) {
                ++frame;
                kept += after[i];
            }
        }
    ASSERT_GT(strip, 10000);
    EXPECT_LE(10 * left, strip);
    EXPECT_GE(kept, frame * 99 / 100);
}

}  // namespace
