// A brush always takes what it paints. The pixels a brush paints are the
// user's plainest statement: whatever the colour models and the clean-ups
// say, they end with the brush's label, and a cut that gives the brush's
// whole working region its label is a valid answer.
#pragma once

#include <opencv2/core/core_c.h>

#include <cstdint>

// Whether `strokeType` is one of the two brushes.
bool isBrushStroke(int32_t strokeType);

// Full-size mask (0/255) and the gesture's full-size marker: every pixel the
// brush painted (its definite code in the marker) takes the brush's value.
// Nothing happens for other strokes or when the sizes differ.
void keepPaintedPixels(IplImage* mask, const IplImage* marks, int32_t strokeType);

// The choice among trial cuts normally distrusts a result with almost no
// object, and falls back to another weight. After a brush, an empty result
// (a background brush that clears its region) is what the user asked for.
bool emptyCutIsValid(int32_t strokeType);
