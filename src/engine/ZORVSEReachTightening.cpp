#include "ZORVSEReachTightening.h"

#include <algorithm>

bool trimmedAtTheRim(size_t found, size_t kept, int paintCount) {
    return kept < found && found - kept < static_cast<size_t>(std::max(paintCount, 0));
}

bool tighterReachKeepsLeak(const RefusedFlood& looser, size_t found, double strictness) {
    if (looser.found == 0 || !looser.trimmed || strictness <= 0.0) return false;
    // A flood bounded by its colours shrinks at least as the tolerance does
    // (a shading that runs one way loses its far end in proportion).
    const double shrink = looser.strictness / strictness;
    return static_cast<double>(found) * shrink > static_cast<double>(looser.found);
}
