// A removing reach larger than its share of the shown object is asked again
// with tighter tolerances. When the contest had to trim it, it ran into the
// object's own colours; if the tighter flood then shrinks by less than the
// tolerance did, its colours were not what bounded it: the paint's colours go
// on into the object (a dark ground and the shadowed underside above it, a
// white counter and the white basin set in it), and the tighter reach still
// holds that part. It is not taken, and the next strictness is judged the
// same way against it.
#pragma once

#include <cstddef>

// The last flood a removing reach refused for its size: how many pixels it
// found, at which strictness, and whether the contest trimmed it (or a
// looser one before it).
struct RefusedFlood {
    size_t found = 0;
    double strictness = 1.0;
    bool trimmed = false;
};

// Whether the contest's trim of a flood from `found` to `kept` pixels marks
// it as one that ran into the object's colours at its rim: fewer pixels
// than the paint itself covers. A larger trim already cut the object's
// part away, and what the tighter floods then keep of the wrong region is
// that region's own plain surface (a pavement under a loose box), which
// shrinks little because nothing in it changes.
bool trimmedAtTheRim(size_t found, size_t kept, int paintCount);

// Whether the tighter flood of `found` pixels at `strictness` still holds
// what made `looser` too large.
bool tighterReachKeepsLeak(const RefusedFlood& looser, size_t found, double strictness);
