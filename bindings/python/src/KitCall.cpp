/*
 * Keeps one list of seconds per thread, filled in call order until the next reset empties it.
 */
#include "KitCall.h"

namespace zorvse_py {

namespace {
thread_local std::vector<double> g_nativeSeconds;
}

void resetNativeSeconds() { g_nativeSeconds.clear(); }
void addNativeSeconds(double seconds) { g_nativeSeconds.push_back(seconds); }
const std::vector<double>& lastNativeSeconds() { return g_nativeSeconds; }

}  // namespace zorvse_py
