// A far reach taken at the first strictness may have stopped at a colour
// change inside the wrong region (a region of many shades: a shirt's folds,
// a wet tarmac) rather than at its edge. It is asked once more with its
// colour and edge tolerances loosened by kWiderReach. A region bounded by
// its edges grows little when the tolerances loosen; a reach that breaks
// through a weak edge into the right region beyond grows many times. The
// wider reach is taken when it stays within the reach's share of the shown
// object and grows at most kMostGrowth times.
#pragma once

#include <cstddef>

// Chosen on the development sets with bench/refine, pets and COCO photos
// together (1.45, 1.8 and 2 do worse on the COCO photos; so do a growth of
// 1.5, 2.5 and 3, and a second loosening after the first).
constexpr double kWiderReach = 1.6;
constexpr double kMostGrowth = 2.0;

// Whether a reach of `reached` pixels at the first strictness may be
// replaced by the `wider` one, with `cap` the most the reach may take.
bool takeWiderReach(size_t reached, size_t wider, double cap);
