// Milliseconds between laps, for the engine's stage times.
#pragma once

#include <chrono>

class StageClock {
  public:
    // Milliseconds since the clock was made or last lapped.
    double lap() {
        const auto now = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - m_last).count();
        m_last = now;
        return ms;
    }

  private:
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
};

// Writes the milliseconds of its own lifetime into `into` as it ends, on
// every way out of the scope that holds it.
class ScopedStage {
  public:
    explicit ScopedStage(double& into) : m_into(into) {}
    ~ScopedStage() { m_into = m_clock.lap(); }
    ScopedStage(const ScopedStage&) = delete;
    ScopedStage& operator=(const ScopedStage&) = delete;

  private:
    double& m_into;
    StageClock m_clock;
};
