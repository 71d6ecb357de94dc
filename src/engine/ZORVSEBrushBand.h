// The band of probable labels that a brush stroke grows around its marks.
//
// The band is a grey dilation of the full-size marker by a square: every
// pixel takes the largest code within `radius` pixels of it along x and y,
// the square clipped at the picture's edges. That is exactly what `radius`
// dilations by a 3 x 3 square give (rectangular dilations compose), computed
// here as two separable running maxima over the only part of the marker that
// can change: the box of its marked (non-zero) pixels grown by `radius`.
// Unmarked pixels are LABEL_UNKNOWN, the smallest code, so nothing outside
// that box moves. The vertical maxima take three vector passes over strips of
// columns, the horizontal ones about log2(2 radius + 1) over each row.
#pragma once

#include <opencv2/core/core_c.h>

// Grows `marker` (8-bit, one channel) in place by the dilation above; a pixel
// that was LABEL_UNKNOWN and takes `brushed` becomes `band`, every other one
// keeps the dilated code. False when a cancellation of the request stopped
// the growth, the marker then partly grown; true otherwise (radius <= 0
// leaves the marker as it is). Results do not depend on the thread count.
bool growBrushBand(IplImage* marker, int radius, unsigned char brushed, unsigned char band);
