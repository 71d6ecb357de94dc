// Sends a cancel at one exact stage of a request (ZORV_Stage), from a thread
// of its own, and holds the request there until the cancel has returned: a
// cancel at every point of a request in turn, whatever each stage takes.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ZORVSEStages.h"

class StageCanceller {
  public:
    explicit StageCanceller(std::function<int()> cancel) : cancel_(std::move(cancel)) {
        instance() = this;
        ZORV_SetStageHook(&StageCanceller::hook);
        thread_ = std::thread([this] { serve(); });
    }
    ~StageCanceller() {
        ZORV_SetStageHook(nullptr);
        {
            std::lock_guard<std::mutex> hold(lock_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
        instance() = nullptr;
    }
    StageCanceller(const StageCanceller&) = delete;
    StageCanceller& operator=(const StageCanceller&) = delete;

    // From now on: counts the stages reached and cancels at stage `at`
    // (0-based; -1: never). Clears the stages seen and the answer.
    void arm(int at) {
        std::lock_guard<std::mutex> hold(lock_);
        at_ = at;
        stages_.clear();
        answer_ = -1;
    }
    std::vector<std::string> stages() const {
        std::lock_guard<std::mutex> hold(lock_);
        return stages_;
    }
    // What the cancel returned; -1 when none was sent.
    int answer() const {
        std::lock_guard<std::mutex> hold(lock_);
        return answer_;
    }

  private:
    static StageCanceller*& instance() {
        static StageCanceller* s = nullptr;
        return s;
    }
    static void hook(const char* stage) { instance()->reached(stage); }

    void reached(const char* stage) {
        std::unique_lock<std::mutex> hold(lock_);
        const bool fire = static_cast<int>(stages_.size()) == at_;
        stages_.push_back(stage);
        if (!fire) return;
        asked_ = true;
        wake_.notify_all();
        wake_.wait(hold, [this] { return !asked_; });
    }

    void serve() {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            wake_.wait(hold, [this] { return asked_ || quit_; });
            if (quit_) return;
            hold.unlock();
            const int answer = cancel_();
            hold.lock();
            answer_ = answer;
            asked_ = false;
            wake_.notify_all();
        }
    }

    std::function<int()> cancel_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::thread thread_;
    std::vector<std::string> stages_;
    int at_ = -1;
    int answer_ = -1;
    bool asked_ = false;
    bool quit_ = false;
};
