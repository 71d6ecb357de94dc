// The playground's cost on top of a gesture: each gesture timed through the
// host kit directly and through `zorvse-cut serve` over HTTP on the same
// picture, at 2 MP and 12 MP (the bundled photo scaled up). The server's
// answer to a gesture carries the state and the outline as JSON; the page
// draws the outline itself. Also times the downloads the page makes for
// its cut-out view. A plain program that prints tables.
//
//   bench_playground [RUNS]      (default 5 runs of each gesture)
//   bench_playground --kit FILE RUNS   (the direct side, run by the above)
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "ServerProcess.h"
#include "ZORVSEHost.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

// One gesture, in picture coordinates of the 600 x 400 photo scaled by s.
struct Gesture {
    const char* name;
    std::function<std::string(double)> body;            // the API's JSON body
    std::function<int(double)> kit;                      // the same through the kit
    const char* path;
};

std::string pointsJson(const std::vector<int32_t>& xy) {
    std::string s = "[";
    for (size_t i = 0; i < xy.size(); i += 2)
        s += (i ? ",[" : "[") + std::to_string(xy[i]) + "," + std::to_string(xy[i + 1]) + "]";
    return s + "]";
}

std::vector<int32_t> scaled(const std::vector<int32_t>& xy, double s) {
    std::vector<int32_t> out;
    for (int32_t v : xy) out.push_back(static_cast<int32_t>(v * s));
    return out;
}

const std::vector<int32_t> kBox = {72, 10, 482, 392};
const std::vector<int32_t> kRemove = {400, 60, 490, 60, 490, 200, 400, 200};
const std::vector<int32_t> kStroke = {150, 370, 200, 375, 250, 378, 300, 378, 350, 375};

std::vector<Gesture> gestures() {
    return {
        {"box",
         [](double s) {
             const auto b = scaled(kBox, s);
             return "{\"x1\":" + std::to_string(b[0]) + ",\"y1\":" + std::to_string(b[1]) +
                    ",\"x2\":" + std::to_string(b[2]) + ",\"y2\":" + std::to_string(b[3]) + "}";
         },
         [](double s) {
             const auto b = scaled(kBox, s);
             return zorvseHostBoxCut(b[0], b[1], b[2], b[3]);
         },
         "/api/box"},
        {"outline remove",
         [](double s) {
             return "{\"mode\":\"remove\",\"points\":" + pointsJson(scaled(kRemove, s)) + "}";
         },
         [](double s) {
             const auto p = scaled(kRemove, s);
             return zorvseHostOutline(p.data(), static_cast<int>(p.size()), 0);
         },
         "/api/outline"},
        {"brush bg",
         [](double s) {
             return "{\"mode\":\"bg\",\"radius\":" + std::to_string(static_cast<int>(10 * s)) +
                    ",\"points\":" + pointsJson(scaled(kStroke, s)) + "}";
         },
         [](double s) {
             const auto p = scaled(kStroke, s);
             return zorvseHostBrush(p.data(), static_cast<int>(p.size()),
                                    static_cast<int>(10 * s), 0);
         },
         "/api/brush"},
        {"undo", [](double) { return std::string(); }, [](double) { return zorvseHostUndo(); },
         "/api/undo"},
    };
}

// The kit's medians on the picture in `file`, in a process of their own as
// the server is: "name ms" lines on standard output.
int kitMain(const std::string& file, int runs) {
    const cv::Mat bgr = cv::imread(file, cv::IMREAD_COLOR);
    const double s = bgr.cols / 600.0;
    const std::vector<Gesture> list = gestures();
    std::vector<std::vector<double>> times(list.size());
    zorvseHostLoadBytes(bgr.cols, bgr.rows, bgr.data, bgr.step, ZORVSE_HOST_BGR);
    for (int r = 0; r < runs; ++r)
        for (size_t g = 0; g < list.size(); ++g) {
            const auto t0 = Clock::now();
            if (list[g].kit(s) != ZORVSE_HOST_OK)
                std::fprintf(stderr, "kit %s: %s\n", list[g].name, zorvseHostLastError());
            // The page needs the outline after every gesture; a host of the
            // kit drawing it would fetch it too.
            std::vector<int32_t> flat(static_cast<size_t>(zorvseHostOutlines(nullptr, 0)));
            zorvseHostOutlines(flat.data(), static_cast<int>(flat.size()));
            times[g].push_back(msSince(t0));
        }
    zorvseHostClose();
    for (size_t g = 0; g < list.size(); ++g) std::printf("%zu %.3f\n", g, median(times[g]));
    return 0;
}

std::vector<double> kitMedians(const char* self, const std::string& file, int runs, size_t n) {
    const std::string cmd = std::string(self) + " --kit " + file + " " + std::to_string(runs);
    std::vector<double> medians(n, 0);
    FILE* in = popen(cmd.c_str(), "r");
    if (!in) return medians;
    size_t g = 0;
    double ms = 0;
    while (std::fscanf(in, "%zu %lf", &g, &ms) == 2)
        if (g < n) medians[g] = ms;
    pclose(in);
    return medians;
}

void benchSize(const char* self, double megapixels, int runs) {
    const cv::Mat photo = cv::imread(std::string(ZORVSE_EXAMPLES_DIR) + "/coffee.png");
    const double s = std::sqrt(megapixels * 1e6 / photo.total());
    cv::Mat bgr;
    cv::resize(photo, bgr, {}, s, s, cv::INTER_CUBIC);
    const fs::path file = fs::temp_directory_path() /
                          ("zorvse-bench-playground-" + std::to_string(getpid()) + ".png");
    cv::imwrite(file.string(), bgr, {cv::IMWRITE_PNG_COMPRESSION, 1});
    const double scale = bgr.cols / 600.0;
    std::printf("\n%d x %d (%.1f MP), %d runs, load average %s\n", bgr.cols, bgr.rows,
                bgr.total() / 1e6, runs, loadAverage().c_str());

    const std::vector<Gesture> list = gestures();
    const std::vector<double> direct = kitMedians(self, file.string(), runs, list.size());
    std::vector<std::vector<double>> inServer(list.size()), roundTrip(list.size());

    // Through the server, over HTTP on the loopback.
    ServerProcess server(ZORVSE_CUT_PATH, {file.string()});
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(300, 0);
    double maskMs = 0, cutoutMs = 0, stateMs = 0;
    size_t answerBytes = 0;
    for (int r = 0; r < runs; ++r)
        for (size_t g = 0; g < list.size(); ++g) {
            const std::string body = list[g].body(scale);
            const auto t0 = Clock::now();
            const auto res = client.Post(list[g].path, body, "application/json");
            const double ms = msSince(t0);
            if (!res || res->status != 200) {
                std::printf("  server %s failed\n", list[g].name);
                continue;
            }
            const auto v = nlohmann::json::parse(res->body);
            roundTrip[g].push_back(ms);
            inServer[g].push_back(v["lastGesture"]["ms"].get<double>());
            if (g == 0) answerBytes = res->body.size();
        }
    for (int r = 0; r < runs; ++r) {
        auto t0 = Clock::now();
        client.Get("/api/mask.png");
        maskMs += msSince(t0) / runs;
        t0 = Clock::now();
        client.Get("/api/cutout.png");
        cutoutMs += msSince(t0) / runs;
        t0 = Clock::now();
        client.Get("/api/state");
        stateMs += msSince(t0) / runs;
    }
    server.stop();
    fs::remove(file);

    std::printf("  %-15s %10s %12s %12s %12s %9s %9s\n", "gesture", "kit ms", "in server ms",
                "round trip", "overhead ms", "overhead", "vs kit");
    for (size_t g = 0; g < list.size(); ++g) {
        const double k = direct[g], in = median(inServer[g]), rt = median(roundTrip[g]);
        std::printf("  %-15s %10.1f %12.1f %12.1f %12.1f %8.1f%% %+8.1f%%\n", list[g].name, k, in,
                    rt, rt - in, 100.0 * (rt - in) / rt, 100.0 * (rt - k) / k);
    }
    std::printf("  box answer %zu bytes (state and outline); GET mask.png %.1f ms, "
                "cutout.png %.1f ms, state %.1f ms\n",
                answerBytes, maskMs, cutoutMs, stateMs);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--kit") return kitMain(argv[2], std::atoi(argv[3]));
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::printf("zorvse-cut serve against the host kit, each in a process of its own: medians\n"
                "(OMP_WAIT_POLICY=%s).\n", std::getenv("OMP_WAIT_POLICY"));
    std::printf(
                "overhead = round trip - the kit's time inside the server, as a share of the\n"
                "round trip; vs kit = the round trip against the same gesture through the kit\n");
    benchSize(argv[0], 2, runs);
    benchSize(argv[0], 12, runs);
    std::printf("\nload average at the end %s\n", loadAverage().c_str());
    return 0;
}
