// The smoothest trial for a first box. The three trial cuts of a box differ
// only in their smoothness weight (50, then lower ones), and the choice among
// them (optimalLamda) looks at the areas and extents of their objects, not at
// the picture: on a loose box it often keeps a low-weight trial whose object
// still holds ragged patches of the background between the object and the
// box's edges. Those patches end on no edge of the picture, while the object
// does. So, for the first box, the trial of the highest weight replaces the
// chosen one when its object's outline follows the picture's edges clearly
// better (boundaryScore), it is not a mere remnant of the chosen object, and
// it takes patches away rather than adding any: its object is no larger.
#pragma once

#include <opencv2/core/core_c.h>

// Trial 0, the one of the highest smoothness weight, wins when its boundary
// score beats the chosen trial's by more than this. Measured on the eight box
// sets (pets and COCO; tight, loose and frame-cut boxes): any gain from 0.02
// to 0.045 lowers or keeps the mean error of every set (single photos sit
// near every threshold, so the sets move by up to 0.7 points within that
// range); 0.05 and more raise the pets' tight boxes, 0.01 and less the
// frame-cut crops. The middle of that range.
constexpr float kSmoothTrialGain = 0.03f;

// ... and when its kept object has at least this share of the chosen trial's
// area: a trial that kept only a sliver scores well on that sliver alone.
// Every share from 0.1 to 0.35 lowers or keeps every set's mean; from 0.4 on
// the loose boxes, where the chosen trial holds two or three times the
// object, lose. Below 0.3 small objects suffer: the simulated user's COCO
// sessions start from a worse box on them (0.15 gave more clicks to 90 %).
constexpr double kSmoothTrialAreaShare = 0.3;

// True when the smoothest trial (score and kept area) is to replace the
// chosen one; a NaN score (no outline) never wins or loses.
// The smoothest trial never wins with a larger object than the chosen one's:
// a smooth outline around more than the chosen object has run on along an
// edge of the background (the sky between a bird's wings, up to the box),
// and the strokes after the box then start from a wrong region larger than
// a brush's reach may take. Measured on the eight box sets and with the
// simulated user: any bound from 0.9 to 1.2 times the chosen area gives the
// same figures within 0.15 points a set; against no bound, the pets' loose
// boxes gain 0.85 points, four sets lose up to 0.25, and the COCO sessions
// need 0.48 fewer clicks to 90 % (7.24 -> 6.76).
constexpr double kSmoothTrialMostArea = 1.0;

bool smoothTrialWins(float smoothScore, int smoothArea, float chosenScore, int chosenArea);

// The index of the trial to keep: `chosen` (0..2), or 0 when
// smoothTrialWins for trials[0] against trials[chosen]. `crop` is the
// working region's picture (8-bit, 3 channels), `trials` the trials' labels
// (its size) and `areas` their kept object areas as optimalLamda measured them.
int preferSmoothTrial(const IplImage* crop, IplImage* const trials[3], const int areas[3],
                      int chosen);
