// zorvse-cut session: replays a whole interactive session from a gesture
// script, one gesture a line, through the host kit (itself a plain client of
// the public header), and prints one line per gesture: its number, kind,
// time and the object's size.
//
// Script lines (numbers are integers in picture pixels; points outside the
// picture are clamped as the library clamps stroke points):
//   box X1 Y1 X2 Y2         a rectangle around the object, corners inclusive;
//                           it starts the cut afresh
//   add X Y X Y X Y ...     a closed outline adding its inside (3+ points)
//   remove X Y X Y X Y ...  a closed outline removing its inside
//   fg R X Y ...            a foreground brush of radius R along the points
//   bg R X Y ...            a background brush
//   touch-fg R X Y ...      the same brushes applied directly, without a cut
//   touch-bg R X Y ...
//   undo | redo
//   save PREFIX             writes PREFIX-mask.png, -preview.png, -cutout.png
//   # comment, and blank lines
// The whole script is checked before anything runs.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Commands.h"
#include "HostImages.h"
#include "ZORVSEHost.h"

namespace {

constexpr int kExitFailure = 1;  // unreadable input, unwritable output
constexpr int kExitScript = 2;   // a malformed script

enum class Kind { Box, Add, Remove, Fg, Bg, TouchFg, TouchBg, Undo, Redo, Save };

struct Gesture {
    Kind kind = Kind::Undo;
    int line = 0;
    int radius = 0;
    std::vector<int32_t> values;  // x, y pairs (the box: its two corners)
    std::string prefix;           // save
};

struct SessionOptions {
    std::string image, script, out;
};

const char* kindName(Kind k) {
    switch (k) {
        case Kind::Box: return "box";
        case Kind::Add: return "add";
        case Kind::Remove: return "remove";
        case Kind::Fg: return "fg";
        case Kind::Bg: return "bg";
        case Kind::TouchFg: return "touch-fg";
        case Kind::TouchBg: return "touch-bg";
        case Kind::Undo: return "undo";
        case Kind::Redo: return "redo";
        case Kind::Save: return "save";
    }
    return "?";
}

std::optional<Kind> kindOf(const std::string& word) {
    for (Kind k : {Kind::Box, Kind::Add, Kind::Remove, Kind::Fg, Kind::Bg, Kind::TouchFg,
                   Kind::TouchBg, Kind::Undo, Kind::Redo, Kind::Save})
        if (word == kindName(k)) return k;
    return std::nullopt;
}

std::optional<int32_t> parseInt(const std::string& token) {
    int32_t v = 0;
    const char* end = token.data() + token.size();
    const auto [p, ec] = std::from_chars(token.data(), end, v);
    if (ec != std::errc() || p != end) return std::nullopt;
    return v;
}

// One script line into a gesture; nullopt for comments and blank lines.
// A malformed line sets `error`.
std::optional<Gesture> parseLine(const std::string& text, int line, std::string& error) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty() || words[0][0] == '#') return std::nullopt;
    const std::optional<Kind> kind = kindOf(words[0]);
    if (!kind) {
        error = "unknown gesture '" + words[0] + "'";
        return std::nullopt;
    }
    Gesture g;
    g.kind = *kind;
    g.line = line;
    const size_t args = words.size() - 1;
    if (*kind == Kind::Save) {
        if (args != 1) error = "save takes one PREFIX";
        else g.prefix = words[1];
        return g;
    }
    if ((*kind == Kind::Undo || *kind == Kind::Redo) && args != 0) {
        error = std::string(kindName(*kind)) + " takes no arguments";
        return g;
    }
    for (size_t i = 1; i < words.size(); ++i) {
        const std::optional<int32_t> v = parseInt(words[i]);
        if (!v) {
            error = "'" + words[i] + "' is not an integer";
            return g;
        }
        g.values.push_back(*v);
    }
    switch (*kind) {
        case Kind::Undo:
        case Kind::Redo:
            break;
        case Kind::Box:
            if (args != 4) error = "box takes X1 Y1 X2 Y2";
            break;
        case Kind::Add:
        case Kind::Remove:
            if (args < 6 || args % 2 != 0)
                error = std::string(kindName(*kind)) + " takes three or more points X Y";
            break;
        default:  // the brushes
            if (args < 3 || args % 2 == 0) {
                error = std::string(kindName(*kind)) + " takes a radius R and one or more points X Y";
                break;
            }
            g.radius = g.values.front();
            g.values.erase(g.values.begin());
            if (g.radius < 1) error = "the radius " + std::to_string(g.radius) + " is below 1";
            break;
    }
    return g;
}

// Every gesture of the script, or nothing after printing the first error.
std::optional<std::vector<Gesture>> readScript(const std::string& path, bool& unreadable) {
    std::ifstream in(path);
    unreadable = !in;
    if (unreadable) {
        std::fprintf(stderr, "zorvse-cut session: cannot read the script '%s'\n", path.c_str());
        return std::nullopt;
    }
    std::vector<Gesture> gestures;
    int line = 0;
    for (std::string text; std::getline(in, text);) {
        ++line;
        std::string error;
        std::optional<Gesture> g = parseLine(text, line, error);
        if (!error.empty()) {
            std::fprintf(stderr, "zorvse-cut session: %s:%d: %s\n", path.c_str(), line,
                         error.c_str());
            return std::nullopt;
        }
        if (g) gestures.push_back(std::move(*g));
    }
    return gestures;
}

// The host's side of the session: the picture, and what the user sees, kept
// by the host kit.
class Session {
  public:
    explicit Session(const cv::Mat& bgr) : bgr_(bgr), w_(bgr.cols), h_(bgr.rows) {
        loaded_ = zorvseHostLoadBytes(w_, h_, bgr.data, bgr.step, ZORVSE_HOST_BGR) == ZORVSE_HOST_OK;
        if (!loaded_) report("load");
    }
    ~Session() { zorvseHostClose(); }

    bool loaded() const { return loaded_; }

    // Runs one gesture; a gesture the kit refuses or that gives no result
    // is reported and leaves what is shown.
    void run(const Gesture& g) {
        const int32_t* xy = g.values.data();
        const int n = static_cast<int>(g.values.size());
        int status = ZORVSE_HOST_OK;
        switch (g.kind) {
            case Kind::Box:
                status = zorvseHostBoxCut(g.values[0], g.values[1], g.values[2], g.values[3]);
                break;
            case Kind::Add: status = zorvseHostOutline(xy, n, 1); break;
            case Kind::Remove: status = zorvseHostOutline(xy, n, 0); break;
            case Kind::Fg: status = zorvseHostBrush(xy, n, g.radius, 1); break;
            case Kind::Bg: status = zorvseHostBrush(xy, n, g.radius, 0); break;
            case Kind::TouchFg: status = zorvseHostTouchUp(xy, n, g.radius, 1); break;
            case Kind::TouchBg: status = zorvseHostTouchUp(xy, n, g.radius, 0); break;
            case Kind::Undo: status = zorvseHostUndo(); break;
            case Kind::Redo: status = zorvseHostRedo(); break;
            case Kind::Save: break;
        }
        if (status != ZORVSE_HOST_OK) report(kindName(g.kind));
    }

    size_t objectPixels() const {
        const cv::Mat object = objectMask();
        return static_cast<size_t>(cv::countNonZero(object));
    }

    bool save(const std::string& prefix) const {
        const cv::Mat object = objectMask();
        std::vector<uint32_t> preview(static_cast<size_t>(w_) * h_);
        zorvseHostPreview(preview.data(), preview.size());
        bool ok = writeImage(prefix + "-mask.png", object, "mask", "session");
        ok = writeImage(prefix + "-preview.png", pictureOfWords(preview, w_, h_), "preview",
                        "session") && ok;
        ok = writeImage(prefix + "-cutout.png", cutOut(bgr_, object), "cut-out", "session") && ok;
        return ok;
    }

  private:
    // The object as 255 on 0.
    cv::Mat objectMask() const {
        cv::Mat object(h_, w_, CV_8UC1);
        zorvseHostMask(object.data, object.total(), 255, 0);
        return object;
    }

    static void report(const char* gesture) {
        std::fprintf(stderr, "zorvse-cut session: %s: %s\n", gesture, zorvseHostLastError());
    }

    const cv::Mat& bgr_;
    const int w_, h_;
    bool loaded_ = false;
};

int runSession(const SessionOptions& o) {
    bool unreadable = false;
    const std::optional<std::vector<Gesture>> script = readScript(o.script, unreadable);
    if (!script) return unreadable ? kExitFailure : kExitScript;
    const cv::Mat bgr = readPicture(o.image, "session");
    if (bgr.empty()) return kExitFailure;

    Session session(bgr);
    if (!session.loaded()) return kExitFailure;
    bool ok = true;
    int number = 0;
    for (const Gesture& g : *script) {
        if (g.kind == Kind::Save) {
            ok = session.save(g.prefix) && ok;
            continue;
        }
        const auto start = std::chrono::steady_clock::now();
        session.run(g);
        const double ms = std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - start).count();
        std::printf("%3d  %-8s %9.1f ms %10zu px\n", ++number, kindName(g.kind), ms,
                    session.objectPixels());
    }
    if (!o.out.empty()) ok = session.save(o.out) && ok;
    return ok ? 0 : kExitFailure;
}

}  // namespace

void addSessionCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<SessionOptions>();
    CLI::App* session =
        app.add_subcommand("session", "replay a gesture script: a whole interactive session");
    session->add_option("IMAGE", options->image, "the picture (any format OpenCV reads)")
        ->required();
    session->add_option("SCRIPT", options->script,
                        "the gestures, one a line: box, add, remove, fg, bg, touch-fg, "
                        "touch-bg, undo, redo, save (see the README)")
        ->required();
    session->add_option("--out", options->out,
                        "at the end, write PREFIX-mask.png, PREFIX-preview.png, PREFIX-cutout.png");
    session->callback([options, &exitCode] { exitCode = runSession(*options); });
}
