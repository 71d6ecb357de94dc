// The log of the library: one call per message, with the platform log's
// signature. On Android it forwards to the system log; elsewhere it writes one
// line per message to standard error in the brief logcat form
//   E/Error: MEMORY_CRASH : setSourceImage 115
// with a single write(2), so lines of concurrent threads never interleave.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Priorities, as the platform log numbers them.
enum {
    ZORV_LOG_INFO = 4,
    ZORV_LOG_WARN = 5,
    ZORV_LOG_ERROR = 6,
};

// The tags the library logs under.
#define ZORV_TAG_ERROR "Error"
#define ZORV_TAG_INFO "Info"
#define ZORV_TAG_MEM "TAG_MEM"

// printf-style; returns the number of bytes written (as the platform log does).
int ZORV_LogPrint(int prio, const char* tag, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

// The host's choices (see setLogPriority and setLogHandler in the public
// header). Messages below the minimum priority are dropped before they are
// formatted; the rest go to the host's handler when one is set, else to the
// platform log. Both may be changed from any thread at any time.
void ZORV_SetLogPriority(int minimum);
int ZORV_LogPriority(void);
typedef void (*ZORV_LogHandler)(int prio, const char* tag, const char* message, void* user);
void ZORV_SetLogHandler(ZORV_LogHandler handler, void* user);

// Test hook: while a sink is installed every message goes to it (already
// formatted, without the priority prefix or newline) instead of the output
// stream, whatever the host chose above. Calls to the sink are serialised.
// Pass null to uninstall.
typedef void (*ZORV_LogSink)(int prio, const char* tag, const char* message, void* user);
void ZORV_SetLogSink(ZORV_LogSink sink, void* user);

#ifdef __cplusplus
}
#endif
