#include "LogLines.h"

#include <pybind11/pybind11.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "ZORVSE_Lib.h"

namespace py = pybind11;

namespace zorvse_py {

namespace {

struct Line {
    int priority;
    std::string tag;
    std::string message;
};

// Lines not yet passed on; beyond this many the rest are counted, not kept
// (only a call that never returns could pile them up).
constexpr std::size_t kMaxQueued = 10000;

struct Queue {
    std::mutex lock;
    std::vector<Line> lines;
    std::size_t dropped = 0;
};

// Never destroyed: a library thread may still log while the process exits.
Queue& queue() {
    static Queue* q = new Queue;
    return *q;
}

// Runs on the thread that logs, the GIL held or not: no Python here.
void queueLine(int priority, const char* tag, const char* message, void*) {
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.lock);
    if (q.lines.size() >= kMaxQueued) {
        ++q.dropped;
        return;
    }
    q.lines.push_back({priority, tag, message});
}

int loggingLevel(int priority) {
    if (priority < 4) return 10;   // DEBUG
    if (priority == 4) return 20;  // INFO
    if (priority == 5) return 30;  // WARNING
    if (priority == 6) return 40;  // ERROR
    return 50;                     // CRITICAL
}

}  // namespace

void takeLibraryLog() { setLogHandler(&queueLine, nullptr); }

void forwardLibraryLog() {
    std::vector<Line> lines;
    std::size_t dropped = 0;
    {
        Queue& q = queue();
        std::lock_guard<std::mutex> lock(q.lock);
        if (q.lines.empty() && q.dropped == 0) return;
        lines.swap(q.lines);
        dropped = q.dropped;
        q.dropped = 0;
    }
    try {
        const py::object logger = py::module_::import("logging").attr("getLogger")("zorvse");
        for (const Line& line : lines) {
            py::dict extra;
            extra["tag"] = line.tag;
            logger.attr("log")(loggingLevel(line.priority), "%s", line.message, py::arg("extra") = extra);
        }
        if (dropped > 0)
            logger.attr("warning")("%d lines of the library's log were dropped", dropped);
    } catch (py::error_already_set& e) {
        e.discard_as_unraisable("zorvse: passing the library's log on to logging");
    }
}

}  // namespace zorvse_py
