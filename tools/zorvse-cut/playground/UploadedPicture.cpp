#include "UploadedPicture.h"

#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>

#include "FileKind.h"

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

// Big-endian 16- and 32-bit numbers at `at`.
unsigned be16(const std::string& s, size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(s[at])) << 8 |
           static_cast<unsigned char>(s[at + 1]);
}
unsigned long be32(const std::string& s, size_t at) {
    return static_cast<unsigned long>(be16(s, at)) << 16 | be16(s, at + 2);
}

// The picture's size as the file's header states it, read before anything
// is decoded; false when the header does not say (the decoder then decides).
bool statedSize(const std::string& s, bool png, unsigned long& width, unsigned long& height) {
    if (png) {
        // The first chunk is IHDR: width and height right after its type.
        if (s.size() < 24 || s.compare(12, 4, "IHDR") != 0) return false;
        width = be32(s, 16);
        height = be32(s, 20);
        return true;
    }
    // JPEG: walk the marker segments up to the frame header (SOFn).
    for (size_t i = 2; i + 9 < s.size();) {
        if (static_cast<unsigned char>(s[i]) != 0xFF) return false;
        const unsigned char marker = static_cast<unsigned char>(s[i + 1]);
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                           marker != 0xC8 && marker != 0xCC;
        if (frame) {
            height = be16(s, i + 5);
            width = be16(s, i + 7);
            return true;
        }
        if (marker == 0xDA) return false;  // scan data before any frame header
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            i += 2;
            continue;
        }
        i += 2 + be16(s, i + 2);
    }
    return false;
}

UploadedPicture failure(int status, const std::string& error) {
    UploadedPicture p;
    p.status = status;
    p.error = error;
    return p;
}

}  // namespace

UploadedPicture decodeUpload(const std::string& bytes, const std::string& name,
                             const std::string& contentType) {
    static const unsigned char jpegStart[3] = {0xFF, 0xD8, 0xFF};
    // The file in messages: named when it came from a form or a file.
    const std::string named = name.empty() ? "" : " '" + name + "'";
    if (bytes.empty())
        return failure(400, name.empty()
                                ? "upload: the body is empty; send the PNG or JPEG file's bytes"
                                : "upload:" + named + " is empty (0 bytes)");
    if (bytes.size() > static_cast<size_t>(INT_MAX)) return failure(413, "upload: the file is too large");
    UploadedPicture p;
    if (startsWith(bytes, kPngSignature, sizeof kPngSignature)) {
        if (!endsWith(bytes, kPngEnd, sizeof kPngEnd))
            return failure(400, "upload: the PNG file" + named +
                                    " is truncated (it does not end with its IEND chunk)");
        p.contentType = "image/png";
    } else if (startsWith(bytes, jpegStart, sizeof jpegStart)) {
        if (!hasJpegEnd(bytes))
            return failure(400, "upload: the JPEG file" + named +
                                    " is truncated (it has no end-of-image marker)");
        p.contentType = "image/jpeg";
    } else {
        return failure(
            415, "upload: " + (name.empty() ? std::string("the body") : named.substr(1)) + " " +
                     describeFileKind(bytes, contentType));
    }
    // A small file may state a huge picture: refuse it before decoding.
    unsigned long width = 0, height = 0;
    if (statedSize(bytes, p.contentType == "image/png", width, height) &&
        static_cast<unsigned long long>(width) * height > kMaxPicturePixels)
        return failure(413, "upload: the picture" + named + " is " + std::to_string(width) + " x " +
                                std::to_string(height) + ", more than the server's limit of " +
                                std::to_string(kMaxPicturePixels) + " pixels");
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
                                (p.contentType == "image/png" ? "PNG" : "JPEG") + " file" + named +
                                " could not be decoded");
    return p;
}

UploadedPicture readPictureFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return failure(400, "cannot read the image '" + path + "': no such file, or not readable");
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    UploadedPicture p = decodeUpload(bytes, path);
    if (!p.error.empty()) p.error = p.error.substr(std::strlen("upload: "));
    return p;
}
