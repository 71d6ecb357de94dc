// A brush that lands inside a region the shown result got wrong fixes that
// region, not only a band around its marks. From the painted pixels the
// result disagrees with, the reach spreads over the connected pixels of the
// same wrong label whose colours go with the painted ones (a plain region's
// spread, within a distance of the stroke); they become probable pixels of
// the brush's side, so that the colour models learn them and the cut, which
// now runs over all of them, decides where the region really ends. The
// stroke clean-up afterwards keeps only the changes connected to the stroke.
// A removing reach keeps only the pixels the paint joins more smoothly than
// the object's other colours do (ZORVSEReachContest.h).
//
// A brush that comes near the result's boundary landed in a strip along the
// edge: its reach runs along the strip only, over the wrong pixels no farther
// from the boundary than the brush is, and loosens nothing beside it, so the
// correction stays on that edge.
#pragma once

#include <opencv2/core/core_c.h>

#include <cstdint>

// `labels`: the working labels of a brush after the previous result was
// applied (codes of ZORVSELabels.h), changed in place. `marks`: the brush's
// marker at the working size before that (its painted pixels hold the
// brush's definite code). `previous`: the shown result sampled to the
// working size (non-zero = object). `picture`: the working picture (8-bit,
// 3 channels). All the same size. Returns the number of pixels the reach
// added (0 when nothing was reached or for another stroke type).
int widenStrokeReach(IplImage* labels, const IplImage* marks, const IplImage* previous,
                     const IplImage* picture, int32_t strokeType);

// The gesture's full-size marker learns the reach: its pixels left at 0 that
// the reach made probable at the working size (`labels` after
// widenStrokeReach, `marks` the working marks before it) take the probable
// code, so that the steps that keep unmarked pixels as they were let the cut
// decide them.
void markReach(IplImage* fullMarks, const IplImage* labels, const IplImage* marks);
