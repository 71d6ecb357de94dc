/*
 * Checks the timer's readings while it runs, after a stop, after a restart and on a null handle.
 * Each test that needs a timer creates and destroys its own, so no state passes between them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ZORVSETimer.h"

namespace {
void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
}  // namespace

TEST(Timer, RunningTimerReadsNowAndStoppedTimerHoldsItsStop) {
    ZORV_Timer* t = create_timer();
    ASSERT_NE(t, nullptr);
    start_cpu_timer(t);
    sleepMs(2);
    const double first = get_elapsed_time_in_microsec(t);
    sleepMs(2);
    const double second = get_elapsed_time_in_microsec(t);
    EXPECT_GT(first, 0.0);
    EXPECT_GT(second, first);

    stop_cpu_timer(t);
    const double stopped = get_elapsed_time_in_millisec(t);
    sleepMs(2);
    // Exact equality is meant: a stopped timer that still read the clock would have grown by the 2
    // ms sleep.
    EXPECT_EQ(get_elapsed_time_in_millisec(t), stopped);
    EXPECT_EQ(t->isStopped, 1);
    // The fields hold microseconds: a reading of 2.5 ms must match a difference of 2500.
    EXPECT_DOUBLE_EQ(t->stopMicros - t->startMicros, stopped * 1000.0);
    destroy_timer(t);
}

TEST(Timer, RestartingAStoppedTimerRunsAgainFromANewStart) {
    ZORV_Timer* t = create_timer();
    start_cpu_timer(t);
    sleepMs(5);
    stop_cpu_timer(t);
    ASSERT_GT(get_elapsed_time_in_microsec(t), 0.0);
    const double firstStart = t->startMicros, firstStop = t->stopMicros;
    start_cpu_timer(t);
    EXPECT_EQ(t->isStopped, 0);
    // It counts from the restart, not from the first start (whatever the
    // machine did between the two calls).
    EXPECT_GE(get_elapsed_time_in_microsec(t), 0.0);
    // The restart may get the same clock reading as the stop, hence >= here; the 5 ms sleep puts
    // the first start strictly earlier.
    EXPECT_GE(t->startMicros, firstStop);
    EXPECT_GT(t->startMicros, firstStart);
    destroy_timer(t);
}

TEST(Timer, NullHandleIsAcceptedEverywhere) {
    start_cpu_timer(nullptr);
    stop_cpu_timer(nullptr);
    destroy_timer(nullptr);
    EXPECT_EQ(get_elapsed_time_in_microsec(nullptr), -1.0);
    // The -1 microsecond error value is scaled like a reading: -1 / 1000 = -0.001 ms.
    EXPECT_EQ(get_elapsed_time_in_millisec(nullptr), -0.001);
    EXPECT_EQ(get_elapsed_time_in_sec(nullptr), -1e-6);
}

TEST(Timer, NewTimerIsZeroFilled) {
    ZORV_Timer* t = create_timer();
    EXPECT_EQ(t->startTime.seconds, 0);
    EXPECT_EQ(t->stopTime.microseconds, 0);
    EXPECT_EQ(t->startMicros, 0.0);
    EXPECT_EQ(t->isStopped, 0);
    destroy_timer(t);
}
