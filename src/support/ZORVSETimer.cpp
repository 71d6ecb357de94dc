/*
 * Measures wall-clock time from a start to a stop, or to the present while running; the
 * millisecond and second readings scale the microsecond one.
 */
#include "ZORVSETimer.h"

#include <sys/time.h>

#include "ZORVSEMemory.h"

namespace {

void takeTime(ZORV_TimeValue* out) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    out->seconds = static_cast<int32_t>(now.tv_sec);
    out->microseconds = static_cast<int32_t>(now.tv_usec);
}

double toMicros(const ZORV_TimeValue& t) {
    // Converting to double before multiplying avoids 32-bit overflow: 3000 s is already 3000000000
    // microseconds.
    return static_cast<double>(t.seconds) * 1000000.0 + static_cast<double>(t.microseconds);
}

}  // namespace

extern "C" ZORV_Timer* create_timer(void) {
    return static_cast<ZORV_Timer*>(ZORV_Calloc_Msg(1, sizeof(ZORV_Timer), "create_timer", 27));
}

extern "C" void destroy_timer(ZORV_Timer* timer) {
    // Returning here keeps a null timer from reaching ZORV_Free_Msg, which would log a warning.
    if (timer == nullptr) return;
    ZORV_Free_Msg(timer, "destroy_timer", 48);
}

extern "C" void start_cpu_timer(ZORV_Timer* timer) {
    if (timer == nullptr) return;
    timer->isStopped = 0;
    takeTime(&timer->startTime);
}

extern "C" void stop_cpu_timer(ZORV_Timer* timer) {
    if (timer == nullptr) return;
    timer->isStopped = 1;
    takeTime(&timer->stopTime);
}

extern "C" double get_elapsed_time_in_microsec(ZORV_Timer* timer) {
    if (timer == nullptr) return -1.0;
    // Needs an earlier start_cpu_timer: the zeroed record from create_timer counts as running from
    // second 0, so the reading would be the time since the Unix epoch.
    if (timer->isStopped == 0) takeTime(&timer->stopTime);
    timer->startMicros = toMicros(timer->startTime);
    timer->stopMicros = toMicros(timer->stopTime);
    return timer->stopMicros - timer->startMicros;
}

extern "C" double get_elapsed_time_in_millisec(ZORV_Timer* timer) {
    return get_elapsed_time_in_microsec(timer) * 0.001;
}

extern "C" double get_elapsed_time_in_sec(ZORV_Timer* timer) {
    return get_elapsed_time_in_microsec(timer) * 1e-6;
}
