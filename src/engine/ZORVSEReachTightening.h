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

// Whether the tighter flood of `found` pixels at `strictness` still holds
// what made `looser` too large.
bool tighterReachKeepsLeak(const RefusedFlood& looser, size_t found, double strictness);
