// An outline's inside is taken in (adding) or away (removing), and only near
// the line does the picture decide. Within the band the host draws on both
// sides of the line (probable codes), a pixel leans towards the side of the
// line it lies on: where the picture shows no edge and the colours do not
// tell the two sides apart, the border stays at the line instead of taking
// the shortest way round the definite labels. An edge the colours back
// still moves it, so a loose outline snaps to the edge the user meant.
//
// The colour models of such a cut learn from the definite labels only (deep
// inside the outline, and the shown result beyond the band): the band is
// what is in question, and taught to both sides it would make them alike.
#pragma once

#include <opencv2/core/core_c.h>

#include <cstdint>

// How far an outline's band reaches either side of its line, in the marks'
// pixels: the largest distance from a probable code to any other (0 without
// a probable code). The line runs down the middle of the band. Every
// `step`-th pixel of every `step`-th row is looked at.
float bandHalfWidth(const IplImage* marks, int step);

// The lean per pixel, in the terminal links' units (natural log of a
// likelihood ratio), for a band reaching `halfWidth` pixels either side of
// the line: nonzero only for an outline that refines a shown result. It
// shrinks as the band widens (see the .cpp).
float outlineLean(int32_t strokeType, bool refining, float halfWidth);

// Adds the lean to the terminal links of a pixel whose label before the
// first cut (or whose code in the gesture's marks) was `initialLabel`:
// probable background pays more to become object, probable foreground to
// become background; a definite code is held to its side.
void leanTowardsLine(float lean, uint8_t initialLabel, float& source, float& sink);

// A copy of `labels` with the probable codes cleared (0 is learnt by neither
// model); null without memory or when a side keeps fewer than 20 pixels.
IplImage* definiteLabels(const IplImage* labels);
