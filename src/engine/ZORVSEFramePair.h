// A first box that reaches the picture's frame on two sides (a photo's
// corner, or two opposite edges). The band inside both ringless sides is
// taken as background; where the object runs out of the picture through one
// of them (a cat lying into the corner, a person cut by the side and the
// bottom), that strip is object, the background model spends itself on the
// object's colours, and the cut goes wrong around it: it loses parts of the
// object that share those colours, or keeps a surface beside the object that
// the background model no longer covers (a window sill under the cat). The
// first cut shows the candidates: its object holds much of the frame line on
// both sides. The side it holds more of is where the object most likely
// leaves the picture, so the box is cut again with the band dropped there
// only. Which of the two cuts is right, the picture tells by its edges: the
// outline of the right cut runs on the picture's edges, that of the wrong one
// runs across flat surfaces (the sill, the inside of the object), where they
// are weak. The outline along the frame itself is left out of that score: it
// has no edge in the picture, and the cut that keeps more of the object holds
// more of it. The second cut is kept only when its outline scores clearly
// better; else the first cut's labels, models and estimates come back.
#pragma once

#include <opencv2/core/core_c.h>

#include "ZORVSEBoxBorder.h"

// The object must hold more than this share of the outermost line of the box
// along each of its two ringless sides. Measured on the eight box sets (pets
// and COCO; tight, loose and frame-cut boxes) with the gain below: every
// share from 0.1 to 0.5 lowers or keeps every set's mean and its count of
// photos far behind the peer (0.1 also gives back a bus cut by the side and
// the bottom, 15.6 -> 9.1 %, but asks for the second cut on 77 of the 133
// two-sided boxes); 0.6 and more leave a person cut by the frame, 11.9 %, as
// it was. The largest share of that range: it asks for the second cut least
// often (35 boxes).
constexpr double kFramePairShare = 0.5;

// The second cut wins when its outline's score (ZORVSEHybrid::boundaryScore,
// the frame lines left out) beats the first one's by more than this. Every
// gain from 0.02 to 0.28 lowers or keeps every set's mean and count with the
// share above (the two cuts it keeps gain 0.29 each: a cat lying into the
// corner, a person cut by the side and the bottom); no gain at all lets a
// car's second cut win by a hair and raises the COCO bottom crops (5.09 ->
// 5.11). Near the middle (geometric) of the range.
constexpr float kFramePairGain = 0.1f;

// The ringless side whose band the second cut drops, or 0 when there is none:
// the box lacks the ring on exactly two sides and the object of `labels` (the
// working region's labels after the cuts) holds more than kFramePairShare of
// the box's outermost line along both; the side whose line it holds more of
// (the first in the order left, top, right, bottom on a tie).
int framePairSide(const IplImage* labels, const BoxLabels& box);

// True when the second cut is kept: its outline score exceeds the first one's
// by more than kFramePairGain (an undefined score never wins).
bool framePairCutWins(float firstScore, float secondScore);
