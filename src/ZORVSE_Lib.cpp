// The shared library is assembled from the subsystem archives (linked whole);
// this unit gives the target a source of its own and stamps the version.
#include "ZORVSE_Lib.h"

__attribute__((used)) static const char kZorvseVersion[] = "libZORVSE_Lib 0.1.0";
