// What the kit keeps for the process's one picture: its size and what the
// user currently sees. Every kit call but cancel holds the session lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace zorvse_host {

// The library's host mask: 0 is object, 255 everything else. A buffer's
// first byte is set to a value the library never writes, so that an
// untouched buffer (a refused, cancelled or timed-out request) is told apart
// from a result.
constexpr uint8_t kLibraryObject = 0;
constexpr uint8_t kLibraryBackground = 255;
constexpr uint8_t kUntouched = 1;

struct Shown {
    bool hasResult = false;
    std::vector<uint8_t> mask;       // library format, empty without a result
    std::vector<uint32_t> preview;   // the picture, outlined when there is a result
    std::vector<int32_t> outlines{0};  // flat form of fetch_path_array

    // Shows nothing; the mask keeps its memory for the next result, and the
    // preview stays for the caller to put the plain picture in.
    void forget() {
        hasResult = false;
        mask.clear();
        outlines.assign(1, 0);
    }
};

struct Session {
    int width = 0, height = 0;
    Shown shown;
    // Buffers of the next request, kept between gestures: fresh pages for
    // them on every gesture would cost a large picture tens of milliseconds.
    std::vector<int32_t> marks;
    std::vector<uint32_t> preview;
    std::vector<uint8_t> mask;

    bool loaded() const { return width > 0; }
    size_t pixels() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
};

// The session and its lock.
std::mutex& sessionLock();
Session& session();

// Marks a gesture running for zorvseHostCancel: while a Running lives, a
// cancel reaches the library. On leaving it clears a cancellation the
// library still holds, so it never reaches the next gesture.
class Running {
  public:
    Running();
    ~Running();
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    // True when a cancel arrived while this gesture ran.
    bool cancelled() const;
};

}  // namespace zorvse_host
