// A first box that reaches the picture's frame on three sides. Its only
// background outside the box is the ring along the fourth side, so the
// colour models learn the background mostly from the band inside the box's
// edges (ZORVSEBoxBorder.h). That is right for a loose box drawn to the frame
// around an object in the middle, and wrong where the frame cuts the object:
// a bed, a car or a bowl that runs out of the picture fills the band on the
// sides where it runs out, the background model learns its colours and the
// cut throws away whole parts of it. The cut itself tells the two apart only
// in part: where the object it kept reaches the frame line across more than
// half of a side without a ring, the band there may be object. The box is
// then cut a second time with the band on the ringed side only, and each cut
// is judged by how well its own colour models tell its object from the rest
// of the box (the mean log-likelihood ratio over the object less that over
// the rest): splitting one surface into object and background leaves the two
// models alike, keeping the whole object makes them distinct. The second cut
// is kept only when it separates its labels clearly better.
#pragma once

#include <opencv2/core/core_c.h>

#include "ZORVSEBoxBorder.h"

// The object must hold more than this share of the outermost line of the box
// on some side without a ring. Measured on the eight box sets (pets and COCO;
// tight, loose and frame-cut boxes) with the gain below: the shares 0, 0.1,
// 0.3 and 0.5 choose the same cuts from a gain of 2.2 on; 0.5 also keeps the
// gains down to 1.8 from losing a set, and asks for the second cut least
// often (19 of the 37 three-sided boxes).
constexpr double kFrameLineShare = 0.5;

// The second cut wins when its separation exceeds the first one's times this.
// Measured on the eight sets: every gain from 1.8 to 2.4 lowers or keeps
// every set's mean and its count of photos far behind the peer (1.7 and less
// let the second cut keep background beside a pizza cut by the frame, 2.5
// and more leave a car cut by the frame without its bodywork); the middle of
// that range.
constexpr double kFrameSeparationGain = 2.2;

// Share of the box's outermost line along `side` (a column for the left and
// right sides, a row for the top and bottom) that the object of `labels` holds.
double frameLineShare(const IplImage* labels, const BoxLabels& box, int side);

// True when the box lacks the ring on exactly three sides and the object of
// `labels` (the working region's labels after the cuts) holds more than
// kFrameLineShare of the box's outermost line on one of them.
bool objectLeavesThroughFrame(const IplImage* labels, const BoxLabels& box);

// The sides that keep the band in the second cut: those with a ring.
int frameBoxBandSides(const BoxLabels& box);

// True when the second cut (band on the ringed side only) is kept.
bool frameCutWins(double bandSeparation, double frameSeparation);
