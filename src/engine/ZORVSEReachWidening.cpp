/*
 * Weighs pixel counts alone: with a large cap, 100 reached pixels accept 101 to 200.
 */
#include "ZORVSEReachWidening.h"

bool takeWiderReach(size_t reached, size_t wider, double cap) {
    if (reached == 0 || wider <= reached) return false;
    return static_cast<double>(wider) <= cap &&
           static_cast<double>(wider) <= kMostGrowth * static_cast<double>(reached);
}
