// zorvse-cut serve: the web playground. A local HTTP server with one page
// to try every gesture on a photo in the browser, and the JSON API the page
// uses (listed in the help below and in README.md).
#include <cstdio>
#include <memory>

#include "Commands.h"
#include "playground/PlaygroundServer.h"

namespace {

// Ties the playground server to the command line. The options are bound to one shared settings
// object, which CLI11 fills while parsing, after this function has returned. When the subcommand
// was given, its callback then completes the settings and runs the server, and the server's return
// value becomes the program's exit code.
constexpr const char* kServeHelp = R"(The web playground: serves a page at http://HOST:PORT/ to try every gesture on a
photo (box, outlines, brushes, touch-up, undo/redo) and the JSON API it uses.
One picture per server: an upload replaces it. Requests are served one at a
time, except /api/cancel. Points must lie inside the picture (else 400).

API (JSON bodies; errors are 4xx with {"error": "..."}):
  POST /api/upload       the PNG or JPEG file's bytes as the body, or a multipart form
                         with the file in its part "file" (curl -F file=@photo.png); 413
                         over --max-upload, or for a picture above 100 megapixels
  POST /api/open         {"index": N}: picture N of the command line
  POST /api/box          {"x1": X, "y1": Y, "x2": X, "y2": Y}
  POST /api/outline      {"mode": "add"|"remove", "points": [[x, y], ...]}
  POST /api/brush        {"mode": "fg"|"bg", "radius": R, "points": [[x, y], ...]}
  POST /api/touchup      the same as brush, painted onto the mask without a cut
  POST /api/undo, /api/redo, /api/reset, /api/cancel
  GET  /api/state        size, hasResult, canUndo, canRedo, lastGesture
  GET  /api/picture, /api/mask.png, /api/cutout.png, /api/preview.png, /api/outline.json
  GET  /api/mask.raw     the mask as width * height bytes, 255 = object
Gestures answer with the state, "outcome" ("done", "cancelled", "no-result"; for
a box shown with a warning "no-object" or "whole-picture" and its "message") and
"outline" (the shown outline: a list of contours, each a list of [x, y]).

Exit status:
  0  stopped by Ctrl+C or SIGTERM
  1  the first IMAGE cannot be read, or the port cannot be listened on
  2  a bad command line
)";

}  // namespace

void addServeCommand(CLI::App& app, int& exitCode) {
    // Held by shared_ptr because CLI11 keeps references to these fields and writes them during the
    // later parse; plain locals would be gone by then.
    auto options = std::make_shared<ServeOptions>();
    // The limit is kept in bytes but asked for in MiB, so the default is shifted down here and the
    // parsed value shifted back up in the callback: 3 MiB becomes 3 << 20 = 3145728 bytes.
    auto megabytes = std::make_shared<size_t>(options->maxUploadBytes >> 20);
    CLI::App* serve = app.add_subcommand("serve", "run the web playground on a local port");
    serve->footer(kServeHelp);
    serve->add_option("IMAGE", options->images,
                      "pictures the page can open; the first is loaded at start");
    serve->add_option("--port", options->port, "port to listen on (0: any free port)")
        ->capture_default_str()
        ->check(CLI::Range(0, 65535));
    serve->add_option("--host", options->host, "address to listen on")->capture_default_str();
    serve->add_option("--max-upload", *megabytes, "largest upload body in MiB")
        ->capture_default_str()
        ->check(CLI::Range(size_t{1}, size_t{4096}));
    // Capturing the two pointers by value keeps the settings alive as long as the callback.
    // exitCode is captured by reference, so the caller's variable must outlive the parse.
    serve->callback([options, megabytes, &exitCode] {
        options->maxUploadBytes = *megabytes << 20;
        exitCode = runPlayground(*options);
    });
}
