// A first box that reaches the picture's frame on two sides (a photo's
// corner, or two opposite edges). The band inside both ringless sides is
// taken as background; where the object runs out of the picture through one
// or both of them (a cat lying into the corner, a person cut by the side and
// the bottom), that strip is object, the background model spends itself on
// the object's colours, and the cut goes wrong around it: it loses parts of
// the object that share those colours, or keeps a surface beside the object
// that the background model no longer covers (a window sill under the cat).
//
// Which of the cuts is right, the picture tells by its edges: the outline of
// the right cut runs on the picture's edges, that of a wrong one runs across
// flat surfaces (the sill, the inside of the object), where they are weak.
// The outline along the frame itself is left out of that score: it has no
// edge in the picture, and the cut that keeps more of the object holds more
// of it. A first cut whose outline already follows the edges well is left
// alone; one that does not (and whose object reaches both frame lines) is cut
// again three times, without the band on both ringless sides and without it
// on each of them alone. The candidate whose outline scores best is kept when
// it beats the first cut's clearly; else the first cut's labels, models and
// estimates come back.
#pragma once

#include <opencv2/core/core_c.h>

#include "ZORVSEBoxBorder.h"

// The object must hold more than this share of the outermost line of the box
// along each of its two ringless sides: an object that stays off one of them
// does not run out of the picture there. Measured on the eight box sets (pets
// and COCO; tight, loose and frame-cut boxes) with the two figures below:
// every share from 0.05 to 0.15 lowers or keeps every set's mean and its count
// of photos far behind the peer. 0.2 leaves a bus cut by the side and the
// bottom as it was (its first cut holds 0.16 of the bottom line; 15.6 % with
// the first cut, 12.0 % with the candidate kept) and the COCO side crops go
// up; no share at all makes the candidates of boxes whose first cut holds
// nothing of a line, and a bird's tight box loses its tail and wings (6.1 ->
// 15.3 %). The middle of that range.
constexpr double kFramePairShare = 0.1;

// The candidates are cut only when the first cut's outline score (the frame
// lines left out) is below this. The candidates kept start from first cuts
// scoring 0.61 to 0.85; with the gain below every bound from 0.84 up keeps
// every set's figures, and 0.83 and less give up that bus (the first cut
// scores 0.83). Each step up asks for the candidates on more boxes for no
// more gain (32 of the 133 two-sided boxes at 0.88, 77 without a bound); from
// 0.84 to 0.92 every gain from 0.02 to 0.07 holds too. The middle of that.
constexpr float kFramePairSuspectOutline = 0.88f;

// A candidate wins when its outline's score beats the first cut's by more
// than this (and it scores best among the candidates). Every gain from 0.02
// to 0.07 keeps the eight sets' figures with the bounds above. Less lets a
// loose box's candidate on an airplane win by a hair (17.5 -> 23.3 %) and
// raises the COCO loose boxes; from 0.08 on a cat cut by the side and the
// bottom keeps its first cut (11.9 %, where its best candidate has 0.0 %; the
// pets' side crops 2.55 -> 2.84 % at 0.1). The middle of that range.
constexpr float kFramePairGain = 0.04f;

// The number of candidate cuts, and the sides whose band candidate `k`
// (0 <= k < kFramePairCandidates) keeps: every side but both ringless sides
// (k = 0), but the first of them in the order left, top, right, bottom
// (k = 1), but the second (k = 2). `pair` is the two ringless sides.
constexpr int kFramePairCandidates = 3;
int framePairBandSides(int pair, int k);

// The two ringless sides when the box lacks the ring on exactly two sides and
// the object of `labels` (the working region's labels after the cuts) holds
// more than kFramePairShare of the box's outermost line along both; else 0.
int framePairSides(const IplImage* labels, const BoxLabels& box);

// True when the first cut, whose outline scores `firstScore`, is cut again:
// its score is below kFramePairSuspectOutline (an undefined score is not).
bool framePairSuspect(float firstScore);

// True when a candidate whose outline scores `score` wins over the first cut
// (`firstScore`) and over the best candidate so far (`keptScore`, NaN while
// none has won): it beats the first by more than kFramePairGain and the best
// so far at all. An undefined score never wins.
bool framePairCutWins(float firstScore, float keptScore, float score);
