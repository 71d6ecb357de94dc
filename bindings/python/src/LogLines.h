// The library's log lines, handed to Python's logging as the logger
// "zorvse" instead of being written to standard error.
//
// The library may log from its own worker threads, which must never wait
// for the GIL (a cut would stall behind Python code, and a thread taking the
// GIL while the interpreter shuts down does not come back). So its handler
// only queues the lines, under a lock of its own; the module's calls pass
// them on to the logger when they return, on the calling thread with the
// GIL held, in the order they were logged.
#ifndef ZORVSE_PY_LOG_LINES_H
#define ZORVSE_PY_LOG_LINES_H

namespace zorvse_py {

// Installs the queueing handler (once, at import; it stays for the process).
void takeLibraryLog();

// Passes the queued lines on to logging.getLogger("zorvse"): priority 4 as
// INFO, 5 WARNING, 6 ERROR (below 4 DEBUG, above 6 CRITICAL), the library's
// tag as the record's `tag`. Needs the GIL; never raises (a failing log
// handler is reported as unraisable, as Python does for such errors).
void forwardLibraryLog();

}  // namespace zorvse_py

#endif
