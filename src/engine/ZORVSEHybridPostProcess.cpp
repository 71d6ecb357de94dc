// Clean-up of the result mask by stroke type and its merge with the previous
// result. Not applied yet: the result is the cut as it stands.
#include "ZORVSEHybrid.h"

void ZORVSEHybrid::postProcess(IplImage* /*result*/) {}
