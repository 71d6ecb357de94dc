// Brush clicks in a row build on each other: what the earlier brushes
// painted stays as the user put it, so that a click next to an earlier one
// cannot take the earlier one's paint back (two corrections a few pixels
// apart would otherwise undo each other in turn). The memory holds the
// paint of the brushes since the last gesture of another kind; any other
// gesture, a history step and a new picture forget it.
#pragma once

#include <opencv2/core/core_c.h>

#include <cstdint>

// Adds the painted pixels (codes 1 and 2) of a brush's full-size marker to
// the memory, a later paint over an earlier one. Other strokes forget it.
void rememberPaint(const IplImage* marks, int32_t strokeType);
void forgetPaint();

// Working labels of a brush: the remembered paint becomes definite there,
// except where the current brush paints (`marks`, the working marks before
// the previous result was laid over them, or null).
void applyRememberedPaint(IplImage* labels, const IplImage* marks, int32_t strokeType);

// Full-size result of a brush: where the memory holds a paint that the
// previous result shows, the result shows it too.
void keepRememberedPaint(IplImage* mask, const IplImage* previous, int32_t strokeType);
