#include "ZORVSELog.h"

#include <unistd.h>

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
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return std::string(fmt);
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
    va_list args;
    va_start(args, fmt);
    const std::string message = formatMessage(fmt, args);
    va_end(args);

    {
        std::lock_guard<std::mutex> lock(g_sinkMutex);
        if (g_sink != nullptr) {
            g_sink(prio, tag, message.c_str(), g_sinkUser);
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
    return written < 0 ? -1 : static_cast<int>(written);
#endif
}

extern "C" void ZORV_SetLogSink(ZORV_LogSink sink, void* user) {
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    g_sink = sink;
    g_sinkUser = user;
}
