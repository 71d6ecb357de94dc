// Background evidence for a first box. The colour models of a box cut learn
// the background from the definite-background ring that the working region
// keeps around the box (its 10-pixel margin). Where the box reaches the
// picture's edge, or a trim has taken the margin there, the ring is missing
// on that side and the background model never sees what lies there; the cut
// then keeps whole regions of background inside the box. Users draw a box
// around the object with background at its edges, so the box's own border
// is evidence too: when the ring does not surround the box on every side, the
// pixels of a band along the inside of the box's four edges are added to the
// background model's training samples as well. Their labels stay probable
// foreground, so the object model keeps learning from them too: where the
// object itself fills the band (a saucer's rim at the box's edges) both
// models know its colours and the cut decides by its neighbours, where the
// band is background seen nowhere else (grass at the picture's edge) the
// background model now knows it. A box with a complete ring trains as before.
#pragma once

#include <opencv2/core/core_c.h>

#include <vector>

// The first box's labels in a working-region crop: definite background
// outside it, probable foreground and the outline's unknown ribbon inside.
struct BoxLabels {
    int inside = 0;  // pixels that are not definite background
    // Bounding rectangle of the inside pixels (inclusive); meaningful only
    // when inside > 0.
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    // Lines of the crop beyond each edge of that rectangle: the ring's width
    // on the left, top, right and bottom.
    int ringLeft = 0, ringTop = 0, ringRight = 0, ringBottom = 0;
};

BoxLabels findBoxLabels(const IplImage* labels);

// A side of the ring counts when it has at least this many lines: half the
// working region's margin, so a box that stops a few pixels short of the
// picture's edge has no ring on that side.
constexpr int kMinRingLines = 5;

// True when the box has inside pixels and the ring is narrower than
// kMinRingLines on at least one side.
bool ringIsIncomplete(const BoxLabels& box);

// Width of the band as a share of the box's width (left and right band) and
// height (top and bottom band): an eighth. Measured on the development set
// with boxes 5 % and 25 % larger than the object: wider bands help loose
// boxes more (a tenth, an eighth, three twentieths, a fifth gave 14.1, 12.6,
// 10.2, 8.3 % error) but start to take the object from tight boxes whose
// object reaches the band (tight: 2.9, 2.7, 2.8, 2.8 %, with single photos
// losing up to 1.9 and 4.6 points at the two widest; measured with the band
// relabelled as probable background).
constexpr double kBorderBandShare = 0.125;

// Share of the band's pixels added to the background samples (every pixel
// adds this much, a sample being taken at each whole step). Measured on the
// development set with boxes 5 % and 25 % larger than the object, the band
// added to the background samples in every model update, with the labels
// kept (mean error on the 5 % / 25 % boxes): all of it 2.45 / 12.31, 9/10
// 2.96 / 12.79, 3/4 2.51 / 11.95, 3/5 2.45 / 13.01, 1/2 3.15 / 13.16 (single
// photos tip between two labellings of a background region, hence the
// spread of the tight boxes). The band relabelled as probable background,
// so that the object model loses it, gave 2.60 / 12.49 but takes the object
// wherever it fills the band.
constexpr double kBandSampleShare = 0.75;

// The box's sides as bits, for the band along some of them.
enum BoxSide : int { kSideLeft = 1, kSideTop = 2, kSideRight = 4, kSideBottom = 8, kAllSides = 15 };

// The sides whose ring is narrower than kMinRingLines (0 without inside pixels).
int ringlessSides(const BoxLabels& box);

// The probable-foreground pixels of the band along the inside of the box's
// edges named by `sides` (all four by default; kBorderBandShare of its width
// or height, truncated, at least one line), as indices y * width + x of the
// crop, in raster order. The labels are not changed.
std::vector<int> borderBandPixels(const IplImage* labels, const BoxLabels& box,
                                  int sides = kAllSides);
