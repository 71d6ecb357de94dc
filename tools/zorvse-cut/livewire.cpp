// zorvse-cut livewire: the cheapest path along edges between two points.
//
//   zorvse-cut livewire IMAGE --seed X,Y --to X,Y [--alpha A] [--labels L.png]
//                       [--path P.json] [--overlay O.png]
//
// Points are X,Y = column,row in picture pixels. The path runs from the
// seed to the target (its first point is the seed, its last the target); it
// is written as one line of JSON (to P.json, or standard output without
// --path)
//   {"alpha":A,"cost":C,"image":IMAGE,"points":[{"x":X,"y":Y},...],
//    "seed":{"x":X,"y":Y},"target":{"x":X,"y":Y}}
// where cost is the path's summed edge cost; with --overlay it is also drawn
// on a copy of the picture, a cyan line with a dark edge, thicker on larger
// pictures. Exit statuses: kLivewireHelp below.
#include <opencv2/core/core_c.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Commands.h"
#include "ExitStatus.h"
#include "HostImages.h"
#include "ZORVSE_Livewire.h"

namespace {

constexpr int kFailure = kExitFailure;
// Weight of the step length against the colour difference when not given.
constexpr double kDefaultAlpha = 0.5;
// The overlay's line: cyan (BGR) over a dark edge that keeps it visible on
// light and dark pictures alike; at least 3 pixels wide, a pixel more for
// every 400 of the picture's diagonal size (sqrt(width * height)).
const cv::Scalar kPathColour(255, 255, 0);
const cv::Scalar kPathEdge(40, 40, 40);
constexpr int kThinnestPath = 3;
constexpr double kPathPixelsPerWidth = 400.0;

struct LivewireArgs {
    std::string image, seed, target, labels, path, overlay;
    double alpha = kDefaultAlpha;
};

struct Point {
    int x, y;
};

int fail(const std::string& message) {
    std::cerr << "zorvse-cut livewire: " << message << "\n";
    return kFailure;
}

// One integer of at most nine digits, optionally signed, surrounded by blanks.
std::optional<int> parseCoordinate(const std::string& text) {
    size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos) return std::nullopt;
    const bool negative = text[i] == '-';
    if (negative) ++i;
    int value = 0, digits = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
        if (digits == 9) return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    if (digits == 0 || text.find_first_not_of(' ', i) != std::string::npos) return std::nullopt;
    return negative ? -value : value;
}

// "X,Y" as two integers.
std::optional<Point> parsePoint(const std::string& text) {
    const size_t comma = text.find(',');
    if (comma == std::string::npos) return std::nullopt;
    const std::optional<int> x = parseCoordinate(text.substr(0, comma));
    const std::optional<int> y = parseCoordinate(text.substr(comma + 1));
    if (!x || !y) return std::nullopt;
    return Point{*x, *y};
}

// An image file, or an empty matrix after saying why it cannot be read.
cv::Mat readImage(const std::string& path, int flags, const char* what) {
    const std::string unusable = unusableFile(path);
    const cv::Mat image = unusable.empty() ? cv::imread(path, flags) : cv::Mat();
    if (image.empty())
        fail(std::string("cannot read ") + what + " '" + path +
             "': " + (unusable.empty() ? "not a picture format OpenCV decodes" : unusable));
    return image;
}

bool inside(const Point& p, const cv::Mat& picture) {
    return p.x >= 0 && p.y >= 0 && p.x < picture.cols && p.y < picture.rows;
}

std::string sizeOf(const cv::Mat& m) {
    return std::to_string(m.cols) + "x" + std::to_string(m.rows);
}

// From the seed to the target, following the parent map back from the
// target; empty when no path reaches the target.
std::vector<Point> pathTo(const std::vector<int32_t>& parent, int width, Point target) {
    std::vector<Point> path;
    int32_t id = target.y * width + target.x;
    while (id >= 0 && path.size() <= parent.size()) {
        path.push_back(Point{id % width, id / width});
        if (parent[id] == id) {
            std::reverse(path.begin(), path.end());
            return path;
        }
        id = parent[id];
    }
    return {};
}

// The picture with the path drawn over it: a line with a dark edge, and
// every pixel of the path itself in the line's colour.
cv::Mat drawPath(const cv::Mat& picture, const std::vector<Point>& path) {
    cv::Mat drawn = picture.clone();
    const double size = std::sqrt(static_cast<double>(picture.total()));
    const int width = kThinnestPath + 2 * static_cast<int>(size / kPathPixelsPerWidth / 2);
    std::vector<cv::Point> line;
    for (const Point& p : path) line.emplace_back(p.x, p.y);
    const std::vector<std::vector<cv::Point>> lines{line};
    cv::polylines(drawn, lines, false, kPathEdge, width + 2, cv::LINE_AA);
    cv::polylines(drawn, lines, false, kPathColour, width, cv::LINE_AA);
    const cv::Vec3b colour(kPathColour[0], kPathColour[1], kPathColour[2]);
    for (const Point& p : path) drawn.at<cv::Vec3b>(p.y, p.x) = colour;
    return drawn;
}

nlohmann::json pointJson(const Point& p) {
    return {{"x", p.x}, {"y", p.y}};
}

int runLivewire(const LivewireArgs& args) {
    const std::optional<Point> seed = parsePoint(args.seed);
    if (!seed) return fail("--seed expects X,Y (two integers), got '" + args.seed + "'");
    const std::optional<Point> target = parsePoint(args.target);
    if (!target) return fail("--to expects X,Y (two integers), got '" + args.target + "'");

    // Our own messages name the problem; OpenCV's warnings would only repeat it.
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
    const cv::Mat picture = readImage(args.image, cv::IMREAD_COLOR, "image");
    if (picture.empty()) return kFailure;
    if (!inside(*seed, picture))
        return fail("--seed " + args.seed + " is outside the " + sizeOf(picture) + " picture");
    if (!inside(*target, picture))
        return fail("--to " + args.target + " is outside the " + sizeOf(picture) + " picture");

    cv::Mat labels;
    if (!args.labels.empty()) {
        labels = readImage(args.labels, cv::IMREAD_UNCHANGED, "labels");
        if (labels.empty()) return kFailure;
        if (labels.depth() != CV_8U) return fail("labels '" + args.labels + "' are not 8-bit");
        if (labels.size() != picture.size())
            return fail("labels '" + args.labels + "' are " + sizeOf(labels) + ", the picture is " +
                        sizeOf(picture));
    }

    IplImage image = cvIplImage(picture);
    IplImage labelImage;
    if (!labels.empty()) labelImage = cvIplImage(labels);
    cv::Mat costs(picture.size(), CV_64FC1);
    IplImage costImage = cvIplImage(costs);
    const std::vector<int32_t> parent = find_parent_info(
        &image, labels.empty() ? nullptr : &labelImage, seed->y, seed->x, args.alpha, &costImage);
    if (parent.size() != picture.total())
        return fail("the path search failed (--verbose shows the library's log)");

    const std::vector<Point> path = pathTo(parent, picture.cols, *target);
    if (path.empty())
        return fail(
            "no path from the seed reaches the target: every way crosses between "
            "foreground and background labels");

    nlohmann::json doc;
    doc["image"] = args.image;
    doc["seed"] = pointJson(*seed);
    doc["target"] = pointJson(*target);
    doc["alpha"] = args.alpha;
    doc["cost"] = costs.at<double>(target->y, target->x);
    doc["points"] = nlohmann::json::array();
    for (const Point& p : path) doc["points"].push_back(pointJson(p));

    if (args.path.empty()) {
        std::cout << doc.dump() << "\n";
    } else {
        std::ofstream out(args.path);
        out << doc.dump() << "\n";
        out.close();
        if (!out) return fail("cannot write path '" + args.path + "'");
    }

    if (!args.overlay.empty()) {
        const cv::Mat drawn = drawPath(picture, path);
        bool written = false;
        try {
            written = cv::imwrite(args.overlay, drawn);
        } catch (const cv::Exception&) {
            written = false;
        }
        if (!written) return fail("cannot write overlay '" + args.overlay + "'");
    }
    return 0;
}

constexpr const char* kLivewireHelp = R"(Exit status:
  0  the path was found and written
  1  an input cannot be used (with a message why), no path reaches the target,
     or an output cannot be written
  2  a bad command line
)";

}  // namespace

void addLivewireCommand(CLI::App& app, int& exitCode) {
    auto args = std::make_shared<LivewireArgs>();
    CLI::App* lw = app.add_subcommand(
        "livewire", "trace the cheapest path along edges from a seed point to a target point");
    lw->footer(kLivewireHelp);
    lw->add_option("IMAGE", args->image, "picture to trace on")->required();
    lw->add_option("--seed", args->seed, "start point X,Y (column,row)")->required();
    lw->add_option("--to", args->target, "end point X,Y (column,row)")->required();
    lw->add_option("--alpha", args->alpha,
                   "weight of the step length against the colour difference, 0 to 1")
        ->check(CLI::Range(0.0, 1.0))
        ->capture_default_str();
    lw->add_option("--labels", args->labels,
                   "8-bit label image of the picture's size: 1/3 background, 2/4 foreground; "
                   "paths never cross between the two");
    lw->add_option("--path", args->path, "write the path as JSON here (default: standard output)");
    lw->add_option("--overlay", args->overlay,
                   "write the picture with the path drawn over it here (cyan, with a dark edge)");
    lw->callback([args, &exitCode] { exitCode = runLivewire(*args); });
}
