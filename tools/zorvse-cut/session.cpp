// zorvse-cut session: replays a whole interactive session from a gesture
// script, one gesture a line, through the host kit (itself a plain client of
// the public header), and prints one line per gesture: its number, kind,
// time and the object's size.
//
// The script's lines, how the replay stops and the exit statuses are in
// kSessionHelp below, which --help shows.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "Commands.h"
#include "ExitStatus.h"
#include "HostImages.h"
#include "Integers.h"
#include "Interrupt.h"
#include "ZORVSEHost.h"

namespace {

// Turns a text script into a list of gestures and plays them against the host kit. The script is
// parsed completely before the picture is loaded, so a malformed line stops the run with nothing
// done. Session wraps the kit's calls, which take no handle and so share one state, and Replay
// feeds it the gestures in order, turning kit statuses into exit statuses. runSession joins these
// steps, and after a replay without failure or cancellation it writes the final files if they were
// asked for.
enum class Kind { Box, Add, Remove, Fg, Bg, TouchFg, TouchBg, Undo, Redo, Save };

// One parsed script line. Which fields count depends on kind: radius stays 0 except for the four
// brushes, values is empty for undo, redo and save, and prefix is set for save alone. line counts
// from 1 and serves the messages.
struct Gesture {
    Kind kind = Kind::Undo;
    int line = 0;
    int radius = 0;
    std::vector<int32_t> values;  // x, y pairs (the box: its two corners)
    std::string prefix;           // save
};

// An empty out means that nothing is written at the end.
struct SessionOptions {
    std::string image, script, out;
};

// These are the script's own words: kindOf searches them to read a line, and the printed lines and
// messages use them too, so changing one changes the script language.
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
    // Reached only by a value outside the enumerators; a default label instead would silence the
    // compiler's warning about a kind left out of the switch.
    return "?";
}

// The match is exact, case included. A new Kind must be added to this list as well as to kindName,
// or its word is refused as unknown.
std::optional<Kind> kindOf(const std::string& word) {
    for (Kind k : {Kind::Box, Kind::Add, Kind::Remove, Kind::Fg, Kind::Bg, Kind::TouchFg,
                   Kind::TouchBg, Kind::Undo, Kind::Redo, Kind::Save})
        if (word == kindName(k)) return k;
    return std::nullopt;
}

// One script line into a gesture; nullopt for comments and blank lines.
// A malformed line sets `error`.
std::optional<Gesture> parseLine(const std::string& text, int line, std::string& error) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    // Extraction with >> never yields an empty word, so words[0][0] exists. A '#' starts a comment
    // at the front of the line only; further along it is an ordinary argument.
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
    // Handled before the integer loop because the prefix is text. Words are split at white space,
    // so a prefix containing a space counts as two arguments and is refused.
    if (*kind == Kind::Save) {
        if (args != 1) error = "save takes one PREFIX";
        else g.prefix = words[1];
        // From here on a gesture may be returned together with an error, so the caller has to look
        // at error first.
        return g;
    }
    // Tested ahead of the integer loop so that "undo now" is told that undo takes no arguments,
    // not that "now" is a bad number.
    if ((*kind == Kind::Undo || *kind == Kind::Redo) && args != 0) {
        error = std::string(kindName(*kind)) + " takes no arguments";
        return g;
    }
    for (size_t i = 1; i < words.size(); ++i) {
        // The half-filled gesture returned here is rejected only through the text parseInteger
        // puts in error.
        const std::optional<int32_t> v = parseInteger(words[i], error);
        if (!v) return g;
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
            // Three points are six numbers, and an odd count would leave an x without its y: 4 or
            // 7 numbers are refused, 6 or 8 pass.
            if (args < 6 || args % 2 != 0)
                error = std::string(kindName(*kind)) + " takes three or more points X Y";
            break;
        default:  // the brushes
            // A radius plus whole pairs makes an odd count, at least 3. "fg 5 10 20" has args = 3
            // and ends as radius 5 with values {10, 20}.
            if (args < 3 || args % 2 == 0) {
                error = std::string(kindName(*kind)) + " takes a radius R and one or more points X Y";
                break;
            }
            // The radius is moved out so that values holds nothing but x, y pairs, as Session::run
            // passes the whole vector on as points.
            g.radius = g.values.front();
            g.values.erase(g.values.begin());
            if (g.radius < 1) error = "the radius " + std::to_string(g.radius) + " is below 1";
            break;
    }
    return g;
}

// Every gesture of the script, or nothing after printing the first error.
std::optional<std::vector<Gesture>> readScript(const std::string& path, bool& unreadable) {
    std::error_code ec;
    // The overload with ec doesn't throw; a missing path gives false and is caught by the stream
    // test. Directories need their own test because on some systems opening one succeeds and it
    // would then read as an empty script.
    const bool directory = std::filesystem::is_directory(path, ec);
    std::ifstream in(path);
    // Tells the caller which kind of failure a nullopt stands for: an unreadable script and a
    // malformed one have different exit statuses.
    unreadable = directory || !in;
    if (unreadable) {
        std::fprintf(stderr, "zorvse-cut session: cannot read the script '%s': %s\n", path.c_str(),
                     directory ? "it is a directory" : "no such file, or not readable");
        return std::nullopt;
    }
    std::vector<Gesture> gestures;
    int line = 0;
    for (std::string text; std::getline(in, text);) {
        // Blank and comment lines are counted too, so the numbers in messages match those of a
        // text editor.
        ++line;
        std::string error;
        std::optional<Gesture> g = parseLine(text, line, error);
        // Checked before g is used, since parseLine can hand back a gesture along with an error.
        if (!error.empty()) {
            std::fprintf(stderr, "zorvse-cut session: %s:%d: %s\n", path.c_str(), line,
                         error.c_str());
            return std::nullopt;
        }
        if (g) gestures.push_back(std::move(*g));
    }
    return gestures;
}

// The kit's message without the name of its call ("boxCut: ..."): the
// script's own word for the gesture is printed instead.
std::string withoutCallName(const std::string& message) {
    // The prefix is cut only if no space comes before the colon, that is, if it is a single word.
    // "boxCut: too small" has its colon at 6 and first space at 7 and becomes "too small"; "bad
    // box: too small" has a space at 3 and stays whole.
    const size_t colon = message.find(": ");
    if (colon == std::string::npos || message.find(' ') < colon) return message;
    return message.substr(colon + 2);
}

// The host's side of the session: the picture, and what the user sees, kept
// by the host kit.
class Session {
  public:
    // Keeps a reference to bgr, not a copy, so the caller's Mat must outlive the Session. bgr.step
    // is passed because the rows of a Mat may be padded.
    explicit Session(const cv::Mat& bgr) : bgr_(bgr), w_(bgr.cols), h_(bgr.rows) {
        loaded_ = zorvseHostLoadBytes(w_, h_, bgr.data, bgr.step, ZORVSE_HOST_BGR) == ZORVSE_HOST_OK;
        if (!loaded_) std::fprintf(stderr, "zorvse-cut session: %s\n", zorvseHostLastError());
    }
    // Closes the kit on every return from runSession once the Session exists, also when loading
    // failed.
    ~Session() { zorvseHostClose(); }

    bool loaded() const { return loaded_; }

    // Runs one gesture; returns the kit's status.
    int run(const Gesture& g) {
        const int32_t* xy = g.values.data();
        // Counts numbers, not points: an outline of three points gives n = 6.
        const int n = static_cast<int>(g.values.size());
        switch (g.kind) {
            case Kind::Box:
                // The four indexes rely on parseLine having refused a box without exactly four
                // numbers.
                return zorvseHostBoxCut(g.values[0], g.values[1], g.values[2], g.values[3]);
            case Kind::Add:
                return zorvseHostOutline(xy, n, 1);
            case Kind::Remove:
                return zorvseHostOutline(xy, n, 0);
            case Kind::Fg:
                return zorvseHostBrush(xy, n, g.radius, 1);
            case Kind::Bg:
                return zorvseHostBrush(xy, n, g.radius, 0);
            case Kind::TouchFg:
                return zorvseHostTouchUp(xy, n, g.radius, 1);
            case Kind::TouchBg:
                return zorvseHostTouchUp(xy, n, g.radius, 0);
            case Kind::Undo:
                return zorvseHostUndo();
            case Kind::Redo:
                return zorvseHostRedo();
            // Replay::step sends saves to save() and never brings them here.
            case Kind::Save: break;
        }
        return ZORVSE_HOST_OK;
    }

    long long objectPixels() const { return zorvseHostObjectPixels(); }

    // Writes the three files; `context` leads each message of a failure.
    bool save(const std::string& prefix, const std::string& context) const {
        const cv::Mat object = objectMask();
        // The cast comes first so that the product is computed in size_t and not in int.
        std::vector<uint32_t> preview(static_cast<size_t>(w_) * h_);
        zorvseHostPreview(preview.data(), preview.size());
        const char* c = context.c_str();
        bool ok = writeImage(prefix + "-mask.png", object, "mask", c);
        // The write stands before "&& ok" so that it happens even when an earlier one failed; the
        // other way round, short-circuiting would skip the remaining files.
        ok = writeImage(prefix + "-preview.png", pictureOfWords(preview, w_, h_), "preview", c) &&
             ok;
        ok = writeImage(prefix + "-cutout.png", cutOut(bgr_, object), "cut-out", c) && ok;
        return ok;
    }

  private:
    // The object as 255 on 0.
    cv::Mat objectMask() const {
        // A freshly allocated Mat has no gaps between its rows, so the kit can fill it as one run
        // of total() bytes.
        cv::Mat object(h_, w_, CV_8UC1);
        zorvseHostMask(object.data, object.total(), 255, 0);
        return object;
    }

    const cv::Mat& bgr_;
    const int w_, h_;
    bool loaded_ = false;
};

// Replays the gestures in order and prints a line for each one whose result
// is shown; stops at the first line that fails. Returns the exit status.
class Replay {
  public:
    Replay(Session& session, const std::string& script) : session_(session), script_(script) {}

    // `unwritten` names what the stop leaves unwritten ("" for nothing).
    // Ctrl+C (`ctrlC`) cancels the gesture running and stops the replay.
    int run(const std::vector<Gesture>& gestures, const std::string& unwritten,
            const CtrlCCancels& ctrlC) {
        for (const Gesture& g : gestures) {
            // Looks for Ctrl+C before each gesture, which catches a press that came while no
            // gesture was running, for instance during a save. That save still finishes; the next
            // line doesn't start.
            const int status = ctrlC.pressed() ? kExitCancelled : step(g);
            if (status == kExitCancelled) {
                std::fprintf(stderr, "zorvse-cut session: cancelled (Ctrl+C) at line %d of %s%s\n",
                             g.line, script_.c_str(), unwritten.c_str());
                return status;
            }
            if (status != kExitSuccess) {
                std::fprintf(stderr, "zorvse-cut session: the replay stopped at line %d of %s%s\n",
                             g.line, script_.c_str(), unwritten.c_str());
                return status;
            }
        }
        return kExitSuccess;
    }

  private:
    int step(const Gesture& g) {
        // A save is neither timed nor numbered and prints no result line.
        if (g.kind == Kind::Save)
            return session_.save(g.prefix, "session: " + where(g) + ": save") ? kExitSuccess
                                                                              : kExitFailure;
        const auto start = std::chrono::steady_clock::now();
        const int status = session_.run(g);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        // Tested before the check for a shown result, so that a cancelled gesture isn't reported
        // as a failed one.
        if (status == ZORVSE_HOST_CANCELLED) return kExitCancelled;
        if (!zorvseHostShowsResult(status)) {
            report(g, "", withoutCallName(zorvseHostLastError()));
            return kExitFailure;
        }
        const long long pixels = session_.objectPixels();
        std::printf("%3d  %-8s %9.1f ms %10lld px\n", ++number_, kindName(g.kind), ms, pixels);
        if (status == ZORVSE_HOST_WHOLE_PICTURE) report(g, "warning: ", kWholePictureMessage);
        // A box over the whole picture that finds nothing is told as such too.
        if (g.kind == Kind::Box && pixels == 0) {
            // Only a box fails on an empty object; a remove or an undo may rightly leave 0 pixels.
            // The result line with its 0 px has been printed by now.
            report(g, "", kNoObjectMessage);
            return kExitNoObject;
        }
        return kExitSuccess;
    }

    std::string where(const Gesture& g) const { return script_ + ":" + std::to_string(g.line); }

    void report(const Gesture& g, const char* severity, const std::string& message) const {
        std::fprintf(stderr, "zorvse-cut session: %s: %s: %s%s\n", where(g).c_str(),
                     kindName(g.kind), severity, message.c_str());
    }

    Session& session_;
    const std::string script_;
    int number_ = 0;
};

int runSession(const SessionOptions& o) {
    // Declared first and so destroyed last, which keeps it in place until the Session has closed
    // the kit.
    const CtrlCCancels ctrlC(&zorvseHostCancel);
    bool unreadable = false;
    const std::optional<std::vector<Gesture>> script = readScript(o.script, unreadable);
    if (!script) return unreadable ? kExitFailure : kExitUsage;
    const cv::Mat bgr = readPicture(o.image, "session");
    if (bgr.empty()) return kExitFailure;

    // bgr is declared above session and is therefore destroyed after it, as the reference inside
    // Session needs.
    Session session(bgr);
    if (!session.loaded()) return kExitFailure;
    const int status = Replay(session, o.script)
                           .run(*script, o.out.empty() ? "" : "; --out was not written", ctrlC);
    if (status != kExitSuccess) return status;
    // The replay looks for Ctrl+C before a gesture, so a press during a final save line, or with a
    // script that has no gestures, is noticed here, before --out is written.
    if (ctrlC.pressed()) {
        std::fprintf(stderr, "zorvse-cut session: cancelled (Ctrl+C) after the last line%s\n",
                     o.out.empty() ? "" : "; --out was not written");
        return kExitCancelled;
    }
    if (!o.out.empty() && !session.save(o.out, "session")) return kExitFailure;
    return kExitSuccess;
}

constexpr const char* kSessionHelp =
    R"(Script lines (integers in picture pixels; points outside the picture are clamped):
  box X1 Y1 X2 Y2          a rectangle around the object, corners inclusive
  add X Y X Y X Y ...      a closed outline (3 or more points) adding its inside
  remove X Y X Y X Y ...   a closed outline removing its inside
  fg R X Y ..., bg R X Y ...              a brush of radius R along the points
  touch-fg R X Y ..., touch-bg R X Y ...  the same brushes, straight onto the mask
  undo, redo               a step through the history
  save PREFIX              writes PREFIX-mask.png, -preview.png, -cutout.png
  # comment, and blank lines
The whole script is checked before anything runs. The replay stops at the first
line that fails and names it; --out is then not written. A box that covers the
whole picture gets the warning "the box covers the whole picture: draw it
around the object" and the replay goes on.

Exit status:
  0  every line ran, and every file asked for was written
  1  the picture or the script cannot be read, a file cannot be written, or a
     gesture was refused or gave no result
  2  a bad command line, or a malformed script line: nothing runs
  3  a box found no object inside it ("no object found inside the box")
  130  cancelled with Ctrl+C: the gesture running is stopped ("cancelled at
     line N"), nothing more runs or is written; a second Ctrl+C ends the
     program at once
)";

}  // namespace

void addSessionCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<SessionOptions>();
    CLI::App* session =
        app.add_subcommand("session", "replay a gesture script: a whole interactive session");
    session->footer(kSessionHelp);
    session->add_option("IMAGE", options->image, "the picture (any format OpenCV reads)")
        ->required();
    session
        ->add_option("SCRIPT", options->script,
                     "the gestures, one a line: box, add, remove, fg, bg, touch-fg, "
                     "touch-bg, undo, redo, save (see below)")
        ->required();
    session->add_option("--out", options->out,
                        "at the end, write PREFIX-mask.png, PREFIX-preview.png, PREFIX-cutout.png");
    // The callback shares ownership of the options, which CLI11 fills after this function returns;
    // exitCode stays the caller's variable and must still exist then.
    session->callback([options, &exitCode] { exitCode = runSession(*options); });
}
