// Raising the working-size result to the original size.
#include <opencv2/imgproc/imgproc_c.h>

#include <cassert>

#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSEMarker.h"

IplImage* ZORVSEHybrid::nearestUpscale(IplImage* mask) {
    assert(mask != nullptr && mask->nChannels == 1);
    for (int y = 0; y < mask->height; ++y) {
        unsigned char* row = ZORV_Row(mask, y);
        for (int x = 0; x < mask->width; ++x)
            if (row[x] == 1) row[x] = 255;
    }
    IplImage* full = ZORV_CreateMask(ZORVSEMarker::m_originalWidth, ZORVSEMarker::m_originalHeight,
                                     "intelligentUpscaling", 1811);
    if (full != nullptr) cvResize(mask, full, CV_INTER_NN);
    return full;
}
