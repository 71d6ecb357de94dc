// Content-aware adjustments around the cuts: trimming the working region
// before them and choosing between the first and the last cut after them.
// Neither changes anything yet: the region stays as computeBoundingBox set it
// and the last cut's labels are kept.
#include "ZORVSEHybrid.h"

void ZORVSEHybrid::preProcess() {}

void ZORVSEHybrid::chooseIter() {}
