/*
 * Validates pictures, label images, cost images and points before the livewire code reads raw
 * pixels. A check stops at its first problem, so a refusal leaves a single log line under the
 * caller's function name. The label, point and cost checks read the picture's size without a null
 * test, so checkColourImage must have passed first.
 */
#include "InputChecks.h"

#include <opencv2/core/core_c.h>

#include "ZORVSELog.h"

static bool fail(const char* function, const char* problem) {
    ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR, "%s: %s", function, problem);
    return false;
}

bool checkColourImage(const IplImage* image, const char* function) {
    if (!image || !image->imageData) return fail(function, "null colour image");
    if (image->width <= 0 || image->height <= 0) return fail(function, "empty colour image");
    if (image->depth != IPL_DEPTH_8U) return fail(function, "colour image is not 8-bit");
    if (image->nChannels < 3) return fail(function, "colour image has fewer than 3 channels");
    return true;
}

bool checkLabelImage(const IplImage* labels, const IplImage* image, const char* function) {
    if (!labels) return true;
    if (!labels->imageData) return fail(function, "label image has no pixel data");
    if (labels->depth != IPL_DEPTH_8U) return fail(function, "label image is not 8-bit");
    // Larger label images pass because labels are read at the picture's own row and column, with
    // no scaling.
    if (labels->width < image->width || labels->height < image->height) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR,
                      "%s: label image %dx%d is smaller than the picture %dx%d", function,
                      labels->width, labels->height, image->width, image->height);
        return false;
    }
    return true;
}

bool checkPoint(const IplImage* image, int row, int column, const char* what,
                const char* function) {
    // Both indices count from zero: in a picture 10 rows high, row 9 passes and row 10 fails.
    if (row >= 0 && row < image->height && column >= 0 && column < image->width) return true;
    ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR,
                  "%s: %s (row %d, column %d) is outside the %dx%d picture", function, what, row,
                  column, image->width, image->height);
    return false;
}

bool checkCostImage(const IplImage* costImage, const IplImage* image, const char* function) {
    if (!costImage || !costImage->imageData) return fail(function, "null cost image");
    // cvGetSize reports the region of interest when one is set, so a 100x100 cost image with a
    // 50x50 region is refused for a 60x60 picture.
    const CvSize size = cvGetSize(costImage);
    if (size.width < image->width || size.height < image->height) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR,
                      "%s: cost image %dx%d is smaller than the picture %dx%d", function,
                      size.width, size.height, image->width, image->height);
        return false;
    }
    return true;
}
