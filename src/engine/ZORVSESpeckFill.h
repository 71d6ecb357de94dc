// See-through specks. A box or an adding outline cuts the object with the
// colour models, and small highlights on it (a glint on a handle, a shine on
// a spoon) can fall to the background side: the cut-out then shows tiny
// holes. After such a gesture, a background component that the object
// encloses and that is small against the object becomes object, unless the
// gesture marked any of its pixels background. Larger enclosed background (the
// inside of a ring, the space between legs or under an arm) stays: those are
// real holes.
#pragma once

#include <opencv2/core/core_c.h>

#include <cstdint>

// An enclosed background component is a speck when it holds at most this
// share of the object's pixels (in the region looked at). Measured on the
// accuracy sets (the eight box sets) against no filling: a share of 0.1 %,
// 0.2 %, 0.5 % and 2 % lowers the mean error of every set by up to 0.02,
// 0.02, 0.05 and 0.20 points, but the largest loss on a single photo grows
// with it (0.17, 0.17, 0.28 and 0.81 points: enclosed background that was
// real). At 0.5 % no set's mean rises; the bundled coffee photo's nine specks
// (5 to 123 pixels, at most 0.12 % of the cup) all go.
constexpr double kSpeckShare = 0.005;

// The rectangle of the mask looked at: columns [x0, x1), rows [y0, y1).
struct SpeckRegion {
    int x0, y0, x1, y1;
};

// On an 8-bit 0/255 mask: every 4-connected component of 0 inside `region`
// that touches neither the region's edge nor a pixel `marks` holds as
// background (definite or probable; `marks` may be null, else it has the
// mask's size) and holds at most kSpeckShare of the region's 255-pixels
// becomes 255. Returns the number of components filled.
int64_t fillEnclosedSpecks(IplImage* mask, const IplImage* marks, SpeckRegion region,
                           double share = kSpeckShare);
