// Pictures and masks between image files and the library's host formats,
// shared by the subcommands.
#pragma once

#include <cstdint>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

// Why the file at `path` cannot hold a picture ("no such file", "it is a
// directory, not a picture file", "not readable", "the file is empty (0
// bytes)"), or "" when it may.
std::string unusableFile(const std::string& path);

// Reads a picture as 8-bit BGR; on failure prints why, prefixed with
// "zorvse-cut COMMAND:", and returns an empty matrix.
cv::Mat readPicture(const std::string& path, const char* command);

// Host words 0xFFRRGGBB of a BGR picture.
std::vector<uint32_t> hostPixels(const cv::Mat& bgr);

// A BGR picture of host words.
cv::Mat pictureOfWords(const std::vector<uint32_t>& words, int width, int height);

// The object on a transparent background: BGRA, alpha 255 on the object.
cv::Mat cutOut(const cv::Mat& bgr, const cv::Mat& object);

// Writes an image; on failure prints why, prefixed with "zorvse-cut COMMAND:"
// (COMMAND may carry more context, such as a script line), and returns false.
bool writeImage(const std::string& path, const cv::Mat& image, const char* what,
                const char* command);
