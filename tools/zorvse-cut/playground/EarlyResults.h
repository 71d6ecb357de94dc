// The quick results of the playground's cuts, for the page to show while the
// full-resolution edge is still being cut. A gesture carries a ticket the
// page chooses (POST /api/box?ticket=K); GET /api/early?ticket=K waits,
// beside the gesture, until that gesture's quick result is there or the
// gesture has ended, and answers with its outline or null. The gesture's own
// answer goes out after those: a page that asked in time always gets the
// quick result before the final one, however busy the machine is.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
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

    // The gesture with `ticket` (>= 1; 0: the page gave none) starts and
    // ends. end() returns once every request that waited for its quick
    // result has been sent its answer (or `sendWait` passed, so that a
    // client that does not read cannot hold the gesture's answer back).
    void begin(long long ticket);
    void end(long long ticket,
             std::chrono::milliseconds sendWait = std::chrono::milliseconds(2000));

    // The answer of GET /api/early for `ticket`: its JSON, {"ticket": K,
    // "early": {"outline": [...], "objectPixels": N, "ms": T} or null}; null
    // when that gesture ended without one, a later gesture began, or `wait`
    // passed. `sent` is to be kept until the answer has been written to the
    // connection (or the connection failed), and then let go.
    struct Answer {
        std::string json;
        std::shared_ptr<void> sent;
    };
    Answer await(long long ticket, std::chrono::milliseconds wait);

  private:
    static void handle(const ZORVSEHostEarlyResult* result, void* user);
    void answerSent(long long ticket);

    std::mutex lock_;
    std::condition_variable changed_;
    long long ticket_ = 0;  // of the gesture running or last run
    bool running_ = false;
    std::string early_;  // its quick result as JSON, "" without one
    std::chrono::steady_clock::time_point start_;
    std::map<long long, int> unsent_;  // answers asked for, by ticket, not yet sent
};
