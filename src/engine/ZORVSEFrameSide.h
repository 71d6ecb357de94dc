// A first box that reaches the picture's frame on one side only. The ring
// surrounds it on the other three, so the background model learns the
// background there already, and the band inside the ringless side adds only
// what lies in that strip. When the object runs out of the picture through
// that side (a dog cut by the bottom edge, a person by the side of the photo)
// the strip is object: the band teaches the background model the object's
// colours and the cut loses what shares them (a dog whose white chest fills
// the band loses its white head). The first cut shows it: what it keeps of the
// object still reaches the frame line along that side. The box is then cut
// again with the band on the three ringed sides only, and that cut is kept: a
// box whose ring holds the background on three sides needs no band where its
// object leaves the picture. What the second cut gives back should leave the
// picture there too: object it adds that no added path joins to the frame
// line lies away from that side, where the models learned without the band
// changed the cut elsewhere (a skateboard and its shadow under a skater whose
// jacket runs out at the top); when there is much of it, the first cut is
// kept.
#pragma once

#include <opencv2/core/core_c.h>

#include "ZORVSEBoxBorder.h"

// The object must hold more than this share of the outermost line of the
// box along its ringless side. Measured on the eight box sets (pets and COCO;
// tight, loose and frame-cut boxes), the second cut always kept: every share
// from 0 to 0.4 lowers or keeps every set's mean and its count of photos far
// behind the peer, within 0.01 (pets bottom crops 2.29 -> 1.99-2.10, COCO
// loose boxes 8.94 -> 8.41); asking for none (cutting every such box again)
// lets tight boxes keep the background along the frame (pets 2.35 -> 2.79),
// 0.5 raises the pets' loose boxes (8.77 -> 8.78) and 0.6 and more leave the
// COCO loose boxes as they were. The middle of the range; at 0.2 the second
// cut is made on 70 of the 356 boxes.
constexpr double kLoneSideShare = 0.2;

// True when the box lacks the ring on exactly one side and the object of
// `labels` (the working region's labels after the cuts) holds more than
// kLoneSideShare of the box's outermost line along it.
bool objectLeavesThroughLoneSide(const IplImage* labels, const BoxLabels& box);

// The second cut is kept unless the object it adds away from the ringless
// side (in added components that do not reach the box's outermost line
// there) exceeds this share of the first cut's object. Measured on the eight
// box sets against the first cut alone: every share from 0.03 to 0.145 lowers
// or keeps every set's mean and count of photos far behind the peer, and
// keeps the first cut of the skater whose second cut adds a skateboard and
// its shadow (a share of 0.149; 0.15 and more keep that cut, COCO 5 % boxes
// 5.65 -> 5.66); 0.025 and less also lose the second cut of a loose box
// around a cat (pets loose 8.46 -> 8.53). Up to 0.07 it also keeps the first
// cut of a cat whose second cut adds a flower of the cushion behind it
// (0.071; pets bottom crops 2.08 -> 2.02). A dog whose second cut gives back
// its white head (0.32) loses that gain at every share in the range. Near the
// middle of the range, below that cat.
constexpr double kFarGainShare = 0.06;

// The object that `second` holds and `first` does not, in 4-connected
// components none of whose pixels lies on the box's outermost line along
// `side`, as a share of the object of `first` (0 when `first` holds none).
double farGainShare(const IplImage* second, const IplImage* first, const BoxLabels& box,
                    int side);
