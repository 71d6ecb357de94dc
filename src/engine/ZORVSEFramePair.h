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
// alone. One that does not (and whose object reaches both frame lines) is
// cut again three ways: without the band on both ringless sides, and
// without it on each of them alone. Each candidate makes its three trial
// cuts and its choice among them; only the one whose chosen trial's outline
// scores best is finished with the last two cuts (on the accuracy sets that
// choice is as good as one among the finished candidates, and the others'
// last two cuts are spared). The finished candidate is kept when
// its outline beats the first cut's clearly; else the first cut's labels,
// models and estimates come back.
#pragma once

#include <opencv2/core/core_c.h>

#include "ZORVSEBoxBorder.h"

// The object must hold more than this share of the outermost line of the box
// along each of its two ringless sides: an object that stays off one of them
// does not run out of the picture there. Measured on the eight box sets (pets
// and COCO; tight, loose and frame-cut boxes) with the two figures below:
// every share from 0.05 to 0.15 lowers or keeps every set's mean and its count
// of photos far behind the peer. 0.2 leaves a bus cut by the side and the
// bottom as it was (its first cut holds 0.16 of the right line; 15.6 % with
// it, 9.1 % with the candidate kept) and the COCO side crops go up; less than
// 0.05 lets in a bird's tight box, whose first cut holds 0.045 of its right
// line, and its candidate loses the tail and wings (6.1 -> 15.3 %). The
// middle of that range.
constexpr double kFramePairShare = 0.1;

// The candidates are cut only when the first cut's outline score (the frame
// lines left out) is below this. The candidates kept start from first cuts
// scoring 0.61 to 0.85; with the gain below every bound from 0.83 up keeps
// every set's figures, and less gives up that bus (its first cut scores
// 0.827). Each step up asks for the candidates on more boxes for no more
// gain (32 of the 133 two-sided boxes at 0.88, 77 without a bound): a margin
// of 0.03 above the highest first score whose candidate is kept.
constexpr float kFramePairSuspectOutline = 0.88f;

// The finished candidate wins when its outline's score beats the first cut's
// by more than this. Every gain from 0 to 0.075 keeps the eight sets' figures
// with the bounds above; below 0 a loose box's candidate on an airplane wins
// (17.5 -> 27.5 %) and raises the COCO loose boxes; from 0.08 on a cat cut
// by the side and the bottom keeps its first cut (11.9 %, its candidate has
// 0.0 %; the pets' side crops 2.85 %). The middle of that range (from 0.05 on
// a bulldog keeps its first cut too, 3.0 % where its candidate has 0.5 %).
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

// True when a candidate whose chosen trial's outline scores `score` leads
// the candidates so far, the best of which scores `bestScore` (NaN while none
// leads): it scores higher (the earlier one stays on a tie). An undefined
// score never leads.
bool framePairTrialLeads(float bestScore, float score);

// True when the finished candidate, whose outline scores `score`, is kept:
// it beats the first cut's (`firstScore`) by more than kFramePairGain. An
// undefined score never wins.
bool framePairCutWins(float firstScore, float score);
