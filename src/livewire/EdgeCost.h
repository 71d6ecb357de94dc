// The edge cost of the livewire search on raw pixel bytes, shared by
// find_weight and the node setup so that both give bit-identical values.
#pragma once

#include <cmath>
#include <cstdint>

#include "ZORVSELabels.h"

// The double nearest to one third.
constexpr double kOneThird = 1.0 / 3.0;

// C2, the sum of the squared differences of BGR bytes p and q.
inline int colourDistance2(const unsigned char* p, const unsigned char* q) {
    const int d0 = int(p[0]) - int(q[0]);
    const int d1 = int(p[1]) - int(q[1]);
    const int d2c = int(p[2]) - int(q[2]);
    return d0 * d0 + d1 * d1 + d2c * d2c;
}

// sqrt(a * D2 + (1 - a) * (1/3) * C2), D2 the squared step length.
// Evaluated in exactly this order.
inline double edgeCostOfSquares(double d2, int c2, double a) {
    return std::sqrt(a * d2 + (1 - a) * kOneThird * double(c2));
}

// The cost of the edge between BGR bytes p and q.
inline double edgeCost(const unsigned char* p, const unsigned char* q, double d2, double a) {
    return edgeCostOfSquares(d2, colourDistance2(p, q), a);
}

// Which side of the object a label code stands for; an edge joining a
// background and a foreground pixel is blocked.
enum LabelSide : uint8_t { SIDE_FREE = 0, SIDE_BACKGROUND = 1, SIDE_FOREGROUND = 2 };

inline LabelSide labelSide(unsigned char code) {
    switch (code) {
        case LABEL_BG:
        case LABEL_PR_BG:
            return SIDE_BACKGROUND;
        case LABEL_FG:
        case LABEL_PR_FG:
            return SIDE_FOREGROUND;
        default:
            return SIDE_FREE;
    }
}

inline bool edgeBlocked(LabelSide p, LabelSide q) {
    return (p | q) == 3;
}
