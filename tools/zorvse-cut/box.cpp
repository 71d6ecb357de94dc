// zorvse-cut box: cut out the object inside a rectangle and write the mask,
// the outlined preview, the cut-out and the outline.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Commands.h"
#include "ExitStatus.h"
#include "HostImages.h"
#include "Integers.h"
#include "ZORVSEHost.h"
#include "ZORVSE_Lib.h"

namespace {

// The library's host mask: 0 is object, every other value background. The
// buffer is filled with a value the library never writes, so that an
// untouched buffer (a refused or cancelled cut) is told apart from a result.
constexpr uint8_t kHostObject = 0;
constexpr uint8_t kUntouched = 1;

// The library cuts on a working copy of about this many pixels.
constexpr float kWorkingPixels = 76800.0f;

struct Rect {
    int x1, y1, x2, y2;
};

struct BoxOptions {
    std::string image;
    std::string rect;  // "X1,Y1,X2,Y2"; empty: centred box with a 10 % margin
    std::string mask, preview, cutout, outline;
};

// One contour: its points in picture pixels.
using Contour = std::vector<cv::Point>;

void fail(const std::string& message) {
    std::fprintf(stderr, "zorvse-cut box: %s\n", message.c_str());
}

void warn(const std::string& message) {
    std::fprintf(stderr, "zorvse-cut box: warning: %s\n", message.c_str());
}

// "X1,Y1,X2,Y2" with four integers and nothing else; nullopt with `error`
// saying what is wrong.
std::optional<Rect> parseRect(const std::string& text, std::string& error) {
    const std::string expected = "expected X1,Y1,X2,Y2 (four integers)";
    if (std::count(text.begin(), text.end(), ',') != 3) {
        error = expected;
        return std::nullopt;
    }
    int32_t v[4];
    size_t from = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t comma = i < 3 ? text.find(',', from) : text.size();
        const std::optional<int32_t> value =
            parseInteger(std::string_view(text).substr(from, comma - from), error);
        if (!value) {
            error += "; " + expected;
            return std::nullopt;
        }
        v[i] = *value;
        from = comma + 1;
    }
    return Rect{v[0], v[1], v[2], v[3]};
}

// Some pixel of the rectangle, taken with its corners in either order, lies
// inside the picture (the library orders and clips it).
bool overlapsPicture(const Rect& r, int width, int height) {
    const long long xl = std::min(r.x1, r.x2), xh = std::max(r.x1, r.x2);
    const long long yl = std::min(r.y1, r.y2), yh = std::max(r.y1, r.y2);
    return xh >= 0 && yh >= 0 && xl < width && yl < height;
}

// The rectangle, clipped as the library clips it, is the whole picture: the
// cut then has no background to learn from.
bool coversPicture(const Rect& r, int width, int height) {
    return std::min(r.x1, r.x2) <= 0 && std::min(r.y1, r.y2) <= 0 &&
           std::max(r.x1, r.x2) >= width - 1 && std::max(r.y1, r.y2) >= height - 1;
}

Rect centredBox(int width, int height) {
    const int mx = width / 10, my = height / 10;
    return {mx, my, width - 1 - mx, height - 1 - my};
}

// The working size the library picks for a picture of this size.
cv::Size workingSize(int width, int height) {
    const float f = std::sqrt(static_cast<float>(width * static_cast<long long>(height)) *
                              (1.0f / kWorkingPixels));
    if (f <= 1.0f) return {width, height};
    return {static_cast<int>(static_cast<float>(width) / f),
            static_cast<int>(static_cast<float>(height) / f)};
}

// The outline of the last cut, from the library's path array: the object's
// outer edges first, then its holes' edges, each largest first.
std::vector<Contour> fetchOutline() {
    int32_t* array = nullptr;
    int32_t count = 0;
    fetch_path_array(&array, &count);
    std::vector<Contour> out;
    if (array == nullptr) return out;
    zorvseHostOrderOutlines(array, count);
    int32_t k = 1;
    for (int32_t c = 0; c < array[0] && k < count; ++c) {
        const int32_t m = array[k++];
        Contour contour;
        for (int32_t i = 0; i < m && k + 1 < count; ++i, k += 2)
            contour.emplace_back(array[k], array[k + 1]);
        ++k;  // the -1 after each contour
        out.push_back(std::move(contour));
    }
    releasePathArray(array);
    return out;
}

bool writeOutline(const std::string& path, const std::vector<Contour>& outline) {
    nlohmann::json list = nlohmann::json::array();
    for (const Contour& c : outline) {
        nlohmann::json points = nlohmann::json::array();
        for (const cv::Point& p : c) points.push_back({p.x, p.y});
        list.push_back(std::move(points));
    }
    std::ofstream out(path);
    if (out) out << list.dump() << '\n';
    if (!out) {
        fail("cannot write the outline to '" + path + "'");
        return false;
    }
    return true;
}

// The picture with the outline painted 2 pixels wide in opaque yellow, as the
// library paints its previews.
cv::Mat outlinedPreview(const cv::Mat& bgr, const std::vector<Contour>& outline) {
    cv::Mat lines = cv::Mat::zeros(bgr.size(), CV_8UC1);
    cv::polylines(lines, outline, true, cv::Scalar(255), 2, cv::LINE_AA);
    cv::Mat preview = bgr.clone();
    preview.setTo(cv::Scalar(0, 255, 255), lines == 255);
    return preview;
}

int runBox(const BoxOptions& o) {
    const cv::Mat bgr = readPicture(o.image, "box");
    if (bgr.empty()) return kExitFailure;
    const int w = bgr.cols, h = bgr.rows;
    Rect r = centredBox(w, h);
    if (!o.rect.empty()) {
        std::string error;
        const std::optional<Rect> parsed = parseRect(o.rect, error);
        if (!parsed) {
            fail("bad rectangle '" + o.rect + "': " + error);
            return kExitUsage;
        }
        if (!overlapsPicture(*parsed, w, h)) {
            fail("bad rectangle '" + o.rect + "': it lies outside the " + std::to_string(w) +
                 " x " + std::to_string(h) + " picture");
            return kExitUsage;
        }
        r = *parsed;
    }

    const std::vector<uint32_t> pixels = hostPixels(bgr);
    std::vector<uint8_t> hostMask(pixels.size(), kUntouched);
    const auto start = std::chrono::steady_clock::now();
    doSegmentationBB(w, h, pixels.data(), r.x1, r.y1, r.x2, r.y2, hostMask.data());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::vector<Contour> outline = fetchOutline();
    deinitSegmentation();
    if (hostMask[0] == kUntouched) {
        fail(
            "the cut gave no result: it ran over the library's time limit, or the library "
            "could not allocate its buffers (--verbose shows the library's log)");
        return kExitFailure;
    }

    const cv::Size work = workingSize(w, h);
    const long long objectPixels = std::count(hostMask.begin(), hostMask.end(), kHostObject);
    std::printf("picture %d x %d, working %d x %d, %.3f s, object %lld px\n", w, h, work.width,
                work.height, seconds, objectPixels);

    // Warnings follow the line above; the files are written all the same.
    if (coversPicture(r, w, h)) warn(kWholePictureMessage);
    const bool found = objectPixels > 0;
    if (!found) fail(kNoObjectMessage);

    cv::Mat object(h, w, CV_8UC1);
    for (size_t i = 0; i < hostMask.size(); ++i)
        object.data[i] = hostMask[i] == kHostObject ? 255 : 0;
    bool ok = true;
    if (!o.mask.empty()) ok = writeImage(o.mask, object, "mask", "box") && ok;
    if (!o.preview.empty())
        ok = writeImage(o.preview, outlinedPreview(bgr, outline), "preview", "box") && ok;
    if (!o.cutout.empty()) ok = writeImage(o.cutout, cutOut(bgr, object), "cut-out", "box") && ok;
    if (!o.outline.empty()) ok = writeOutline(o.outline, outline) && ok;
    if (!ok) return kExitFailure;
    return found ? kExitSuccess : kExitNoObject;
}

constexpr const char* kBoxHelp =
    R"(Rectangles are two corners, both inclusive: for a box given as X, Y, width W and
height H, pass X,Y,X+W-1,Y+H-1. Corners may come in either order; the box is
clipped to the picture.

Exit status:
  0  cut, and every file asked for written (also after the warning
     "the box covers the whole picture: draw it around the object")
  1  the picture cannot be read, a file cannot be written, or the cut gave no
     result
  2  a bad command line or rectangle: nothing is cut or written
  3  no object found inside the box: the files are written all the same (the
     mask all background)
)";

}  // namespace

void addBoxCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<BoxOptions>();
    CLI::App* box = app.add_subcommand("box", "cut out the object inside a rectangle");
    box->footer(kBoxHelp);
    box->add_option("IMAGE", options->image, "the picture (any format OpenCV reads)")->required();
    box->add_option("--rect", options->rect,
                    "the rectangle X1,Y1,X2,Y2, corners inclusive, in picture pixels "
                    "(default: centred, 10 % margin)");
    box->add_option("--mask", options->mask, "write the mask (PNG, 255 = object)");
    box->add_option("--preview", options->preview, "write the picture with the outline");
    box->add_option("--cutout", options->cutout,
                    "write the object on a transparent background (RGBA PNG)");
    box->add_option("--outline", options->outline,
                    "write the outline as JSON: a list of contours, each a list of [x, y]; the "
                    "object's outer edges first, then its holes' edges, each largest first");
    box->callback([options, &exitCode] { exitCode = runBox(*options); });
}
