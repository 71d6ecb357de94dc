// Collects the library's log lines while in scope, as "E/Error: message".
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "ZORVSELog.h"

// The constructor registers the static sink with this object's address as its user pointer, so the
// library's messages reach the right instance, and copying is deleted because a copy would never
// be registered. Each message is formatted and appended under the mutex; the queries search a copy
// taken under that same lock. The destructor sets a null sink and does not restore an earlier one.
class LogCapture {
  public:
    LogCapture() { ZORV_SetLogSink(&LogCapture::sink, this); }
    ~LogCapture() { ZORV_SetLogSink(nullptr, nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    bool contains(const std::string& line) const {
        const auto all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }
    // True when some line starts with the prefix.
    bool hasPrefix(const std::string& prefix) const {
        for (const auto& l : lines())
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }
    bool empty() const { return lines().empty(); }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }

  private:
    static void sink(int prio, const char* tag, const char* message, void* user) {
        auto* self = static_cast<LogCapture*>(user);
        // Any priority other than error or warn becomes I, so a warning tagged Error reads
        // "W/Error: ...".
        const char letter = prio == ZORV_LOG_ERROR ? 'E' : prio == ZORV_LOG_WARN ? 'W' : 'I';
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->lines_.push_back(std::string(1, letter) + "/" + tag + ": " + message);
    }
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};
