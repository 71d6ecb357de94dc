#include "UploadedPicture.h"

#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A PNG file ends with the IEND chunk: length 0, type, CRC.
constexpr unsigned char kPngEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

bool startsWith(const std::string& s, const unsigned char* prefix, size_t n) {
    return s.size() >= n && std::memcmp(s.data(), prefix, n) == 0;
}

bool endsWith(const std::string& s, const unsigned char* suffix, size_t n) {
    return s.size() >= n && std::memcmp(s.data() + s.size() - n, suffix, n) == 0;
}

// A JPEG ends with its end-of-image marker; some writers append a few bytes
// after it, so the marker may stand anywhere in the last kilobyte.
bool hasJpegEnd(const std::string& s) {
    const size_t from = s.size() > 1024 ? s.size() - 1024 : 2;
    for (size_t i = s.size() - 1; i > from; --i)
        if (static_cast<unsigned char>(s[i - 1]) == 0xFF && static_cast<unsigned char>(s[i]) == 0xD9)
            return true;
    return false;
}

UploadedPicture failure(int status, const std::string& error) {
    UploadedPicture p;
    p.status = status;
    p.error = error;
    return p;
}

}  // namespace

UploadedPicture decodeUpload(const std::string& bytes) {
    static const unsigned char jpegStart[3] = {0xFF, 0xD8, 0xFF};
    if (bytes.empty()) return failure(400, "upload: the body is empty; send the PNG or JPEG file's bytes");
    if (bytes.size() > static_cast<size_t>(INT_MAX)) return failure(413, "upload: the file is too large");
    UploadedPicture p;
    if (startsWith(bytes, kPngSignature, sizeof kPngSignature)) {
        if (!endsWith(bytes, kPngEnd, sizeof kPngEnd))
            return failure(400, "upload: the PNG file is truncated (it does not end with its IEND chunk)");
        p.contentType = "image/png";
    } else if (startsWith(bytes, jpegStart, sizeof jpegStart)) {
        if (!hasJpegEnd(bytes))
            return failure(400, "upload: the JPEG file is truncated (it has no end-of-image marker)");
        p.contentType = "image/jpeg";
    } else {
        return failure(415, "upload: the body is not a PNG or JPEG file");
    }
    try {
        // A file OpenCV cannot decode gets the message below, not OpenCV's warning.
        cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
        const cv::Mat raw(1, static_cast<int>(bytes.size()), CV_8UC1,
                          const_cast<char*>(bytes.data()));
        p.bgr = cv::imdecode(raw, cv::IMREAD_COLOR);
    } catch (const cv::Exception&) {
        p.bgr.release();
    }
    if (p.bgr.empty())
        return failure(400, std::string("upload: the ") +
                                (p.contentType == "image/png" ? "PNG" : "JPEG") +
                                " file could not be decoded");
    return p;
}

UploadedPicture readPictureFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return failure(400, "cannot read the image '" + path + "': no such file, or not readable");
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    UploadedPicture p = decodeUpload(bytes);
    if (!p.error.empty()) p.error = "'" + path + "': " + p.error.substr(std::strlen("upload: "));
    return p;
}
