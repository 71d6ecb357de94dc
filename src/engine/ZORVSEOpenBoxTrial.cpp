/*
 * Finds the smallest adequate trial area: areas 90, 400, 250 with chosen 1 give 2.
 */
#include "ZORVSEOpenBoxTrial.h"

int openBoxTrial(const int* areas, int count, int chosen) {
    int best = -1;
    for (int k = 0; k < count; ++k)
        if (areas[k] >= kOpenBoxLeastArea && (best < 0 || areas[k] < areas[best])) best = k;
    return best >= 0 ? best : chosen;
}
