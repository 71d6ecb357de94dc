/*
 * Formats each log message once and hands it to exactly one receiver: the test sink if installed,
 * else the host's handler, else the platform output. The priority filter runs before formatting,
 * and an installed sink bypasses it. The receivers and their user pointers are guarded by one
 * mutex, while the minimum priority and the sink flag are atomics, so a dropped message costs no
 * lock.
 */
#include "ZORVSELog.h"

#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#ifdef ZORVSE_ANDROID_LOG
#include <android/log.h>
#endif

namespace {

std::mutex g_sinkMutex;
ZORV_LogSink g_sink = nullptr;
void* g_sinkUser = nullptr;

// What the host chose: the least priority that is written, and a handler
// that takes the lines instead of the platform log (under g_sinkMutex).
std::atomic<int> g_minimumPriority{ZORV_LOG_INFO};
ZORV_LogHandler g_handler = nullptr;
void* g_handlerUser = nullptr;

// True when the test sink is installed: it sees every message.
std::atomic<bool> g_sinkInstalled{false};

#ifndef ZORVSE_ANDROID_LOG
char priorityLetter(int prio) {
    switch (prio) {
        case 2:
            return 'V';
        case 3:
            return 'D';
        case ZORV_LOG_INFO:
            return 'I';
        case ZORV_LOG_WARN:
            return 'W';
        case ZORV_LOG_ERROR:
            return 'E';
        case 7:
            return 'F';
        default:
            return '?';
    }
}
#endif

// Formats into a string; long messages are formatted a second time at their size.
std::string formatMessage(const char* fmt, va_list args) {
    char small[512];
    va_list copy;
    // Formatting consumes an argument list, so the first pass works on a copy and leaves `args`
    // intact for a second one.
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return std::string(fmt);
    // The count excludes the terminating zero: 511 characters still fit in the buffer, 512 need
    // the second pass.
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&big[0], big.size(), fmt, args);
    big.resize(static_cast<size_t>(n));
    return big;
}

}  // namespace

extern "C" int ZORV_LogPrint(int prio, const char* tag, const char* fmt, ...) {
    if (tag == nullptr) tag = "";
    if (fmt == nullptr) fmt = "";
    if (prio < g_minimumPriority.load(std::memory_order_relaxed) &&
        !g_sinkInstalled.load(std::memory_order_acquire))
        return 0;
    va_list args;
    va_start(args, fmt);
    const std::string message = formatMessage(fmt, args);
    va_end(args);

    {
        // The lock is held during the callback, which serialises the calls. A sink or handler must
        // therefore not log or install another one itself, because this mutex is not recursive.
        std::lock_guard<std::mutex> lock(g_sinkMutex);
        if (g_sink != nullptr) {
            g_sink(prio, tag, message.c_str(), g_sinkUser);
            return static_cast<int>(message.size());
        }
        // Tested again because the message may have passed the first test only thanks to a sink
        // that has been removed since.
        if (prio < g_minimumPriority.load(std::memory_order_relaxed)) return 0;
        if (g_handler != nullptr) {
            g_handler(prio, tag, message.c_str(), g_handlerUser);
            return static_cast<int>(message.size());
        }
    }
#ifdef ZORVSE_ANDROID_LOG
    return __android_log_write(prio, tag, message.c_str());
#else
    std::string line;
    line.reserve(message.size() + std::strlen(tag) + 4);
    line += priorityLetter(prio);
    line += '/';
    line += tag;
    line += ": ";
    line += message;
    line += '\n';
    const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    // Counts the whole line with its prefix and newline, whereas the sink and handler paths return
    // the length of the message alone.
    return written < 0 ? -1 : static_cast<int>(written);
#endif
}

extern "C" void ZORV_SetLogSink(ZORV_LogSink sink, void* user) {
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    g_sink = sink;
    g_sinkUser = user;
    // Only a hint for the early filter; the pointer itself is read under the mutex.
    g_sinkInstalled.store(sink != nullptr, std::memory_order_release);
}

extern "C" void ZORV_SetLogPriority(int minimum) {
    g_minimumPriority.store(minimum, std::memory_order_relaxed);
}

extern "C" int ZORV_LogPriority(void) {
    return g_minimumPriority.load(std::memory_order_relaxed);
}

extern "C" void ZORV_SetLogHandler(ZORV_LogHandler handler, void* user) {
    // Handler and user pointer change together, so no message sees a mixed pair. Taking the lock
    // also waits for a running callback, so the old handler is no longer in use once this returns.
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    g_handler = handler;
    g_handlerUser = user;
}
