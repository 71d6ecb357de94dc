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
