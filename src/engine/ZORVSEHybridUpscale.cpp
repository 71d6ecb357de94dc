// Raising the working-size result to the original size: a second graph cut
// at full resolution inside a thin band around the working boundary, with
// the colour models, contrast coefficient and smoothness weight of the cuts
// that just ended. Away from the band the labels are upscaled by nearest
// neighbour. The full-size trimap, labels and crops are never made: full
// pixels are read through the nearest-neighbour maps of BandLayout, and the
// band graph numbers only the band's pixels, so memory grows with the band.
//
// The band is a few picture pixels either side of the upscaled boundary,
// whatever the resize factor; only where the working cut was unsure of its
// boundary (the models barely back a boundary pixel's label) does it keep a
// whole working pixel either side.
#include <opencv2/imgproc/imgproc_c.h>

#include <cassert>
#include <cmath>
#include <cstring>
#include <vector>

#include "StageClock.h"
#include "ZORVSEBandLayout.h"
#include "ZORVSEGraph.h"
#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSELabels.h"
#include "ZORVSELog.h"
#include "ZORVSEMarker.h"
#include "ZORVSETeam.h"

namespace {

// Number of the four morphology images (3 and 1 dilations, 1 and 3 erosions)
// a working pixel belongs to -> its trimap code.
constexpr unsigned char kCodeOfCount[5] = {kTrimapExcluded, kTrimapBackground, kTrimapUndecided,
                                           kTrimapForeground, kTrimapExcluded};

// A boundary pixel whose label the models back by less than this (natural
// log of the likelihood ratio) keeps the whole-working-pixel band.
constexpr double kUncertainEvidence = 1.0;

// The size rule of the full-size images; the images themselves are only made
// where they are needed.
void checkFullSize(int width, int height, int location) {
    ZORV_CheckImageSize(width, height, "intelligentUpscaling", location);
}

}  // namespace

IplImage* ZORVSEHybrid::makeWorkingTrimap(const IplImage* mask) {
    assert(mask != nullptr && mask->nChannels == 1);
    IplImage* trimap = ZORV_CreateMask(mask->width, mask->height, "intelligentUpscaling", 1812);
    IplImage* scratch = ZORV_CreateMask(mask->width, mask->height, "intelligentUpscaling", 1813);
    if (trimap == nullptr || scratch == nullptr) {
        ZORV_ReleaseImage(&trimap);
        ZORV_ReleaseImage(&scratch);
        return nullptr;
    }
    cvZero(trimap);
    cvZero(scratch);
    cvDilate(mask, scratch, nullptr, 3);
    cvAdd(trimap, scratch, trimap);
    cvDilate(mask, scratch, nullptr, 1);
    cvAdd(trimap, scratch, trimap);
    cvErode(mask, scratch, nullptr, 1);
    cvAdd(trimap, scratch, trimap);
    cvErode(mask, scratch, nullptr, 3);
    cvAdd(trimap, scratch, trimap);
    cvReleaseImage(&scratch);
    for (int y = 0; y < trimap->height; ++y) {
        unsigned char* row = ZORV_Row(trimap, y);
        for (int x = 0; x < trimap->width; ++x) row[x] = kCodeOfCount[row[x] <= 4 ? row[x] : 0];
    }
    return trimap;
}

IplImage* ZORVSEHybrid::uncertainBoundary(const IplImage* mask) const {
    assert(mask != nullptr && mask->nChannels == 1);
    const IplImage* picture = ZORVSEMarker::m_srcImage;
    if (picture == nullptr || picture->width != mask->width || picture->height != mask->height)
        return nullptr;
    IplImage* trimap = makeWorkingTrimap(mask);
    if (trimap == nullptr) return nullptr;
    const bool grey = ZORVSEMarker::m_isGreyScale;
    const IplImage* texHor = ZORVSEMarker::m_texHor;
    const IplImage* texVer = ZORVSEMarker::m_texVer;
    if (grey && (texHor == nullptr || texVer == nullptr)) {
        cvReleaseImage(&trimap);
        return nullptr;
    }
    const ZORVSEColorModel& fg = m_fgModel;
    const ZORVSEColorModel& bg = m_bgModel;
    // In place: the undecided pixels whose label the models do not clearly back
    // (a few in a hundred of the picture's pixels).
    const int team = teamFor(int64_t{trimap->width} * trimap->height, kGrainCheap);
    parallelFor(team, 0, trimap->height, [&](int y) {
        unsigned char* row = ZORV_Row(trimap, y);
        const unsigned char* labels = ZORV_Row(mask, y);
        const unsigned char* colours = ZORV_Row(picture, y);
        for (int x = 0; x < trimap->width; ++x) {
            if (row[x] != kTrimapUndecided) {
                row[x] = 0;
                continue;
            }
            pixelVal s;
            s.ch0 = colours[3 * x];
            s.ch1 = grey ? ZORV_Row(texHor, y)[x] : colours[3 * x + 1];
            s.ch2 = grey ? ZORV_Row(texVer, y)[x] : colours[3 * x + 2];
            const double evidence = std::log(fg.GMMProb(s)) - std::log(bg.GMMProb(s));
            row[x] = (labels[x] != 0 ? evidence : -evidence) < kUncertainEvidence ? 1 : 0;
        }
    });
    return trimap;
}

IplImage* ZORVSEHybrid::cropImageTrimap(IplImage* src, int w, int h, int top, int left) {
    if (!ZORV_CheckImageSize(w, h, "cropImageTrimap", 1762)) return nullptr;
    if (src == nullptr || top < 0 || left < 0 || left + w > src->width || top + h > src->height) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR,
                      "cropImageTrimap: block %d x %d at (%d, %d) is not inside the image", w, h,
                      left, top);
        return nullptr;
    }
    IplImage* crop = ZORV_CreateImage(w, h, IPL_DEPTH_8U, src->nChannels, "cropImageTrimap", 1762);
    if (crop == nullptr) return nullptr;
    const int bytes = w * src->nChannels;
    for (int y = 0; y < h; ++y) {
        const unsigned char* from = ZORV_Row(src, top + y) + left * src->nChannels;
        std::copy(from, from + bytes, ZORV_Row(crop, y));
    }
    return crop;
}

IplImage* ZORVSEHybrid::assembleRefinedMask(const BandLayout& band) const {
    const int W = ZORVSEMarker::m_originalWidth, H = ZORVSEMarker::m_originalHeight;
    IplImage* result = ZORV_CreateMask(W, H, "intelligentUpscaling", 2085);
    if (result == nullptr) return nullptr;
    const IplImage* labels = ZORVSEMarker::m_labelImage;
    // The full columns read from working column c are runStart[c] .. runStart[c + 1] - 1
    // (the map never decreases).
    const std::vector<int32_t>& columnOf = band.columnMap();
    std::vector<int32_t> runStart(static_cast<size_t>(labels->width) + 1);
    for (int c = 0, x = 0; c <= labels->width; ++c) {
        while (x < W && columnOf[x] < c) ++x;
        runStart[c] = x;
    }
    const ZORVSEGraph* graph = m_trimapGraph;
    parallelFor(teamFor(int64_t{W} * H, kGrainCheap), 0, H, [&](int y) {
        // Upscaled labels, then the band's undecided pixels from the cut.
        const unsigned char* from = ZORV_Row(labels, band.rowOf(y));
        unsigned char* out = ZORV_Row(result, y);
        for (int c = 0; c < labels->width; ++c)
            std::memset(out + runStart[c], isObjectLabel(from[c]) ? 255 : 0,
                        static_cast<size_t>(runStart[c + 1] - runStart[c]));
        if (y < band.ymin || y > band.ymax) return;
        const int32_t* cols = band.columns(y);
        const int32_t base = band.rowStart(y), count = band.columnCount(y);
        for (int32_t k = 0; k < count; ++k) {
            const int32_t node = base + k;
            if (band.code(node) != kTrimapUndecided) continue;
            out[cols[k]] = graph->getTreeofNode(node) == 1 ? 0 : 255;
        }
    });
    return result;
}

IplImage* ZORVSEHybrid::intelligentUpscaling(IplImage* mask) {
    assert(mask != nullptr && mask->nChannels == 1);
    m_trimapGraph = nullptr;
    const int W = ZORVSEMarker::m_originalWidth, H = ZORVSEMarker::m_originalHeight;
    checkFullSize(W, H, 1810);
    checkFullSize(W, H, 1811);

    StageClock clock;
    IplImage* wide = uncertainBoundary(mask);
    checkFullSize(W, H, 1870);
    BandLayout band;
    const bool found = band.build(mask, wide, W, H, kBandRadius);
    m_boundWidthTrimap = band.xmax - band.xmin + 1;
    m_boundHeightTrimap = band.ymax - band.ymin + 1;
    int status = 0;
    if (!found) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR, "Failed: xmin:%d, xmax:%d, ymin:%d, ymax:%d",
                      band.xmin, band.xmax, band.ymin, band.ymax);
        m_boundWidthTrimap = m_boundHeightTrimap = 0;
    } else {
        ZORV_LogPrint(ZORV_LOG_INFO, ZORV_TAG_INFO, "Passed: xmin:%d, xmax:%d, ymin:%d, ymax:%d",
                      band.xmin, band.xmax, band.ymin, band.ymax);
        m_boundWidthTrimap = std::min(m_boundWidthTrimap, W);
        m_boundHeightTrimap = std::min(m_boundHeightTrimap, H);
        ZORV_LogPrint(ZORV_LOG_INFO, ZORV_TAG_INFO, "m_boundWidthTrimap:%d, m_boundHeightTrimap:%d",
                      m_boundWidthTrimap, m_boundHeightTrimap);
        if (ZORVSEMarker::m_isGreyScale) {
            checkFullSize(W, H, 1981);
            checkFullSize(W, H, 1982);
        }
        m_stageTimes.bandLayout = clock.lap();
        m_stageTimes.bandNodes = band.nodeCount();
        status = constructGraphTrimapZORV(band);
        m_stageTimes.bandBuild = clock.lap();
        if (status != 0) {
            // A cancelled build is dropped by the driver, which logs it.
            if (status != kBandCancelled)
                ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR,
                              "Failed: intelligentUpscaling (status_flag = %d)", status);
            delete m_trimapGraph;
            m_trimapGraph = nullptr;
        }
    }

    IplImage* result = nullptr;
    if (found && status == 0) {
        // A solve stopped by the time limit or the host leaves the flag set;
        // the driver then drops the whole result.
        m_trimapGraph->maxFlow();
        m_stageTimes.bandSolve = clock.lap();
        result = assembleRefinedMask(band);
        m_stageTimes.bandAssemble = clock.lap();
        delete m_trimapGraph;
        m_trimapGraph = nullptr;
    }
    ZORV_ReleaseImage(&wide);
    if (result == nullptr) result = nearestUpscale(mask);
    return result;
}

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
