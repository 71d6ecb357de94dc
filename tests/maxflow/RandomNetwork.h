// Random grid networks for the solver tests: small multiples of 1/4 as
// capacities, so that float sums are exact and flows must agree exactly.
#pragma once

#include <random>

#include "GridNetwork.h"

// Capacities are small multiples of 1/4 so that float sums are exact and the
// flow values must agree exactly. About a third of the values are zero.
inline float randomCapacity(std::mt19937& rng) {
    std::uniform_int_distribution<int> pick(0, 29);
    const int v = pick(rng);
    return v < 10 ? 0.0f : static_cast<float>(v - 10) * 0.25f;
}

// sparseTerminals in 0..9: how many tenths of the terminal capacities are
// zero. Sparse terminals make the trees grow far and free whole areas.
inline GridNetwork randomNetwork(std::mt19937& rng, int w, int h, int sparseTerminals = 5) {
    GridNetwork net(w, h);
    std::uniform_int_distribution<int> coin(0, 9);
    for (int i = 0; i < net.size(); ++i) {
        net.source[i] = coin(rng) < sparseTerminals ? 0.0f : randomCapacity(rng) * 2;
        net.sink[i] = coin(rng) < sparseTerminals ? 0.0f : randomCapacity(rng) * 2;
        for (int k = 0; k < 4; ++k) {
            net.forward[i][k] = randomCapacity(rng);
            net.backward[i][k] = randomCapacity(rng);
            if (coin(rng) == 0) net.absent[i][k] = true;
        }
    }
    return net;
}
