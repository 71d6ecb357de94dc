// The kit's session: results, history and the statuses of wrong calls.
#include <cstring>
#include <functional>
#include <string>

#include "BoxInsideCases.h"
#include "HostKitFixture.h"

namespace {

using Call = std::function<int()>;

// One call that must be refused, with the exact status it returns and a text its error message
// must contain.
struct Wrong {
    const char* what;
    Call call;
    int status;
    const char* message;  // a part of the message
};

// Three x, y pairs. Calls pass a count of numbers, not points, so a smaller count uses only the
// start: 2 is one point, 4 is two points.
const int32_t kThree[] = {10, 10, 50, 10, 30, 40};

// Goes through two tables of bad calls, first with no picture and then with a picture and one cut.
// After each refusal the session is compared with what it was, so a call that fails halfway is
// caught too.
TEST_F(HostKitTest, WrongCallsReportAndChangeNothing) {
    const uint32_t word = 0xFF000000u;
    const uint8_t bytes[12] = {};
    // Before any picture: every gesture is out of order, and nothing loads
    // from a bad picture.
    for (const Wrong& w : {
             Wrong{"box first", [] { return zorvseHostBoxCut(0, 0, 5, 5); }, ZORVSE_HOST_BAD_STATE, "boxCut: no picture"},
             Wrong{"undo first", [] { return zorvseHostUndo(); }, ZORVSE_HOST_BAD_STATE, "undo: no picture"},
             Wrong{"brush first", [] { return zorvseHostBrush(kThree, 2, 3, 1); }, ZORVSE_HOST_BAD_STATE, "brush: no picture"},
             Wrong{"mask first", [] { uint8_t m; return zorvseHostMask(&m, 1, 1, 0); }, ZORVSE_HOST_BAD_STATE, "mask: no picture"},
             Wrong{"no size", [&] { return zorvseHostLoad(0, 5, &word); }, ZORVSE_HOST_BAD_ARGUMENT, "0 x 5 is not positive"},
             Wrong{"too many pixels", [&] { return zorvseHostLoad(70000, 70000, &word); }, ZORVSE_HOST_BAD_ARGUMENT, "too many pixels"},
             Wrong{"null picture", [] { return zorvseHostLoad(2, 2, nullptr); }, ZORVSE_HOST_BAD_ARGUMENT, "null"},
             Wrong{"short rows", [&] { return zorvseHostLoadBytes(2, 2, bytes, 5, ZORVSE_HOST_RGB); }, ZORVSE_HOST_BAD_ARGUMENT, "rows of 5 bytes"},
             Wrong{"unknown order", [&] { return zorvseHostLoadBytes(1, 1, bytes, 4, 9); }, ZORVSE_HOST_BAD_ARGUMENT, "order 9"},
         }) {
        EXPECT_EQ(w.call(), w.status) << w.what;
        EXPECT_NE(std::strstr(zorvseHostLastError(), w.message), nullptr)
            << w.what << ": " << zorvseHostLastError();
        // A width of 0 shows that no refused load left a picture behind.
        EXPECT_EQ(zorvseHostWidth(), 0) << w.what;
    }

    load(160, 120);
    ASSERT_EQ(boxCut(), ZORVSE_HOST_OK);
    const std::vector<uint8_t> cut = mask();
    const int32_t odd[] = {1, 2, 3};
    for (const Wrong& w : {
             // The last column is 159, so a box that starts at 200 is empty after clipping.
             Wrong{"box outside", [] { return zorvseHostBoxCut(200, 5, 300, 9); }, ZORVSE_HOST_BAD_ARGUMENT, "(200, 5)-(300, 9) has no pixel inside the 160 x 120 picture"},
             Wrong{"two-point outline", [] { return zorvseHostOutline(kThree, 4, 1); }, ZORVSE_HOST_BAD_ARGUMENT, "outline: the point list has 2 points; it takes at least 3"},
             Wrong{"odd count", [&] { return zorvseHostBrush(odd, 3, 2, 1); }, ZORVSE_HOST_BAD_ARGUMENT, "an even count"},
             Wrong{"null points", [] { return zorvseHostTouchUp(nullptr, 2, 2, 1); }, ZORVSE_HOST_BAD_ARGUMENT, "touchUp: the point list is null"},
             Wrong{"no points", [] { return zorvseHostBrush(kThree, 0, 2, 1); }, ZORVSE_HOST_BAD_ARGUMENT, "0 points"},
             Wrong{"radius 0", [] { return zorvseHostBrush(kThree, 2, 0, 0); }, ZORVSE_HOST_BAD_ARGUMENT, "brush: the radius 0 is below 1"},
             Wrong{"null mask", [] { return zorvseHostMask(nullptr, 0, 1, 0); }, ZORVSE_HOST_BAD_ARGUMENT, "null"},
             Wrong{"short mask buffer", [] { uint8_t m[8] = {}; return zorvseHostMask(m, sizeof m, 1, 0); }, ZORVSE_HOST_BAD_ARGUMENT, "mask: the output buffer holds 8 bytes, the picture needs 19200"},
             Wrong{"short preview buffer", [] { std::vector<uint32_t> p(19199); return zorvseHostPreview(p.data(), p.size()); }, ZORVSE_HOST_BAD_ARGUMENT, "19199 words"},
             Wrong{"null outline buffer", [] { return -zorvseHostOutlines(nullptr, 4); }, ZORVSE_HOST_BAD_ARGUMENT, "null"},
         }) {
        EXPECT_EQ(w.call(), w.status) << w.what;
        EXPECT_NE(std::strstr(zorvseHostLastError(), w.message), nullptr)
            << w.what << ": " << zorvseHostLastError();
        EXPECT_EQ(mask(), cut) << w.what;
        // The cut is the only entry in the history, so a refused call that was recorded anyway
        // would turn this into 1.
        EXPECT_EQ(zorvseHostCanUndo(), 0) << w.what;
    }
}

TEST_F(HostKitTest, BoxCutFindsTheObjectWithItsOutline) {
    load(320, 240);
    ASSERT_EQ(zorvseHostHasResult(), 0);
    // Corners the other way round and reaching outside are ordered and clipped.
    ASSERT_EQ(zorvseHostBoxCut(pic_.x2, pic_.y2 + 500, pic_.x1, pic_.y1), ZORVSE_HOST_OK)
        << zorvseHostLastError();
    EXPECT_EQ(zorvseHostHasResult(), 1);
    EXPECT_GE(iou(mask()), 0.9);

    // The same picture as RGB samples gives the same cut.
    std::vector<uint8_t> rgb;
    // The words hold alpha, red, green and blue from the top byte down. The shifts keep the last
    // three in RGB order, so 0xFFDCD228 becomes DC, D2, 28.
    for (uint32_t w : pic_.pixels) rgb.insert(rgb.end(), {uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)});
    // Taken before the next load, which drops the result.
    const std::vector<uint8_t> fromWords = mask();
    ASSERT_EQ(zorvseHostLoadBytes(320, 240, rgb.data(), 320 * 3, ZORVSE_HOST_RGB), ZORVSE_HOST_OK);
    EXPECT_EQ(zorvseHostHasResult(), 0);
    ASSERT_EQ(zorvseHostBoxCut(pic_.x2, pic_.y2, pic_.x1, pic_.y1), ZORVSE_HOST_OK);
    EXPECT_EQ(mask(), fromWords);

    // The outline in the library's flat form, its points on the picture.
    const int n = zorvseHostOutlines(nullptr, 0);
    // A null buffer of size 0 asks for the length only. A mask without object gives 1, the contour
    // count alone, so more than 1 means there is a contour.
    ASSERT_GT(n, 1);
    std::vector<int32_t> flat(n);
    ASSERT_EQ(zorvseHostOutlines(flat.data(), n), n);
    // The form is the number of contours, then for each one its point count, its x, y pairs and a
    // closing -1. One contour of 4 points takes 1 + 1 + 8 + 1 = 11 values.
    ASSERT_GE(flat[0], 1);
    size_t at = 1;
    for (int c = 0; c < flat[0]; ++c) {
        const int m = flat[at++];
        for (int k = 0; k < m; ++k, at += 2) {
            EXPECT_TRUE(flat[at] >= 0 && flat[at] < 320 && flat[at + 1] >= 0 && flat[at + 1] < 240);
        }
        EXPECT_EQ(flat[at++], -1);
    }
    // The walk must end exactly at the reported length, with no values left over.
    EXPECT_EQ(at, flat.size());

    // The preview carries the yellow outline.
    std::vector<uint32_t> preview(pic_.pixels.size());
    ASSERT_EQ(zorvseHostPreview(preview.data(), preview.size()), ZORVSE_HOST_OK);
    // flat[1] is the first contour's point count, so flat[2] and flat[3] are the x and y of its
    // first point. The expected word is opaque yellow.
    EXPECT_EQ(preview[static_cast<size_t>(flat[3]) * 320 + flat[2]], 0xFFFFFF00u);
}

// One long session in which each block starts from the history the block before it left, so the
// blocks cannot be reordered or run alone.
TEST_F(HostKitTest, HistoryThroughTouchUpsUndoAndRedo) {
    load(160, 120);
    ASSERT_EQ(boxCut(), ZORVSE_HOST_OK);
    const std::vector<uint8_t> cut = mask();
    const int32_t corner[] = {4, 4, 12, 4};
    ASSERT_EQ(zorvseHostTouchUp(corner, 4, 2, 1), ZORVSE_HOST_OK) << zorvseHostLastError();
    const std::vector<uint8_t> touched = mask();
    // Index 4 * 160 + 8 is pixel (8, 4), halfway along the stroke from (4, 4) to (12, 4).
    EXPECT_EQ(touched[4 * 160 + 8], 1);
    EXPECT_EQ(cut[4 * 160 + 8], 0);
    // Exactly the brush's pixels changed, as the drawing rules paint them.
    std::vector<int32_t> marks(cut.size());
    // The first 2 after the count is the radius, the second the code to paint. Where marks holds
    // that code the touch-up must have set object; elsewhere the cut's value must stand.
    ASSERT_EQ(zorvseHostDrawBrush(160, 120, marks.data(), corner, 4, 2, 2), ZORVSE_HOST_OK);
    for (size_t i = 0; i < cut.size(); ++i)
        ASSERT_EQ(touched[i], marks[i] == 2 ? 1 : cut[i]) << "pixel " << i;

    EXPECT_EQ(zorvseHostCanUndo(), 1);
    ASSERT_EQ(zorvseHostUndo(), ZORVSE_HOST_OK);
    EXPECT_EQ(mask(), cut);
    EXPECT_EQ(zorvseHostCanRedo(), 1);
    ASSERT_EQ(zorvseHostRedo(), ZORVSE_HOST_OK);
    EXPECT_EQ(mask(), touched);

    // Undo past the first result: nothing shown, an empty mask.
    ASSERT_EQ(zorvseHostUndo(), ZORVSE_HOST_OK);
    // The first undo went from the touch-up to the cut; this one steps in front of the cut.
    ASSERT_EQ(zorvseHostUndo(), ZORVSE_HOST_OK);
    EXPECT_EQ(zorvseHostHasResult(), 0);
    EXPECT_EQ(mask(), std::vector<uint8_t>(cut.size(), 0));
    EXPECT_EQ(zorvseHostOutlines(nullptr, 0), 1);

    // A new box starts afresh: nothing left to redo.
    ASSERT_EQ(boxCut(), ZORVSE_HOST_OK);
    EXPECT_EQ(mask(), cut);
    // Before this box both the old cut and the touch-up could be redone. It drops them and becomes
    // the only entry, so undo has nothing to return to either.
    EXPECT_EQ(zorvseHostCanRedo(), 0);
    EXPECT_EQ(zorvseHostCanUndo(), 0);

    // A second box ignores the result shown, gives what a first box gives,
    // and can be undone.
    ASSERT_EQ(zorvseHostTouchUp(corner, 4, 2, 1), ZORVSE_HOST_OK);
    // The history is now cut, touch-up, cut. The first and last masks are equal, so the undo below
    // must give the touch-up to prove that the box was added and did not replace anything.
    ASSERT_EQ(boxCut(), ZORVSE_HOST_OK);
    EXPECT_EQ(mask(), cut);
    ASSERT_EQ(zorvseHostUndo(), ZORVSE_HOST_OK);
    EXPECT_EQ(mask(), touched);
    ASSERT_EQ(zorvseHostRedo(), ZORVSE_HOST_OK);
    EXPECT_EQ(mask(), cut);

    // A removing outline never adds object, a background brush through the
    // object takes it away; reset forgets everything.
    const int32_t right[] = {80, pic_.y1, pic_.x2, pic_.y1, pic_.x2, pic_.y2, 80, pic_.y2};
    // The outline spans from the middle column 80 to the right side of the object's box, and the
    // final 0 asks for removal. Mask values are 0 or 1, so the comparison below fails only where a
    // pixel turned from background to object.
    ASSERT_EQ(zorvseHostOutline(right, 8, 0), ZORVSE_HOST_OK) << zorvseHostLastError();
    const std::vector<uint8_t> removed = mask();
    for (size_t i = 0; i < cut.size(); ++i) ASSERT_LE(removed[i], cut[i]) << "pixel " << i;
    ASSERT_EQ(zorvseHostUndo(), ZORVSE_HOST_OK);
    EXPECT_EQ(mask(), cut);
    const int32_t across[] = {pic_.x1, 60, pic_.x2, 60};
    ASSERT_EQ(zorvseHostBrush(across, 4, 3, 0), ZORVSE_HOST_OK) << zorvseHostLastError();
    // Pixel (80, 60) lies on the stroke, which runs along row 60, and in the middle of the
    // picture.
    EXPECT_EQ(mask()[60 * 160 + 80], 0);
    ASSERT_EQ(zorvseHostReset(), ZORVSE_HOST_OK);
    EXPECT_EQ(zorvseHostHasResult(), 0);
    EXPECT_EQ(zorvseHostCanUndo(), 0);
    std::vector<uint32_t> preview(pic_.pixels.size());
    ASSERT_EQ(zorvseHostPreview(preview.data(), preview.size()), ZORVSE_HOST_OK);
    EXPECT_EQ(preview, pic_.pixels);  // the plain picture, no outline
}

}  // namespace

namespace {

TEST_F(HostKitTest, BoxNeverMarksObjectOutsideItself) {
    for (BoxInsideCase c : boxInsideCases()) {
        // Set directly instead of through load, because mask() sizes its buffer from pic_.
        pic_ = boxInsidePicture(c);
        ASSERT_EQ(zorvseHostLoad(c.w, c.h, pic_.pixels.data()), ZORVSE_HOST_OK);
        // Accepts the two warning statuses as well as OK, since the rule about the box holds for
        // whatever result is shown.
        EXPECT_TRUE(zorvseHostShowsResult(zorvseHostBoxCut(c.x1, c.y1, c.x2, c.y2))) << describe(c);
        EXPECT_EQ(objectOutsideBox(mask(), c, [](uint8_t v) { return v == 1; }), 0) << describe(c);
    }
}

}  // namespace

namespace {

TEST_F(HostKitTest, BoxWarningsShowTheirResultAndKeepItInTheHistory) {
    // Must come before the load: -1 means no picture, while 0 means a picture without object
    // pixels.
    EXPECT_EQ(zorvseHostObjectPixels(), -1);  // no picture
    load(160, 120);
    EXPECT_EQ(zorvseHostObjectPixels(), 0);
    ASSERT_EQ(boxCut(), ZORVSE_HOST_OK);
    const std::vector<uint8_t> cut = mask();
    long long objects = 0;
    // The mask holds 0 and 1, so its sum is the object count.
    for (uint8_t v : cut) objects += v;
    EXPECT_GT(objects, 1000);
    EXPECT_EQ(zorvseHostObjectPixels(), objects);

    struct Warning {
        const char* what;
        int x1, y1, x2, y2;
        int status;
        const char* message;
    };
    for (const Warning& w : {
             // The background only, away from the object.
             Warning{"no object", 0, 0, 15, 15, ZORVSE_HOST_NO_OBJECT, "boxCut: no object found inside the box"},
             Warning{"whole picture", -5, -5, 500, 500, ZORVSE_HOST_WHOLE_PICTURE, "boxCut: the box covers the whole picture"},
         }) {
        // The second box reaches past all four sides, and clipping leaves it covering the full 160
        // x 120.
        const int status = zorvseHostBoxCut(w.x1, w.y1, w.x2, w.y2);
        EXPECT_EQ(status, w.status) << w.what;
        EXPECT_TRUE(zorvseHostShowsResult(status)) << w.what;
        EXPECT_NE(std::strstr(zorvseHostLastError(), w.message), nullptr) << w.what << ": " << zorvseHostLastError();
        EXPECT_EQ(zorvseHostHasResult(), 1) << w.what;
        const std::vector<uint8_t> shown = mask();
        long long n = 0;
        for (uint8_t v : shown) n += v;
        EXPECT_EQ(zorvseHostObjectPixels(), n) << w.what;
        // Only this warning fixes the count; for the whole picture any number is accepted as long
        // as both ways of counting agree.
        if (w.status == ZORVSE_HOST_NO_OBJECT) {
            EXPECT_EQ(n, 0) << w.what;
        }
        // In the history: undo returns to the cut before it.
        ASSERT_EQ(zorvseHostUndo(), ZORVSE_HOST_OK) << w.what;
        // Returning to the cut also gives the next row of the table the same starting point.
        EXPECT_EQ(mask(), cut) << w.what;
        EXPECT_EQ(zorvseHostObjectPixels(), objects) << w.what;
        // The warning text does not outlast the successful calls made since.
        EXPECT_STREQ(zorvseHostLastError(), "") << w.what;
    }

    // Runs one past the last warning to check that a value outside the list does not count as a
    // result.
    for (int status = ZORVSE_HOST_OK; status <= ZORVSE_HOST_WHOLE_PICTURE + 1; ++status)
        EXPECT_EQ(zorvseHostShowsResult(status),
                  status == ZORVSE_HOST_OK || status == ZORVSE_HOST_NO_OBJECT ||
                      status == ZORVSE_HOST_WHOLE_PICTURE)
            << status;
}

}  // namespace
