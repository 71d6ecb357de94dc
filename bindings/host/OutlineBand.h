// What an outline means: its inside is taken in (an adding outline) or away
// (a removing one), and only near the line, where a hand-drawn outline
// strays from the edge the user meant, does the cut decide, on both sides of
// the line, so that the border follows the strongest edges there and a loose
// outline snaps out to the object's edge. The band grows with the outline:
// a larger outline is drawn with larger strays.
#pragma once

#include <cstdint>
#include <vector>

namespace zorvse_host {

// Width in pixels of the band on either side of an outline of `points`
// (clamped already) on a width x height picture.
double outlineBandWidth(int width, int height, const std::vector<int32_t>& points);

// Writes the marker of a closed outline into `marks` (width * height codes,
// cleared first): deeper inside than the band, the gesture's definite code
// (foreground when adding, background when removing); inside within the band,
// the line included, its probable code; outside within the band, the other
// side's probable code, so that the cut there weighs the picture against the
// result shown.
void drawOutlineBand(int width, int height, int32_t* marks, const std::vector<int32_t>& points,
                     bool adding);

}  // namespace zorvse_host
