/*
 * Passes a gesture's quick result from the thread doing the cut to the requests blocked in
 * await(). begin() opens a ticket, handle() stores the result as JSON and end() closes the ticket;
 * each wakes the waiters through changed_, with the shared state under lock_. end() then holds on
 * until unsent_ has no entry for its ticket or its wait runs out.
 */
#include "EarlyResults.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "Encoding.h"
#include "ZORVSEHost.h"

EarlyResults::EarlyResults() {
    zorvseHostSetEarlyResultHandler(handle, this);
}

EarlyResults::~EarlyResults() {
    zorvseHostSetEarlyResultHandler(nullptr, nullptr);
}

void EarlyResults::begin(long long ticket) {
    std::lock_guard<std::mutex> hold(lock_);
    ticket_ = ticket;
    running_ = true;
    early_.clear();
    start_ = std::chrono::steady_clock::now();
    changed_.notify_all();
}

void EarlyResults::end(long long ticket, std::chrono::milliseconds sendWait) {
    std::unique_lock<std::mutex> hold(lock_);
    if (ticket != ticket_) return;
    running_ = false;
    changed_.notify_all();
    // Those waiting answer now; the gesture's answer follows theirs.
    changed_.wait_for(hold, sendWait, [&] { return unsent_.count(ticket) == 0; });
}

void EarlyResults::answerSent(long long ticket) {
    std::lock_guard<std::mutex> hold(lock_);
    const auto it = unsent_.find(ticket);
    // The entry is erased at zero because end() waits for the ticket to be absent from the map.
    if (it != unsent_.end() && --it->second == 0) unsent_.erase(it);
    changed_.notify_all();
}

// On the gesture's thread, inside the kit's gesture call.
void EarlyResults::handle(const ZORVSEHostEarlyResult* r, void* user) {
    EarlyResults& board = *static_cast<EarlyResults*>(user);
    const std::vector<int32_t> flat(r->outlines, r->outlines + r->outlineValues);
    std::string outline = outlineJson(flat);
    std::lock_guard<std::mutex> hold(board.lock_);
    if (!board.running_) return;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - board.start_)
            .count();
    board.early_ = "{\"outline\":" + outline +
                   ",\"objectPixels\":" + std::to_string(r->objectPixels) +
                   ",\"ms\":" + nlohmann::json(ms).dump() + "}";
    board.changed_.notify_all();
}

EarlyResults::Answer EarlyResults::await(long long ticket, std::chrono::milliseconds wait) {
    {
        // Counted before the wait, so that an end() running meanwhile already sees this answer as
        // owed.
        std::lock_guard<std::mutex> hold(lock_);
        ++unsent_[ticket];
    }
    Answer answer;
    // The pointer is null, yet its deleter runs when the last copy goes. It takes lock_, so that
    // copy must not be dropped while holding the lock.
    answer.sent = std::shared_ptr<void>(nullptr, [this, ticket](void*) { answerSent(ticket); });
    std::unique_lock<std::mutex> hold(lock_);
    // Until the gesture has begun and then shows its quick result or ends.
    changed_.wait_for(hold, wait, [&] {
        // With ticket_ at 4, a request for 5 sleeps until begin(5) and beyond, while one for 3
        // gets null at once.
        return ticket_ > ticket || (ticket_ == ticket && (!early_.empty() || !running_));
    });
    const bool mine = ticket_ == ticket && !early_.empty();
    answer.json =
        "{\"ticket\":" + std::to_string(ticket) + ",\"early\":" + (mine ? early_ : "null") + "}";
    return answer;
}
