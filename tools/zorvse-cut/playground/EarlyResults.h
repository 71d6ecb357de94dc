// The quick results of the playground's cuts, for the page to show while the
// full-resolution edge is still being cut. A gesture carries a ticket the
// page chooses (POST /api/box?ticket=K); GET /api/early?ticket=K waits,
// beside the gesture, until that gesture's quick result is there or the
// gesture has ended, and answers with its outline or null.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

struct ZORVSEHostEarlyResult;

class EarlyResults {
  public:
    // Sets the kit's early-result handler for this board; unsets it on leaving.
    EarlyResults();
    ~EarlyResults();
    EarlyResults(const EarlyResults&) = delete;
    EarlyResults& operator=(const EarlyResults&) = delete;

    // The gesture with `ticket` (>= 1; 0: the page gave none) starts and ends.
    void begin(long long ticket);
    void end(long long ticket);

    // The JSON answer of GET /api/early for `ticket`: {"ticket": K, "early":
    // {"outline": [...], "objectPixels": N, "ms": T} or null}; null when that
    // gesture ended without one, a later gesture began, or `wait` passed.
    std::string await(long long ticket, std::chrono::milliseconds wait);

  private:
    static void handle(const ZORVSEHostEarlyResult* result, void* user);

    std::mutex lock_;
    std::condition_variable changed_;
    long long ticket_ = 0;  // of the gesture running or last run
    bool running_ = false;
    std::string early_;  // its quick result as JSON, "" without one
    std::chrono::steady_clock::time_point start_;
};
