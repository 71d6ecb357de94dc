/*
 * Wraps OpenCV's C image allocation so that a bad size, an OpenCV error or a lack of memory ends
 * in a log line and a null pointer. Creation tests the signs first, then the byte count, and only
 * then allocates. The release function accepts the null that a failed creation returns.
 */
#include "ZORVSEImage.h"

#include <climits>
#include <cstdint>
#include <new>
#include <opencv2/core.hpp>

#include "ZORVSELog.h"
#include "ZORVSEMemory.h"

bool ZORV_ImageSizeFits(int width, int height, int channels) {
    if (width <= 0 || height <= 0 || channels <= 0) return false;
    // Rounds the row up to a multiple of 4 bytes in 64-bit arithmetic: width 5 with 3 channels
    // gives (15 + 3) & ~3 = 16.
    const int64_t rowBytes = (static_cast<int64_t>(width) * channels + 3) & ~int64_t{3};
    // The row limit is tested before the last product, which then stays below 2^62 and cannot
    // overflow int64_t.
    return static_cast<int64_t>(width) * height <= INT_MAX && rowBytes <= INT_MAX &&
           rowBytes * height <= INT_MAX;
}

bool ZORV_CheckImageSize(int width, int height, const char* function, int location) {
    if (width > 0 && height > 0) return true;
    ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR, "MEMORY_CRASH : %s %d", function, location);
    return false;
}

IplImage* ZORV_CreateImage(int width, int height, int depth, int channels, const char* function,
                           int location) {
    if (!ZORV_CheckImageSize(width, height, function, location)) return nullptr;
    // Depth in bytes per sample for the overflow test (IPL depths carry bits in the low byte).
    const int bytesPerSample = ((depth & 0xff) + 7) / 8;
    // The last argument is bytes per pixel, so three 32-bit channels pass 3 * 4 = 12.
    if (!ZORV_ImageSizeFits(width, height, channels * bytesPerSample)) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR, "%s: image of %d x %d is too large", function,
                      width, height);
        return nullptr;
    }
    try {
        IplImage* image = cvCreateImage(cvSize(width, height), depth, channels);
        // Picture-size buffers are written whole soon after: huge pages save
        // most of their page faults, and their release most of its work.
        ZORV_AdviseHugePages(image->imageData, static_cast<unsigned long>(image->imageSize));
        return image;
    } catch (const cv::Exception& e) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR, "%s: cannot create a %d x %d image: %s",
                      function, width, height, e.what());
    } catch (const std::bad_alloc&) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR, "%s: out of memory for a %d x %d image",
                      function, width, height);
    }
    return nullptr;
}

// A null argument or an already null image is accepted, so a second call on the same pointer does
// nothing.
void ZORV_ReleaseImage(IplImage** image) {
    if (image != nullptr && *image != nullptr) cvReleaseImage(image);
    if (image != nullptr) *image = nullptr;
}
