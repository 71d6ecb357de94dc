/*
 * Moves pictures between files, OpenCV matrices and packed 32-bit words. Reading first rules out
 * files that cannot work, so the user gets a specific reason, and then decodes. Failures in
 * reading and writing, OpenCV exceptions included, end as one printed line and an empty matrix or
 * false.
 */
#include "HostImages.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <system_error>

namespace {

void fail(const char* command, const std::string& message) {
    std::fprintf(stderr, "zorvse-cut %s: %s\n", command, message.c_str());
}

}  // namespace

std::string unusableFile(const std::string& path) {
    namespace fs = std::filesystem;
    // The error_code overloads report failure through ec instead of throwing.
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) return "no such file";
    if (fs::is_directory(status)) return "it is a directory, not a picture file";
    if (!std::ifstream(path)) return "not readable";
    // Only regular files have a meaningful size, so a pipe is not called empty; a failed size
    // query is not taken as a reason either.
    if (fs::is_regular_file(status) && fs::file_size(path, ec) == 0 && !ec)
        return "the file is empty (0 bytes)";
    return "";
}

cv::Mat readPicture(const std::string& path, const char* command) {
    const std::string unusable = unusableFile(path);
    if (!unusable.empty()) {
        fail(command, "cannot read the image '" + path + "': " + unusable);
        return {};
    }
    cv::Mat bgr;
    try {
        // A file OpenCV cannot decode gets the message below, not OpenCV's warning.
        cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
        bgr = cv::imread(path, cv::IMREAD_COLOR);
    } catch (const cv::Exception&) {
        bgr.release();
    }
    if (bgr.empty())
        fail(command, "cannot read the image '" + path + "': not a picture format OpenCV decodes");
    return bgr;
}

std::vector<uint32_t> hostPixels(const cv::Mat& bgr) {
    std::vector<uint32_t> words(bgr.total());
    for (int y = 0; y < bgr.rows; ++y) {
        const cv::Vec3b* row = bgr.ptr<cv::Vec3b>(y);
        // OpenCV stores blue first: the pixel (1, 2, 3) becomes 0xFF030201. The index is widened
        // to size_t before multiplying so that it cannot overflow int.
        for (int x = 0; x < bgr.cols; ++x)
            words[static_cast<size_t>(y) * bgr.cols + x] =
                0xFF000000u | (uint32_t{row[x][2]} << 16) | (uint32_t{row[x][1]} << 8) | row[x][0];
    }
    return words;
}

cv::Mat pictureOfWords(const std::vector<uint32_t>& words, int width, int height) {
    cv::Mat bgr(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        cv::Vec3b* row = bgr.ptr<cv::Vec3b>(y);
        for (int x = 0; x < width; ++x) {
            const uint32_t w = words[static_cast<size_t>(y) * width + x];
            // Each cast keeps the low byte, which undoes the packing in hostPixels; the alpha byte
            // is dropped. The caller must supply at least width * height words.
            row[x] = cv::Vec3b(static_cast<uchar>(w), static_cast<uchar>(w >> 8),
                               static_cast<uchar>(w >> 16));
        }
    }
    return bgr;
}

cv::Mat cutOut(const cv::Mat& bgr, const cv::Mat& object) {
    cv::Mat bgra = cv::Mat::zeros(bgr.size(), CV_8UC4);
    cv::Mat colour;
    cv::cvtColor(bgr, colour, cv::COLOR_BGR2BGRA);
    // The conversion gave every pixel alpha 255. Copying only where the mask is nonzero leaves the
    // rest at the zeros set above, so the background is transparent and also black.
    colour.copyTo(bgra, object);
    return bgra;
}

bool writeImage(const std::string& path, const cv::Mat& image, const char* what,
                const char* command) {
    bool ok = false;
    try {
        ok = cv::imwrite(path, image);
    } catch (const cv::Exception& e) {
        fail(command, std::string("cannot write the ") + what + " to '" + path + "': " + e.err);
        return false;
    }
    // imwrite can also fail by returning false without an exception, and then there is no OpenCV
    // reason to add.
    if (!ok) fail(command, std::string("cannot write the ") + what + " to '" + path + "'");
    return ok;
}
