// The host's say over the library's log: how much of it, and where it goes.
#include "ZORVSELog.h"
#include "ZORVSE_Lib.h"

extern "C" void setLogPriority(int minimum) {
    ZORV_SetLogPriority(minimum);
}

extern "C" int getLogPriority(void) {
    return ZORV_LogPriority();
}

extern "C" void setLogHandler(ZORVSELogHandler handler, void* user) {
    ZORV_SetLogHandler(handler, user);
}
