// What a smoother trial gave away. The three trial cuts of a first box start
// from the same labels and the same colour models and differ only in their
// smoothness weight; the choice among them often keeps a lower weight. Where
// the object's colours recur in the background beside it (dry grass between
// a cat's legs, a cat-coloured fence behind it), the lower weight's object
// also holds patches of that background, which a smoother trial left out. The
// two refining cuts then learn their models from the chosen labels, so the
// object model learns those patches' colours and the patches stay. Those
// pixels are doubtful: for the refining cuts' model updates, the pixels the
// chosen trial holds as probable object and a smoother trial holds as
// background are learned as background. The labels the cuts start from do
// not change, so where the colours and the outline hold the patch to the
// object it stays; where they do not, it goes.
//
// Only boxes with a complete ring of background around them: where the box
// reaches the picture's frame, the smoother trial often lost the object where
// the frame cuts it (its band of background evidence holds the object), and
// learning that as background would take the object away.
#pragma once

#include <opencv2/core/core_c.h>

#include <cstdint>

// A smoother trial counts when its object holds at least this share of the
// chosen trial's object pixels: a trial that kept a sliver (or nothing) gives
// everything away. Measured on the eight box sets: every share from 0.1 to
// 0.4 gives the same error on every photo, 0.5 and above lose the gains on
// the loose boxes (a smoother trial of less than half the chosen object still
// shows what was background). The middle of that range.
constexpr double kCredibleTrialShare = 0.25;

// `labels` (label codes, the working region's size) with every probable-
// foreground pixel that a credible trial smoother than `chosen` (one of
// trials[0 .. chosen - 1], the same size) holds as background made probable
// background: a new image the caller releases, or null when no pixel changes
// (`chosen` is the smoothest trial or out of 0..2, no smoother trial is
// credible, or the smoother trials give nothing away). Definite labels stay.
IplImage* givenAwayAsBackground(const IplImage* labels, IplImage* const trials[3], int chosen);
