/*
 * Answers the playground's requests by driving the host kit, whose calls take no session handle,
 * and keeping beside it the picture's pixels, its original bytes and the last gesture. A picture
 * goes into the kit first and into the session's fields only once the kit accepts it, so the two
 * describe the same picture. A gesture takes the lock, checks that a picture is there, parses its
 * body against the picture's size and runs its kit call through runGesture(), which answers with
 * the new state and outline. Downloads are built on request from the kit's current result or from
 * the stored bytes.
 */
#include "PlaygroundSession.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <utility>

#include "../HostImages.h"
#include "Encoding.h"
#include "GestureRequests.h"
#include "UploadedPicture.h"
#include "ZORVSEHost.h"

using nlohmann::json;

namespace {

// `body` must already be serialized JSON; the content type stays at Reply's default, kJsonType.
Reply jsonReply(int status, std::string body) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

Reply errorReply(int status, const std::string& message) {
    return jsonReply(status, errorJson(message));
}

// An empty string from encodePng() counts as failure; `what` names the download in that error.
Reply pngReply(const cv::Mat& image, const char* what) {
    std::string png = encodePng(image);
    if (png.empty()) return errorReply(500, std::string(what) + ": the PNG could not be encoded");
    Reply r;
    r.body = std::move(png);
    r.contentType = "image/png";
    return r;
}

// The HTTP status of a kit status that is not a success or a no-change outcome.
int httpStatusOf(int kitStatus) {
    // Upload passes in whatever is not OK, so there even a status that has a gesture outcome, such
    // as cancelled, becomes 500.
    switch (kitStatus) {
        case ZORVSE_HOST_BAD_ARGUMENT: return 400;
        case ZORVSE_HOST_BAD_STATE: return 409;
        default: return 500;
    }
}

// The "outcome" of a gesture's kit status; null for a failure.
const char* outcomeOf(int kitStatus) {
    // The null tells runGesture() to send an error reply instead of a state.
    switch (kitStatus) {
        case ZORVSE_HOST_OK: return "done";
        case ZORVSE_HOST_CANCELLED: return "cancelled";
        case ZORVSE_HOST_NO_RESULT: return "no-result";
        case ZORVSE_HOST_NO_OBJECT: return "no-object";
        case ZORVSE_HOST_WHOLE_PICTURE: return "whole-picture";
        default: return nullptr;
    }
}

// A kit message for the user: without the call it names first
// ("boxCut: no object found inside the box").
std::string withoutCallName(const std::string& message) {
    // Cuts at the first ": " only, so a later colon in the message survives; a message without one
    // is returned whole.
    const size_t colon = message.find(": ");
    return colon == std::string::npos ? message : message.substr(colon + 2);
}

std::string isoTime(std::chrono::system_clock::time_point t) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm utc{};
    // gmtime_r fills the local struct, so threads share no static buffer. With a four-digit year
    // the text is 20 characters plus the terminator, well within 32.
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The span of a cut with the page's ticket on the quick-result board.
class Ticket {
public:
    Ticket(EarlyResults& board, long long ticket) : board_(board), ticket_(ticket) {
        // Zero and negative tickets never reach the board, which matches early() refusing to wait
        // for them.
        if (ticket_ > 0) board_.begin(ticket_);
    }
    // Runs on every way out of a cut, including a missing picture or a body that does not parse,
    // so each begin() gets its end().
    ~Ticket() {
        if (ticket_ > 0) board_.end(ticket_);
    }
    // A copy would call end() a second time for one begin().
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;

private:
    EarlyResults& board_;
    long long ticket_;
};

// A quick result is waited for this long at most.
constexpr std::chrono::milliseconds kEarlyWait{10000};

// "/a/b.png" gives "b.png"; a path without a slash is returned unchanged.
std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

PlaygroundSession::PlaygroundSession(std::vector<std::string> pictures)
    : files_(std::move(pictures)) {}

// Takes no lock, so no request may still be running when the session is destroyed.
PlaygroundSession::~PlaygroundSession() { zorvseHostClose(); }

// The caller holds the lock and has already loaded the same pixels into the kit. The last gesture
// is cleared because it belonged to the previous picture.
void PlaygroundSession::adopt(cv::Mat bgr, std::string bytes, std::string type, std::string name,
                              int index) {
    bgr_ = std::move(bgr);
    index_ = index;
    bytes_ = std::move(bytes);
    type_ = std::move(type);
    name_ = std::move(name);
    last_ = LastGesture{};
}

std::string PlaygroundSession::openFile(size_t index) {
    std::lock_guard<std::mutex> hold(lock_);
    if (index >= files_.size()) return "no picture " + std::to_string(index);
    const std::string& path = files_[index];
    UploadedPicture p = readPictureFile(path);
    if (!p.error.empty()) return p.error;
    if (zorvseHostLoadBytes(p.bgr.cols, p.bgr.rows, p.bgr.data, p.bgr.step, ZORVSE_HOST_BGR) !=
        ZORVSE_HOST_OK)
        return zorvseHostLastError();
    // The file's own bytes are kept next to the decoded pixels because picture() serves them as
    // they are, not a re-encoding.
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    adopt(std::move(p.bgr), std::move(bytes), p.contentType, baseName(path),
          static_cast<int>(index));
    return "";
}

Reply PlaygroundSession::upload(const std::string& bytes, const std::string& name,
                                const std::string& contentType) {
    // Decoding needs nothing from the session, so it runs before the lock is taken and a large
    // file does not hold up other requests meanwhile.
    UploadedPicture p = decodeUpload(bytes, name, contentType);
    if (!p.error.empty()) return errorReply(p.status, p.error);
    std::lock_guard<std::mutex> hold(lock_);
    // The kit keeps the old picture when it refuses the new one.
    const int status =
        zorvseHostLoadBytes(p.bgr.cols, p.bgr.rows, p.bgr.data, p.bgr.step, ZORVSE_HOST_BGR);
    // Returning before adopt() leaves the session's fields on the old picture too.
    if (status != ZORVSE_HOST_OK)
        return errorReply(httpStatusOf(status), std::string("upload: ") + zorvseHostLastError());
    // The client's file name serves error messages only; the state shows "upload", and index -1
    // becomes a null "pictureIndex".
    adopt(std::move(p.bgr), bytes, p.contentType, "upload", -1);
    return jsonReply(200, stateJson());
}

Reply PlaygroundSession::open(const std::string& body) {
    int index = 0;
    {
        // The lock is held for this block only: openFile() takes the same mutex, which is not
        // recursive, so still holding it there would deadlock.
        std::lock_guard<std::mutex> hold(lock_);
        const std::string error = parseOpenRequest(body, static_cast<int>(files_.size()), index);
        if (!error.empty()) return errorReply(400, error);
    }
    const std::string error = openFile(static_cast<size_t>(index));
    if (!error.empty()) return errorReply(400, "open: " + error);
    std::lock_guard<std::mutex> hold(lock_);
    return jsonReply(200, stateJson());
}

Reply PlaygroundSession::noPicture(const char* verb) const {
    return errorReply(409, std::string(verb) + ": no picture yet; upload one first");
}

// Needs the lock held by the caller, since the kit's last error, the state and the outline are
// read after the call and must belong to it.
template <class Call>
Reply PlaygroundSession::runGesture(const char* verb, Call call) {
    // The steady clock measures the duration, so a change of the system time cannot distort it;
    // only the kit call is timed, not the parsing or the outline.
    const auto start = std::chrono::steady_clock::now();
    const int status = call();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const char* outcome = outcomeOf(status);
    // A failure returns before last_ is set, so the state goes on reporting the previous gesture.
    if (!outcome) return errorReply(httpStatusOf(status), zorvseHostLastError());
    // A warning: the result is shown, and the kit says what is odd about it.
    const std::string message = status != ZORVSE_HOST_OK && zorvseHostShowsResult(status)
                                    ? withoutCallName(zorvseHostLastError())
                                    : "";
    // Set before stateJson() is called, which reads it for "lastGesture".
    last_ = {verb, outcome, ms, std::chrono::system_clock::now()};
    // In the server's own words: the library logs any stop as a time-out.
    if (status == ZORVSE_HOST_CANCELLED)
        std::fprintf(stderr, "zorvse-cut serve: %s cancelled after %.0f ms: nothing changed\n",
                     verb, ms);
    // The state object, with the outcome, the message and the outline shown
    // spliced in.
    std::string body = stateJson();
    // Drops the closing brace so that members can follow: {"width":4} would become
    // {"width":4,"outcome":"done","outline":[]}. The outcome is one of a few fixed words and needs
    // no escaping, while the message goes through json for its quotes.
    body.pop_back();
    body += ",\"outcome\":\"";
    body += outcome;
    body += '"';
    if (!message.empty()) body += ",\"message\":" + json(message).dump();
    body += ",\"outline\":";
    body += shownOutline();
    body += '}';
    return jsonReply(200, std::move(body));
}

Reply PlaygroundSession::box(const std::string& body, long long ticket) {
    std::lock_guard<std::mutex> hold(lock_);
    // Declared after the lock, so begin() waits until this cut owns the session and end() runs
    // before the lock is released.
    const Ticket cut(early_, ticket);
    if (bgr_.empty()) return noPicture("box");
    BoxRequest r;
    const std::string error = parseBoxRequest(body, bgr_.cols, bgr_.rows, r);
    if (!error.empty()) return errorReply(400, error);
    return runGesture("box", [&] { return zorvseHostBoxCut(r.x1, r.y1, r.x2, r.y2); });
}

Reply PlaygroundSession::outline(const std::string& body, long long ticket) {
    std::lock_guard<std::mutex> hold(lock_);
    const Ticket cut(early_, ticket);
    if (bgr_.empty()) return noPicture("outline");
    OutlineRequest r;
    const std::string error = parseOutlineRequest(body, bgr_.cols, bgr_.rows, r);
    if (!error.empty()) return errorReply(400, error);
    return runGesture("outline", [&] {
        // The count passed is the number of elements in the flat vector.
        return zorvseHostOutline(r.xy.data(), static_cast<int>(r.xy.size()), r.add ? 1 : 0);
    });
}

Reply PlaygroundSession::brush(const std::string& body, long long ticket) {
    return brushGesture("brush", body, false, ticket);
}

// Ticket 0 keeps touch-ups off the quick-result board.
Reply PlaygroundSession::touchUp(const std::string& body) { return brushGesture("touchup", body, true, 0); }

Reply PlaygroundSession::brushGesture(const char* verb, const std::string& body, bool touchUp,
                                      long long ticket) {
    std::lock_guard<std::mutex> hold(lock_);
    const Ticket cut(early_, ticket);
    if (bgr_.empty()) return noPicture(verb);
    BrushRequest r;
    const std::string error = parseBrushRequest(verb, body, bgr_.cols, bgr_.rows, r);
    if (!error.empty()) return errorReply(400, error);
    // Both kit functions have the same signature, so one call below serves the two gestures;
    // `verb` keeps their errors and "lastGesture" apart.
    const auto paint = touchUp ? zorvseHostTouchUp : zorvseHostBrush;
    return runGesture(verb, [&] {
        return paint(r.xy.data(), static_cast<int>(r.xy.size()), r.radius, r.foreground ? 1 : 0);
    });
}

// The kit keeps the history. Like a cut, an undo is timed and becomes the "lastGesture", but it
// has no ticket.
Reply PlaygroundSession::undo() {
    std::lock_guard<std::mutex> hold(lock_);
    if (bgr_.empty()) return noPicture("undo");
    return runGesture("undo", [] { return zorvseHostUndo(); });
}

Reply PlaygroundSession::redo() {
    std::lock_guard<std::mutex> hold(lock_);
    if (bgr_.empty()) return noPicture("redo");
    return runGesture("redo", [] { return zorvseHostRedo(); });
}

Reply PlaygroundSession::reset() {
    std::lock_guard<std::mutex> hold(lock_);
    if (bgr_.empty()) return noPicture("reset");
    return runGesture("reset", [] { return zorvseHostReset(); });
}

Reply PlaygroundSession::cancel() {
    // No lock: the gesture to stop holds it. False: none ran (or it had
    // already kept its result), and nothing stays pending for the next one.
    const bool stopping = zorvseHostCancel() == 1;
    return jsonReply(200, stopping ? "{\"cancelRequested\":true}" : "{\"cancelRequested\":false}");
}

Reply PlaygroundSession::early(long long ticket) {
    if (ticket <= 0) return errorReply(400, "early: the ticket must be a positive integer");
    // Blocks this request's thread for up to kEarlyWait; taking lock_ here would delay the answer
    // until the cut had finished.
    EarlyResults::Answer answer = early_.await(ticket, kEarlyWait);
    Reply r = jsonReply(200, std::move(answer.json));
    r.untilSent = std::move(answer.sent);
    return r;
}

Reply PlaygroundSession::state() {
    std::lock_guard<std::mutex> hold(lock_);
    return jsonReply(200, stateJson());
}

std::string PlaygroundSession::stateJson() const {
    json pictures = json::array();
    for (const std::string& f : files_) pictures.push_back(baseName(f));
    // Before the first picture the empty matrix gives width 0 and height 0, with "picture" and
    // "pictureIndex" null.
    json s = {{"width", bgr_.cols},
              {"height", bgr_.rows},
              {"picture", bgr_.empty() ? json(nullptr) : json(name_)},
              {"pictures", pictures},
              {"pictureIndex", index_ < 0 ? json(nullptr) : json(index_)},
              {"hasResult", zorvseHostHasResult() == 1},
              {"canUndo", zorvseHostCanUndo() == 1},
              {"canRedo", zorvseHostCanRedo() == 1}};
    if (last_.verb.empty())
        s["lastGesture"] = nullptr;
    else
        s["lastGesture"] = {{"verb", last_.verb},
                            {"outcome", last_.outcome},
                            {"ms", last_.ms},
                            {"at", isoTime(last_.at)}};
    return s.dump();
}

std::string PlaygroundSession::shownOutline() const {
    // The first call only asks for the count, the second fills the buffer. If there is nothing, or
    // the second count differs, "[]" keeps the JSON it is spliced into valid.
    const int total = zorvseHostOutlines(nullptr, 0);
    if (total <= 0) return "[]";
    std::vector<int32_t> flat(static_cast<size_t>(total));
    if (zorvseHostOutlines(flat.data(), total) != total) return "[]";
    return outlineJson(flat);
}

cv::Mat PlaygroundSession::shownMask() const {
    // A newly allocated matrix has no padding between rows, so total() is also its size in bytes.
    // An empty matrix returned from here means failure, and callers then read the kit's last
    // error.
    cv::Mat mask(bgr_.rows, bgr_.cols, CV_8UC1);
    if (zorvseHostMask(mask.data, mask.total(), 255, 0) != ZORVSE_HOST_OK) return {};
    return mask;
}

Reply PlaygroundSession::picture() {
    std::lock_guard<std::mutex> hold(lock_);
    if (bgr_.empty()) return noPicture("picture");
    Reply r;
    r.body = bytes_;
    r.contentType = type_;
    return r;
}

Reply PlaygroundSession::mask() {
    std::lock_guard<std::mutex> hold(lock_);
    if (bgr_.empty()) return noPicture("mask");
    const cv::Mat m = shownMask();
    if (m.empty()) return errorReply(500, std::string("mask: ") + zorvseHostLastError());
    return pngReply(m, "mask");
}

Reply PlaygroundSession::rawMask() {
    std::lock_guard<std::mutex> hold(lock_);
    if (bgr_.empty()) return noPicture("mask");
    Reply r;
    // The kit writes straight into the body, one byte per pixel: 640 x 480 gives 307200 bytes.
    r.body.resize(bgr_.total());
    if (zorvseHostMask(reinterpret_cast<uint8_t*>(r.body.data()), r.body.size(), 255, 0) != ZORVSE_HOST_OK)
        return errorReply(500, std::string("mask: ") + zorvseHostLastError());
    r.contentType = "application/octet-stream";
    return r;
}

Reply PlaygroundSession::cutout() {
    std::lock_guard<std::mutex> hold(lock_);
    if (bgr_.empty()) return noPicture("cutout");
    const cv::Mat m = shownMask();
    if (m.empty()) return errorReply(500, std::string("cutout: ") + zorvseHostLastError());
    return pngReply(cutOut(bgr_, m), "cutout");
}

Reply PlaygroundSession::preview() {
    std::lock_guard<std::mutex> hold(lock_);
    if (bgr_.empty()) return noPicture("preview");
    // One 32-bit word per pixel, so the size handed to the kit counts words, not bytes.
    std::vector<uint32_t> words(bgr_.total());
    if (zorvseHostPreview(words.data(), words.size()) != ZORVSE_HOST_OK)
        return errorReply(500, std::string("preview: ") + zorvseHostLastError());
    return pngReply(pictureOfWords(words, bgr_.cols, bgr_.rows), "preview");
}

Reply PlaygroundSession::outlineFile() {
    std::lock_guard<std::mutex> hold(lock_);
    if (bgr_.empty()) return noPicture("outline");
    // The same JSON as a gesture's "outline" member, so having no outline is a 200 with "[]", not
    // an error.
    return jsonReply(200, shownOutline());
}
