// What the playground sends back: PNG images encoded for speed (the page
// asks again after every gesture), the outline as JSON, error bodies.
#pragma once

#include <cstdint>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

// PNG with a low compression level: a 12 MP mask in a few tens of
// milliseconds rather than a few hundred. Empty on failure.
std::string encodePng(const cv::Mat& image);

// The kit's flat outline ([0] n, then per contour m, m pairs, -1) as JSON:
// a list of contours, each a list of [x, y] (the form `zorvse-cut box
// --outline` writes). A malformed list gives what could be read.
std::string outlineJson(const std::vector<int32_t>& flat);

// {"error": "<message>"}
std::string errorJson(const std::string& message);
