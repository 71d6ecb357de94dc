// The reach of a brush inside a wrong region: how far it spreads and what it
// leaves to the cut, on flat synthetic pictures at the working size.
#include "EngineFixture.h"
#include "ZORVSEReachTightening.h"
#include "ZORVSEStrokeReach.h"

namespace {

constexpr int kW = 200, kH = 160;
// The object square of every case, and the background's grey.
constexpr int kObjX = 40, kObjY = 30, kObjSide = 80;
constexpr int kObjectGrey = 160, kBackgroundGrey = 20;

struct Case {
    Image picture = makeImage(kW, kH, 3, kBackgroundGrey);
    Image previous = makeImage(kW, kH, 1, 0);  // the shown result, 255 = object
    Image marks = makeImage(kW, kH, 1, LABEL_UNKNOWN);
    Image labels;

    Case() { paint(kObjX, kObjY, kObjSide, kObjSide, kObjectGrey, true); }
    void paint(int x, int y, int w, int h, int grey, bool shown) {
        fillRect(picture, x, y, w, h, grey);
        fillRect(previous, x, y, w, h, shown ? 255 : 0);
    }
    // A brush of radius r from (x, y) to (x + length, y), and the working
    // labels as the engine lays the previous result over its marks.
    int brush(int x, int y, int32_t strokeType, int r = 2, int length = 0) {
        const uint8_t painted = strokeType == STROKE_BRUSH_FG ? LABEL_FG : LABEL_BG;
        for (int v = -r; v <= r; ++v)
            for (int u = -r; u <= r + length; ++u) {
                const int du = u < 0 ? u : u > length ? u - length : 0;
                if (du * du + v * v <= r * r) *marks.at(x + u, y + v) = painted;
            }
        labels = makeImage(kW, kH, 1, 0);
        for (int v = 0; v < kH; ++v)
            for (int u = 0; u < kW; ++u)
                *labels.at(u, v) = *marks.at(u, v) == painted ? painted
                                   : *previous.at(u, v) != 0  ? uint8_t{LABEL_FG}
                                                              : uint8_t{LABEL_BG};
        return widenStrokeReach(labels.get(), marks.get(), previous.get(), picture.get(),
                                strokeType);
    }
    uint8_t label(int x, int y) const { return *labels.at(x, y); }
};

// Background taken along two sides of the object, an L 10 px wide: a
// background click in its corner reaches the whole L, and the object is
// opened to the cut only along it, not over the L's box (which holds most
// of the object).
TEST(StrokeReach, ARemovingReachLoosensTheObjectOnlyAlongItself) {
    Case c;
    constexpr int kStrip = 10, kRight = kObjX + kObjSide, kBottom = kObjY + kObjSide;
    c.paint(kObjX, kBottom, kObjSide + kStrip, kStrip, 90, true);
    c.paint(kRight, kObjY, kStrip, kObjSide + kStrip, 90, true);
    ASSERT_GT(c.brush(kRight + kStrip / 2, kBottom + kStrip / 2, STROKE_BRUSH_BG), 0);

    // The L, as far as the reach's share of the picture from the click.
    EXPECT_EQ(c.label(kRight + 5, kObjY + 40), LABEL_PR_BG);
    EXPECT_EQ(c.label(kObjX + 40, kBottom + 5), LABEL_PR_BG);
    // The object beside the L is the cut's to decide, its far part stays.
    EXPECT_EQ(c.label(kRight - 4, kObjY + 40), LABEL_PR_FG);
    EXPECT_EQ(c.label(kObjX + 40, kBottom - 4), LABEL_PR_FG);
    for (int y = kObjY; y < kBottom - 12; ++y)
        for (int x = kObjX; x < kRight - 12; ++x)
            ASSERT_EQ(c.label(x, y), LABEL_FG) << x << ", " << y;
}

// A missed part (grey 100) beside a background field a few greys lighter:
// the first reach takes the field too, more than the share of the object an
// adding reach may add, so it is asked again stricter and keeps to the part.
TEST(StrokeReach, AnAddingReachBeyondItsShareKeepsToThePaintsColour) {
    Case c;
    constexpr int kRight = kObjX + kObjSide;
    c.paint(kRight, 50, 20, 40, 100, false);       // the missed part, 800 px
    c.paint(kRight + 20, 50, 40, 50, 107, false);  // the field, 2000 px
    ASSERT_GT(c.brush(kRight + 8, 70, STROKE_BRUSH_FG), 0);

    for (int y = 50; y < 90; ++y)
        for (int x = kRight; x < kRight + 20; ++x)
            if (*c.marks.at(x, y) == LABEL_UNKNOWN) {
                ASSERT_EQ(c.label(x, y), LABEL_PR_FG) << x << ", " << y;
            }
    for (int y = 50; y < 100; ++y)
        for (int x = kRight + 20; x < kRight + 60; ++x)
            ASSERT_NE(c.label(x, y), LABEL_PR_FG) << x << ", " << y;
}

// A strip of the object 2 px wide missed along its right side, with a field
// of nearly its colour beyond: a foreground click on the strip is near the
// boundary, and its reach runs the strip's whole length but no farther from
// the object than the brush is, and leaves the shown object fixed.
TEST(StrokeReach, ANearClickReachesAlongTheEdgeStripOnly) {
    Case c;
    constexpr int kRight = kObjX + kObjSide, kTop = kObjY + 25, kBottom = kObjY + 55;
    c.paint(kRight, kTop, 2, kBottom - kTop, kObjectGrey, false);
    c.paint(kRight + 2, kTop, 30, kBottom - kTop, kObjectGrey - 6, false);
    ASSERT_GT(c.brush(kRight + 1, kObjY + 40, STROKE_BRUSH_FG), 0);

    for (int y = kTop; y < kBottom; ++y) {
        for (int x = kRight; x < kRight + 2; ++x)
            if (*c.marks.at(x, y) == LABEL_UNKNOWN) {
                ASSERT_EQ(c.label(x, y), LABEL_PR_FG) << x << ", " << y;
            }
        for (int x = kRight + 4; x < kRight + 32; ++x)
            if (*c.marks.at(x, y) == LABEL_UNKNOWN) {
                ASSERT_EQ(c.label(x, y), LABEL_BG) << x << ", " << y;
            }
    }
    for (int y = kObjY; y < kObjY + kObjSide; ++y)
        for (int x = kObjX; x < kRight; ++x)
            if (*c.marks.at(x, y) == LABEL_UNKNOWN) {
                ASSERT_EQ(c.label(x, y), LABEL_FG) << x << ", " << y;
            }
}

// Background taken beside the object in two shades a step apart: the
// clicked part A and, beyond it, a part B whose grey lies outside the
// paint's colour tolerance but within its loosened one. B joins the reach
// when taking it at most doubles the reach; when B is larger than that, it
// is the kind of growth a reach breaking through a weak edge shows, and the
// reach keeps to A.
TEST(StrokeReach, AFarReachTakesTheNextShadeOnlyWhenItGrowsLittle) {
    struct Shades {
        int widthA, widthB;
        bool takesB;
    };
    for (const Shades& s : {Shades{30, 20, true}, Shades{10, 30, false}}) {
        SCOPED_TRACE(testing::Message() << "A " << s.widthA << " px, B " << s.widthB << " px");
        Case c;
        constexpr int kRight = kObjX + kObjSide, kTop = 40, kHeight = 40;
        c.paint(kRight, kTop, s.widthA, kHeight, 90, true);
        c.paint(kRight + s.widthA, kTop, s.widthB, kHeight, 102, true);
        ASSERT_GT(c.brush(kRight + s.widthA / 2, kTop + kHeight / 2, STROKE_BRUSH_BG), 0);

        for (int y = kTop; y < kTop + kHeight; ++y) {
            for (int x = kRight; x < kRight + s.widthA; ++x)
                if (*c.marks.at(x, y) == LABEL_UNKNOWN) {
                    ASSERT_EQ(c.label(x, y), LABEL_PR_BG) << x << ", " << y;
                }
            for (int x = kRight + s.widthA; x < kRight + s.widthA + s.widthB; ++x)
                ASSERT_EQ(c.label(x, y) == LABEL_PR_BG, s.takesB) << x << ", " << y;
        }
    }
}

// The object's lower part shades down to the grey of a kept wrong region
// below it (rows of 40 and 52, a rough surface) that the click lands in.
// The flood passes the shading's darkest rows, but the object's lighter
// part joins them more smoothly than the paint does across the rough rows:
// they stay the object's, while the rough region near the paint goes.
TEST(StrokeReach, ARemovingReachLeavesTheObjectsOwnShadingAlone) {
    Case c;
    constexpr int kBottom = kObjY + kObjSide, kShading = 29;
    for (int r = 0; r < kShading; ++r)
        c.paint(kObjX, kBottom - kShading + r, kObjSide, 1, kObjectGrey - 4 * r, true);
    for (int y = kBottom; y < kBottom + 26; ++y)
        c.paint(kObjX + 20, y, 40, 1, y % 2 ? 52 : 40, true);
    ASSERT_GT(c.brush(kObjX + 40, kBottom + 16, STROKE_BRUSH_BG), 0);

    for (int y = kBottom + 12; y < kBottom + 26; ++y)
        for (int x = kObjX + 20; x < kObjX + 60; ++x)
            if (*c.marks.at(x, y) == LABEL_UNKNOWN) {
                ASSERT_EQ(c.label(x, y), LABEL_PR_BG) << x << ", " << y;
            }
    for (int y = kBottom - 5; y < kBottom; ++y)
        for (int x = kObjX; x < kObjX + kObjSide; ++x)
            ASSERT_NE(c.label(x, y), LABEL_PR_BG) << x << ", " << y;
}

// The object shades down into a rough wrong region below it (rows of 40 and
// 48) that the click lands in, and a lighter band of grey 59 lies beyond it.
// The first flood takes the rough region, the band and the shading's darkest
// rows (which the contest gives back), more than a removing reach's share of
// the object, so it is asked again stricter. With a wide band, the tighter
// flood drops the band and shrinks as much as its tolerance did: the rough
// region goes. With a narrow band the tighter flood is nearly as large, but
// the contest had given back far more than the paint covers: it had already
// cut the object's part away, so the tighter flood is taken too and the rough
// region goes. The object's rows stay in both.
TEST(StrokeReach, ATighterReachAfterALargeTrimIsTaken) {
    struct Band {
        int rows;
        bool roughGoes;
    };
    for (const Band& b : {Band{18, true}, Band{6, true}}) {
        SCOPED_TRACE(testing::Message() << "band of " << b.rows << " rows");
        Case c;
        constexpr int kBottom = kObjY + kObjSide, kShading = 29, kRough = 30, kWide = 60;
        constexpr int kLeft = kObjX + 10;
        for (int r = 0; r < kShading; ++r)
            c.paint(kObjX, kBottom - kShading + r, kObjSide, 1, kObjectGrey - 4 * r, true);
        for (int y = kBottom; y < kBottom + kRough; ++y)
            c.paint(kLeft, y, kWide, 1, y % 2 ? 48 : 40, true);
        c.paint(kLeft, kBottom + kRough, kWide, 1, 54, true);
        c.paint(kLeft, kBottom + kRough + 1, kWide, b.rows, 59, true);
        ASSERT_GT(c.brush(kObjX + 40, kBottom + 22, STROKE_BRUSH_BG), 0);

        int rough = 0, gone = 0;
        for (int y = kBottom; y < kBottom + kRough; ++y)
            for (int x = kLeft; x < kLeft + kWide; ++x)
                if (*c.marks.at(x, y) == LABEL_UNKNOWN) {
                    ++rough;
                    gone += c.label(x, y) == LABEL_PR_BG;
                }
        if (b.roughGoes)
            EXPECT_EQ(gone, rough);
        else
            EXPECT_LT(gone, rough / 4);
        for (int y = kBottom - 5; y < kBottom; ++y)
            for (int x = kObjX; x < kObjX + kObjSide; ++x)
                ASSERT_NE(c.label(x, y), LABEL_PR_BG) << x << ", " << y;
    }
}

// The rule's arithmetic on the floods the development photos showed: a
// counter's flood into a white basin (1702 -> 1353 pixels at 0.7, the
// contest trimming 24 of a 40-pixel paint) and a dark ground's into a
// shadowed underside (2498 -> 2325 -> 2178, 21 of 35) keep their leak; a
// flood that shrinks as its tolerance does, or one whose trim was larger
// than the paint (95 of 52, a plain pavement), is taken.
TEST(StrokeReach, ATighterReachThatBarelyShrinksAfterARimTrimIsNotTaken) {
    struct Flood {
        size_t found, kept;
        int paint;
        size_t tighter;
        double strictness, tighterStrictness;
        bool leak;
    };
    for (const Flood& f : {Flood{1702, 1678, 40, 1353, 1.0, 0.7, true},
                           Flood{2498, 2477, 35, 2325, 1.0, 0.7, true},
                           Flood{2325, 2304, 35, 2178, 0.7, 0.5, true},
                           Flood{1702, 1678, 40, 1100, 1.0, 0.7, false},
                           Flood{1702, 1607, 52, 1600, 1.0, 0.7, false},
                           Flood{1702, 1702, 40, 1600, 1.0, 0.7, false}}) {
        SCOPED_TRACE(testing::Message() << f.found << " -> " << f.kept << " of a paint of "
                                        << f.paint << ", then " << f.tighter);
        const RefusedFlood looser{f.found, f.strictness,
                                  trimmedAtTheRim(f.found, f.kept, f.paint)};
        EXPECT_EQ(tighterReachKeepsLeak(looser, f.tighter, f.tighterStrictness), f.leak);
    }
}

}  // namespace
