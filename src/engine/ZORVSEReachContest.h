// A removing reach spreads over the connected pixels of the shown object
// whose colours go with the paint. The object's own shading can pass that
// test too (the dark underside of a light fuselage under a dark, cluttered
// undercarriage the user clicked): the flood then runs from the paint into
// the object through a gradual step. The contest keeps a reached pixel only
// when the picture joins it to the paint more smoothly than to the object's
// pixels that the paint's colours leave out: both sides grow at once over
// the shown object, each step costing its colour difference, the object's
// side starting kRegionHandicap behind, and a pixel goes to the side that
// arrives first. A reach over a plain wrong region (sand kept between two
// people) stays whole: the paint arrives over it at almost no cost, while
// the people's side pays for the edge.
#pragma once

#include <opencv2/core/core_c.h>

#include <vector>

struct ReachContest {
    // The area the reach may cover (inclusive, working pixels).
    int x0, y0, x1, y1;
    // The paint's mean colour, and the squared distance from it within which
    // a colour goes with the paint.
    double mean[3];
    double limit;
    // Whether the brush adds (its wrong region is then the shown background).
    bool adding;
};

// `reached`: the flood's pixels (indices y * width + x of the working
// picture), `seeds` the painted pixels it started from. `previous`: the shown
// result at the working size (non-zero = object); `picture` the working
// picture (8-bit, 3 channels), the same size. Returns the reached pixels the
// paint wins, in their order; all of them when the wrong label has no pixel
// in the area that the paint's colours leave out.
std::vector<int> contestReach(const std::vector<int>& reached, const std::vector<int>& seeds,
                              const IplImage* previous, const IplImage* picture,
                              const ReachContest& contest);
