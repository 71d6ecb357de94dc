// See-through specks. A box or an adding outline cuts the object with the
// colour models, and parts of it that have the background's colours (a glint
// on a handle, a shine on a spoon, a white muzzle or the eyes of a dog on a
// white floor) can fall to the background side: the cut-out then shows holes
// that the object's outline closes all round. After such a gesture, a
// background component that the object encloses and that is small against the
// object becomes object, unless the gesture marked any of its pixels
// background. Larger enclosed background (the inside of a ring, the space
// between legs or under an arm) stays: those are real holes.
#pragma once

#include <opencv2/core/core_c.h>

#include <cstdint>

// An enclosed background component is a speck when it holds at most this
// share of the object's pixels (in the region looked at). Measured on the
// eight box sets (pets and COCO; tight, loose and frame-cut boxes) against
// 0.5 %: every share from 3 % to 10 % lowers or keeps the mean error of every
// set, and from 6 % to 10 % all eight means are the same to the second digit
// (pets tight boxes 2.35 -> 2.30, frame-cut crops 2.29 -> 2.19 and 3.09 ->
// 3.00, COCO 0.04-0.13 points lower; single photos tip at 2 %, 4 % and 6 %);
// from 15 % on the pets' loose boxes lose. What the larger shares fill is
// mostly object the colour models lost inside it (the white muzzle and eyes
// of a dog on a white floor: 5.94 -> 2.81 on one frame-cut crop); what they
// fill wrongly lies inside background a cut had already taken (the inside of
// a carton taken with the cat in it: 29.86 -> 32.48). The middle of the range
// where the sets agree. The simulated user's sessions gain too (COCO clicks to
// 85 % 4.76 -> 4.62); the bundled coffee photo's cut is the same (its specks
// go, the handle's inside stays).
constexpr double kSpeckShare = 0.08;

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
