// Times a full livewire parent map on a 320 x 240 and a 2-megapixel picture
// against OpenCV's IntelligentScissorsMB (applyImage, then buildMap from the
// same seed), both in this process on the same pixels, and prints the
// median of several alternating runs with the ratio ours / peer buildMap.
//
// usage: bench_livewire [PICTURE]   (default: the bundled coffee photo)
#include <opencv2/core/core_c.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/segmentation.hpp>
#include <string>
#include <vector>

#include "ZORVSE_Livewire.h"

namespace {

double elapsedMs(const std::function<void()>& call) {
    const auto t0 = std::chrono::steady_clock::now();
    call();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

double median(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

struct Case {
    const char* name;
    int width, height, runs;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : ZORVSE_DEFAULT_IMAGE;
    const cv::Mat source = cv::imread(path, cv::IMREAD_COLOR);
    if (source.empty()) {
        std::fprintf(stderr, "bench_livewire: cannot read %s\n", path.c_str());
        return 1;
    }
    const Case cases[] = {{"320x240", 320, 240, 21}, {"1732x1155 (2 MP)", 1732, 1155, 7}};

    std::printf("picture: %s; median of N runs, milliseconds\n", path.c_str());
    std::printf("%-18s %4s %12s %12s %12s %12s %10s\n", "size", "N", "ours 5-arg", "ours 6-arg",
                "peer apply", "peer build", "ours/build");
    for (const Case& c : cases) {
        cv::Mat picture;
        cv::resize(source, picture, cv::Size(c.width, c.height), 0, 0, cv::INTER_LINEAR);
        IplImage image = cvIplImage(picture);
        cv::Mat costs(c.height, c.width, CV_64FC1);
        IplImage costImage = cvIplImage(costs);
        const int row = c.height / 2, column = c.width / 2;
        const double a = 0.5;

        // The calls alternate, so that both sides see the same machine load.
        cv::segmentation::IntelligentScissorsMB tool;
        std::vector<int32_t> parents, parents6;
        std::vector<double> ours, ours6, apply, build;
        for (int i = 0; i < c.runs; ++i) {
            ours.push_back(
                elapsedMs([&] { parents = find_parent_info(&image, nullptr, row, column, a); }));
            ours6.push_back(elapsedMs(
                [&] { parents6 = find_parent_info(&image, nullptr, row, column, a, &costImage); }));
            apply.push_back(elapsedMs([&] { tool.applyImage(picture); }));
            build.push_back(elapsedMs([&] { tool.buildMap(cv::Point(column, row)); }));
            if (parents != parents6 || parents.size() != size_t(c.width) * c.height) {
                std::fprintf(stderr, "bench_livewire: the two forms disagree\n");
                return 1;
            }
        }

        std::printf("%-18s %4d %12.1f %12.1f %12.1f %12.1f %10.2f\n", c.name, c.runs, median(ours),
                    median(ours6), median(apply), median(build), median(ours) / median(build));
    }
    return 0;
}
