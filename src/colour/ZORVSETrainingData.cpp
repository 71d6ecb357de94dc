/*
 * Turns picture pixels into three-valued training samples, either by sorting every labelled pixel
 * into foreground and background sets or by drawing from a given list of pixel indices. Both
 * routes pass the same picture checks before any row is read. In colour mode a sample is the
 * pixel's three channels; in grey mode it is the first channel plus one value from each of the two
 * texture maps held by ZORVSEMarker, which are addressed through the bounding box offset.
 */
#include <cstdint>

#include "ZORVSEColorTraining.h"
#include "ZORVSEImage.h"
#include "ZORVSELabels.h"
#include "ZORVSELog.h"
#include "ZORVSEMarker.h"

namespace {

bool isEightBit(const IplImage* image, int channels) {
    return image->depth == IPL_DEPTH_8U && image->nChannels == channels;
}

// True when a texture map is an 8-bit one-channel image that contains the
// width x height region at (x0, y0).
bool textureCovers(const IplImage* map, int x0, int y0, int width, int height) {
    // The sums are widened to 64 bits so a large offset cannot overflow and pass the test. With x0
    // = 100 and width = 640 the map must be at least 740 columns wide.
    return map != nullptr && isEightBit(map, 1) && x0 >= 0 && y0 >= 0 &&
           static_cast<int64_t>(x0) + width <= map->width &&
           static_cast<int64_t>(y0) + height <= map->height;
}

// Whether the picture (and its texture maps) can be sampled; logs the reason
// when it cannot.
bool canSamplePicture(const IplImage* image) {
    if (image == nullptr) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR, "extractTrainingData: no picture");
        return false;
    }
    if (!isEightBit(image, 3)) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR,
                      "extractTrainingData: picture is not 8-bit with 3 channels");
        return false;
    }
    // The maps are read in grey mode only, so in colour mode they may be absent or of another
    // size.
    if (ZORVSEMarker::m_isGreyScale &&
        !(textureCovers(ZORVSEMarker::m_texHor, ZORVSEMarker::m_xMinBBox, ZORVSEMarker::m_yMinBBox,
                        image->width, image->height) &&
          textureCovers(ZORVSEMarker::m_texVer, ZORVSEMarker::m_xMinBBox, ZORVSEMarker::m_yMinBBox,
                        image->width, image->height))) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR,
                      "extractTrainingData: texture maps do not cover the working region");
        return false;
    }
    return true;
}

// Whether the pixels can be sampled by their labels; logs the reason when
// they cannot.
bool canSample(const IplImage* image, const IplImage* labels) {
    // labels is dereferenced without a null test; extractTrainingData checks it before calling.
    if (!canSamplePicture(image)) return false;
    if (!isEightBit(labels, 1) || labels->width != image->width ||
        labels->height != image->height) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR,
                      "extractTrainingData: label image %dx%d does not match picture %dx%d",
                      labels->width, labels->height, image->width, image->height);
        return false;
    }
    return true;
}

void sampleLabelledPixels(const IplImage* image, const IplImage* labels, std::vector<pixelVal>& fg,
                          std::vector<pixelVal>& bg) {
    const bool grey = ZORVSEMarker::m_isGreyScale;
    const int x0 = ZORVSEMarker::m_xMinBBox;
    const int y0 = ZORVSEMarker::m_yMinBBox;
    for (int y = 0; y < image->height; ++y) {
        const uint8_t* pixel = ZORV_Row<uint8_t>(image, y);
        const uint8_t* label = ZORV_Row<uint8_t>(labels, y);
        // The picture is the working region, while the maps use coordinates in which that region
        // starts at (x0, y0). Shifting the row pointer by x0 lets x index both: with x0 = 100,
        // texHor[5] is map column 105.
        const uint8_t* texHor =
            grey ? ZORV_Row<uint8_t>(ZORVSEMarker::m_texHor, y + y0) + x0 : nullptr;
        const uint8_t* texVer =
            grey ? ZORV_Row<uint8_t>(ZORVSEMarker::m_texVer, y + y0) + x0 : nullptr;
        for (int x = 0; x < image->width; ++x, pixel += 3) {
            std::vector<pixelVal>* set = nullptr;
            switch (label[x]) {
                case LABEL_BG:
                case LABEL_PR_BG:
                    set = &bg;
                    break;
                case LABEL_FG:
                case LABEL_PR_FG:
                    set = &fg;
                    break;
                default:
                    // Any other label gives no sample; continue still runs the loop's step, so
                    // pixel stays level with x.
                    continue;
            }
            if (grey)
                set->push_back({double(pixel[0]), double(texHor[x]), double(texVer[x])});
            else
                set->push_back({double(pixel[0]), double(pixel[1]), double(pixel[2])});
        }
    }
}

// The sample of the pixel at (x, y) of the working region.
pixelVal sampleAt(const IplImage* image, int x, int y) {
    const uint8_t* pixel = ZORV_Row<uint8_t>(image, y) + 3 * x;
    if (!ZORVSEMarker::m_isGreyScale) return {double(pixel[0]), double(pixel[1]), double(pixel[2])};
    const int x0 = ZORVSEMarker::m_xMinBBox + x, y0 = ZORVSEMarker::m_yMinBBox + y;
    return {double(pixel[0]), double(ZORV_Row<uint8_t>(ZORVSEMarker::m_texHor, y0)[x0]),
            double(ZORV_Row<uint8_t>(ZORVSEMarker::m_texVer, y0)[x0])};
}

void padWithFiller(std::vector<pixelVal>& samples) {
    while (samples.size() < kMinTrainingSamples) samples.push_back(kFillerSample);
}

}  // namespace

// Both sets are emptied first and padded last, so earlier contents never survive and each ends
// with at least kMinTrainingSamples entries. Without labels, or when a check fails, they hold
// filler alone.
void extractTrainingData(const IplImage* image, const IplImage* labels, std::vector<pixelVal>& fg,
                         std::vector<pixelVal>& bg) {
    fg.clear();
    bg.clear();
    if (labels != nullptr && canSample(image, labels)) sampleLabelledPixels(image, labels, fg, bg);
    padWithFiller(fg);
    padWithFiller(bg);
}

void appendPixelSamples(const IplImage* image, const std::vector<int>& pixels, double share,
                        std::vector<pixelVal>& samples) {
    if (pixels.empty() || share <= 0.0 || !canSamplePicture(image)) return;
    const int64_t count = static_cast<int64_t>(image->width) * image->height;
    double total = 0.0;
    for (const int index : pixels) {
        // Indices are row-major positions in the picture. One outside it is skipped before the
        // share is added, so it does not advance the carry.
        if (index < 0 || index >= count) continue;
        total += share;
        for (; total >= 1.0; total -= 1.0)
            samples.push_back(sampleAt(image, index % image->width, index / image->width));
    }
}
