// The segmentation driver: working picture, the five-cut schedule, the
// result mask and the per-segmentation buffers.
#include <opencv2/imgproc/imgproc_c.h>

#include <cassert>
#include <cmath>

#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSELog.h"
#include "ZORVSEMarker.h"

namespace {

// The cuts run on about this many pixels (320 x 240), whatever the picture.
constexpr float kWorkingPixels = 76800.0f;

}  // namespace

int ZORVSEHybrid::intializer() {
    const IplImage* original = ZORVSEMarker::m_originalImage;
    if (original == nullptr) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR, "intializer: no source picture loaded");
        return 0;
    }
    ZORV_ReleaseImage(&ZORVSEMarker::m_srcImage);
    ZORV_ReleaseImage(&ZORVSEMarker::m_texHor);
    ZORV_ReleaseImage(&ZORVSEMarker::m_texVer);

    // 1-2. Working scale, all in single precision.
    const int ow = ZORVSEMarker::m_originalWidth, oh = ZORVSEMarker::m_originalHeight;
    float f = std::sqrt(static_cast<float>(ow * oh) * (1.0f / kWorkingPixels));
    if (f > 1.0f)
        g_imageResizeFactor = f;
    else
        f = g_imageResizeFactor;

    // 3-4. The working picture.
    if (f == 1.0f) {
        ZORVSEMarker::m_width = ow;
        ZORVSEMarker::m_height = oh;
        if (ZORV_CheckImageSize(ow, oh, "intializer", 92))
            ZORVSEMarker::m_srcImage = cvCloneImage(original);
    } else {
        ZORVSEMarker::m_width = static_cast<int>(static_cast<float>(ow) / f);
        ZORVSEMarker::m_height = static_cast<int>(static_cast<float>(oh) / f);
        ZORVSEMarker::m_srcImage =
            ZORV_CreateColour(ZORVSEMarker::m_width, ZORVSEMarker::m_height, "intializer", 103);
        if (ZORVSEMarker::m_srcImage != nullptr)
            cvResize(original, ZORVSEMarker::m_srcImage, CV_INTER_LINEAR);
    }
    IplImage* src = ZORVSEMarker::m_srcImage;
    if (src == nullptr) return 0;

    // 5-7. Per-picture data.
    ZORVSEMarker::m_isGreyScale = greyScaleTest(src) == 1;
    if (ZORVSEMarker::m_isGreyScale) computeTexture();
    m_imageWidth = src->width;
    m_imageHeight = src->height;
    computeNlinks();
    for (IplImage*& snapshot : m_iterLabels) snapshot = nullptr;
    return 0;
}
