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

// Marks a gesture running for zorvseHostCancel, from its first step (the
// kit's drawing of its marks) to the library's commit of its result. A
// cancel while the kit prepares the gesture is the kit's to honour: the
// gesture stops before the library's request (enterLibrary says so). Once
// the library holds the gesture (its marker image set), a cancel goes to
// the library, which stops the request unless it has already committed its
// result; cancelGesture says which, and the kit passes that on.
class Running {
  public:
    // `cancellable`: false for undo and redo, which a cancel never stops.
    explicit Running(bool cancellable);
    ~Running();
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    // Call once the library holds the gesture (setMarkerImage has run):
    // false when a cancel came while the kit prepared it, and the library's
    // request is then not to run.
    bool enterLibrary();
    // The library's request has returned: a cancel now finds nothing.
    void leaveLibrary();

    // True when a cancel stopped this gesture (before or in the library).
    bool cancelled() const;
};
}  // namespace zorvse_host
