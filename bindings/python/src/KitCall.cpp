#include "KitCall.h"

namespace zorvse_py {

namespace {
thread_local double g_nativeSeconds = 0.0;
}

void resetNativeSeconds() { g_nativeSeconds = 0.0; }
void addNativeSeconds(double seconds) { g_nativeSeconds += seconds; }
double lastNativeSeconds() { return g_nativeSeconds; }

}  // namespace zorvse_py
