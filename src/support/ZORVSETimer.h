// Wall-clock timer of a segmentation request. A running timer reads "now"; a
// stopped one keeps reading the moment of its last stop_cpu_timer. Every
// function accepts a null handle (readings then give -1 us / -0.001 ms).
// Not thread-safe: a reading writes into the record.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZORV_TimeValue {
    int32_t seconds;
    int32_t microseconds;
} ZORV_TimeValue;

typedef struct ZORV_Timer {
    ZORV_TimeValue startTime;  // taken by start_cpu_timer
    ZORV_TimeValue stopTime;   // taken by stop_cpu_timer, or by reading a running timer
    double startMicros;        // startTime in microseconds, refreshed by every reading
    double stopMicros;         // stopTime in microseconds, refreshed by every reading
    int32_t isStopped;         // 0 while running, 1 after stop_cpu_timer
} ZORV_Timer;

ZORV_Timer* create_timer(void);  // zero-filled; release with destroy_timer
void destroy_timer(ZORV_Timer* timer);
void start_cpu_timer(ZORV_Timer* timer);
void stop_cpu_timer(ZORV_Timer* timer);
double get_elapsed_time_in_microsec(ZORV_Timer* timer);
double get_elapsed_time_in_millisec(ZORV_Timer* timer);
double get_elapsed_time_in_sec(ZORV_Timer* timer);

#ifdef __cplusplus
}
#endif
