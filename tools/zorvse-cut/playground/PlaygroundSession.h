// The playground's one session over the host kit: the picture shown in the
// page, the gestures, and what the page downloads. Every call but cancel()
// holds one lock for its whole length, so requests are served one at a
// time and a gesture's answer describes that gesture's result; cancel()
// takes no lock and stops the gesture running on another thread
// ({"cancelRequested": true}, and that gesture answers "cancelled"), or
// says that none runs ({"cancelRequested": false}).
//
// Each call returns the HTTP answer: a status, a body and its type. Kit
// statuses map to 400 (bad argument), 409 (no picture yet) and 500 (no
// memory); a cancelled gesture, or one the library ran out of time on, is
// a 200 whose "outcome" says so ("cancelled", "no-result"), with nothing
// changed. A box whose result is shown with a warning is a 200 with its
// own outcome and the kit's "message": "no-object" ("no object found inside
// the box"), "whole-picture" ("the box covers the whole picture: draw it
// around the object").
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "EarlyResults.h"

inline constexpr const char* kJsonType = "application/json; charset=utf-8";

struct Reply {
    int status = 200;
    std::string body;
    // With a charset, which also keeps the HTTP library from compressing it:
    // on the loopback its brotli costs more than it saves (25 ms for 20 kB).
    std::string contentType = kJsonType;
    // When set, kept until the answer has been written to the connection.
    std::shared_ptr<void> untilSent;
};

class PlaygroundSession {
public:
    // `pictures`: files given on the command line, which the page may open.
    explicit PlaygroundSession(std::vector<std::string> pictures);
    ~PlaygroundSession();
    PlaygroundSession(const PlaygroundSession&) = delete;
    PlaygroundSession& operator=(const PlaygroundSession&) = delete;

    // Loads picture `index` of the command line; "" on success, else why.
    std::string openFile(size_t index);

    // A picture file's bytes; `name` is the file's name in a form ("" for
    // a plain body), `contentType` what the request said the bytes are.
    Reply upload(const std::string& bytes, const std::string& name = "",
                 const std::string& contentType = "");
    Reply open(const std::string& body);
    // `ticket`: the page's number for the cut, under which GET /api/early
    // finds its quick result (0: none asked for).
    Reply box(const std::string& body, long long ticket = 0);
    Reply outline(const std::string& body, long long ticket = 0);
    Reply brush(const std::string& body, long long ticket = 0);
    Reply touchUp(const std::string& body);
    Reply undo();
    Reply redo();
    Reply reset();
    Reply cancel();
    Reply state();
    // The quick result of the cut with `ticket`, once there (no lock: the
    // cut holds it); see EarlyResults.
    Reply early(long long ticket);

    Reply picture();
    Reply mask();
    Reply rawMask();  // width * height bytes, 255 = object: what the page draws with
    Reply cutout();
    Reply preview();
    Reply outlineFile();

private:
    struct LastGesture {
        std::string verb;     // "" before the first
        std::string outcome;  // "done", "cancelled", "no-result", "no-object", "whole-picture"
        double ms = 0;
        std::chrono::system_clock::time_point at;
    };

    // Runs one kit gesture (returning a kit status), times it and answers
    // with the state and outline, or the kit's message.
    template <class Call>
    Reply runGesture(const char* verb, Call call);
    // A brush through the cut, or the same strokes as a touch-up.
    Reply brushGesture(const char* verb, const std::string& body, bool touchUp, long long ticket);
    Reply noPicture(const char* verb) const;
    std::string stateJson() const;   // needs the lock
    std::string shownOutline() const;  // needs the lock
    cv::Mat shownMask() const;       // needs the lock; CV_8U 255 = object
    // `index`: the picture's place on the command line, -1 for an upload.
    void adopt(cv::Mat bgr, std::string bytes, std::string type, std::string name, int index);

    mutable std::mutex lock_;
    std::vector<std::string> files_;
    cv::Mat bgr_;
    std::string bytes_, type_, name_;
    int index_ = -1;  // of files_, -1 for an upload or no picture
    LastGesture last_;
    EarlyResults early_;
};
