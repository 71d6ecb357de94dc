// An uploaded photo: checked to be a whole PNG or JPEG file, then decoded.
#pragma once

#include <opencv2/core.hpp>
#include <string>

struct UploadedPicture {
    cv::Mat bgr;              // 8-bit BGR; empty on failure
    std::string contentType;  // "image/png" or "image/jpeg"
    int status = 200;         // 400 or 415 on failure
    std::string error;        // "" on success
};

// The largest picture an upload may decode to: 100 megapixels, eight times
// a 12 MP photo (the library's buffers for it take a few gigabytes).
constexpr unsigned long long kMaxPicturePixels = 100000000ull;

// Decodes `bytes` (a whole file). A body that is neither PNG nor JPEG gets
// 415, with what it is instead; one stating a picture above
// kMaxPicturePixels 413; an empty, truncated or undecodable one 400. `name`
// (the file's name in a form, or its path) is "" for a plain body;
// `contentType` is what the request said the bytes are.
UploadedPicture decodeUpload(const std::string& bytes, const std::string& name = "",
                             const std::string& contentType = "");

// Reads and decodes the file at `path` with the same checks.
UploadedPicture readPictureFile(const std::string& path);
