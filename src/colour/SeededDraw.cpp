#include "SeededDraw.h"

#include <cstdint>

int seededDraw(unsigned seed) {
    // The 34 words of the seeded state: the minimal standard generator
    // (16807 x mod 2^31 - 1, by Schrage's method) from the seed (0 taken as
    // 1), the last three words repeating the first three.
    uint32_t r[345];
    int32_t word = static_cast<int32_t>(seed == 0 ? 1u : seed);
    r[0] = static_cast<uint32_t>(word);
    for (int i = 1; i < 31; ++i) {
        const int32_t hi = word / 127773, lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0) word += 2147483647;
        r[i] = static_cast<uint32_t>(word);
    }
    for (int i = 31; i < 34; ++i) r[i] = r[i - 31];
    // Then r[i] = r[i - 31] + r[i - 3] modulo 2^32; the seeding discards 310
    // of them, and the first draw is the next one without its low bit.
    for (int i = 34; i <= 344; ++i) r[i] = r[i - 31] + r[i - 3];
    return static_cast<int>(r[344] >> 1);
}
