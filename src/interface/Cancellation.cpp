// Stopping a running segmentation, and the host's wish to leave. These two
// may be called from any thread, also while a request runs: they only store
// into the two atomic flags.
#include "ZORVSEInterfaceState.h"
#include "ZORVSEMarker.h"
#include "ZORVSE_Lib.h"

extern "C" void cancelSegmentation(void) {
    ZORVSEMarker::m_exitApp.store(true);
}

extern "C" void exitSegmentation(void) {
    g_exitStatus.store(ZORVSEMarker::m_exitApp.load() ? 1 : 0);
}
