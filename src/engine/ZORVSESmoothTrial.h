// The cleanest trial for a first box. The three trial cuts of a box differ
// only in their smoothness weight (50, then lower ones), and the choice among
// them (optimalLamda) looks at the areas and extents of their objects, not at
// the picture: on a loose box it often keeps a low-weight trial whose object
// still holds ragged patches of the background between the object and the
// box's edges. Those patches end on no edge of the picture, while the object
// does. So, for the first box, another trial replaces the chosen one when its
// object's outline follows the picture's edges clearly better
// (boundaryScore), it is not a mere remnant of the chosen object, and it takes
// patches away rather than adding any: its object is no larger. The trial of
// the highest weight is asked first, then the others in the order of their
// weights. A smaller outline gain is enough when the colour models back it:
// the replacing trial's object is, pixel for pixel, clearly more the object's
// colours than the chosen one's (what it took away was the background's).
#pragma once

#include <opencv2/core/core_c.h>

#include <functional>

// A trial wins when its boundary score beats the chosen trial's by more than
// this. Measured on the eight box sets (pets and COCO; tight, loose and
// frame-cut boxes) for the smoothest trial: any gain from 0.02 to 0.045 lowers
// or keeps the mean error of every set (single photos sit near every
// threshold, so the sets move by up to 0.7 points within that range); 0.05
// and more raise the pets' tight boxes, 0.01 and less the frame-cut crops. The
// middle of that range. For the two lower weights against each other any gain
// from 0.02 to 0.2 lowers or keeps every set's mean (0 raises the frame-cut
// crops); they take the same gain.
constexpr float kSmoothTrialGain = 0.03f;

// ... and when its kept object has at least this share of the chosen trial's
// area: a trial that kept only a sliver scores well on that sliver alone.
// Every share from 0.1 to 0.35 lowers or keeps every set's mean; from 0.4 on
// the loose boxes, where the chosen trial holds two or three times the
// object, lose. Below 0.3 small objects suffer: the simulated user's COCO
// sessions start from a worse box on them (0.15 gave more clicks to 90 %).
constexpr double kSmoothTrialAreaShare = 0.3;

// A trial never wins with a larger object than the chosen one's:
// a smooth outline around more than the chosen object has run on along an
// edge of the background (the sky between a bird's wings, up to the box),
// and the strokes after the box then start from a wrong region larger than
// a brush's reach may take. Measured on the eight box sets and with the
// simulated user: any bound from 0.9 to 1.2 times the chosen area gives the
// same figures within 0.15 points a set; against no bound, the pets' loose
// boxes gain 0.85 points, four sets lose up to 0.25, and the COCO sessions
// need 0.48 fewer clicks to 90 % (7.24 -> 6.76).
constexpr double kSmoothTrialMostArea = 1.0;

// The colour-backed win: an outline gain above kColourBackedGain (but not
// above kSmoothTrialGain) wins when the trial keeps at least
// kColourBackedAreaShare of the chosen area and the mean colour evidence of
// its object's pixels (log-likelihood of the object model less that of the
// background model, each pixel's clamped to +-kEvidenceClamp) exceeds the
// chosen object's by more than kColourBackedEvidence. Measured on the eight
// sets: every gain from 0.01 to 0.02 with a share of 0.5 or 0.6 and an
// evidence margin from 0.2 to 1.0 lowers or keeps every set's mean (a gain of
// 0.005 only with a margin from 0.5; a share of 0.4 or no gain at all raise
// the COCO frame-cut crops: a trial that holds less than half of a cut-off
// object is left with its most colourful part). The margin is the middle of
// its range.
constexpr float kColourBackedGain = 0.01f;
constexpr double kColourBackedAreaShare = 0.5;
constexpr double kColourBackedEvidence = 0.5;
constexpr double kEvidenceClamp = 20.0;

enum class TrialVerdict {
    kLoses,       // keeps the chosen trial
    kWins,        // replaces it on its outline alone
    kAsksColour,  // replaces it when the colour models back it
};

// The verdict on a trial (its score and kept area) against the chosen one's;
// a NaN score (no outline) never wins.
TrialVerdict judgeTrial(float score, int area, float chosenScore, int chosenArea);

// True when a trial whose verdict was kAsksColour wins: the mean evidences of
// its object and of the chosen one's.
bool colourBacksTrial(double evidence, double chosenEvidence);

// The index of the trial to keep: `chosen` (0..2) or the first of the others
// (by weight) that wins against it. `crop` is the working region's picture
// (8-bit, 3 channels), `trials` the trials' labels (its size), `areas` their
// kept object areas as optimalLamda measured them, and `meanEvidence` gives
// the mean colour evidence of a labels image's object (asked only when a
// verdict needs it). A negative `chosen` is returned as it is.
int preferCleanerTrial(const IplImage* crop, IplImage* const trials[3], const int areas[3],
                       int chosen, const std::function<double(const IplImage*)>& meanEvidence);
