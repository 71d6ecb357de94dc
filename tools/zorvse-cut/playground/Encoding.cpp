#include "Encoding.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>

std::string encodePng(const cv::Mat& image) {
    std::vector<uchar> bytes;
    // Level 1 with the RLE-friendly strategy: masks and cut-outs are long
    // runs of one value, which this packs nearly as small as level 9.
    const std::vector<int> params = {cv::IMWRITE_PNG_COMPRESSION, 1, cv::IMWRITE_PNG_STRATEGY,
                                     cv::IMWRITE_PNG_STRATEGY_RLE};
    try {
        if (!cv::imencode(".png", image, bytes, params)) return {};
    } catch (const cv::Exception&) {
        return {};
    }
    return std::string(bytes.begin(), bytes.end());
}

std::string outlineJson(const std::vector<int32_t>& flat) {
    // Written by hand: a 12 MP outline has tens of thousands of points, and
    // this is on every gesture's answer.
    std::string out = "[";
    out.reserve(flat.size() * 6 + 2);
    const size_t n = flat.empty() ? 0 : static_cast<size_t>(std::max(flat[0], 0));
    size_t at = 1;
    for (size_t c = 0; c < n && at < flat.size(); ++c) {
        const int64_t m = flat[at++];
        if (m < 0 || at + 2 * static_cast<size_t>(m) > flat.size()) break;
        if (c > 0) out += ',';
        out += '[';
        for (int64_t i = 0; i < m; ++i, at += 2) {
            if (i > 0) out += ',';
            out += '[';
            out += std::to_string(flat[at]);
            out += ',';
            out += std::to_string(flat[at + 1]);
            out += ']';
        }
        out += ']';
        if (at < flat.size() && flat[at] == -1) ++at;
    }
    out += ']';
    return out;
}

std::string errorJson(const std::string& message) {
    return nlohmann::json{{"error", message}}.dump();
}
