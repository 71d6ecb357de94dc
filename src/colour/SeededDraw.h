// The draw the k-means seeding takes after each reseeding, without the
// process-wide generator: the first value of the C library's rand() after
// srand(seed), as the GNU C library's default generator (an additive
// feedback generator of 34 words seeded by the minimal standard one) gives
// it. Any number of threads may draw at once.
#pragma once

// 0 .. 2^31 - 1.
int seededDraw(unsigned seed);
