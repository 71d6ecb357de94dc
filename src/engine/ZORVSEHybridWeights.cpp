// Image tests (grey picture, texture maps) and the choice of the smoothness
// weight among the trial cuts.
#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "ZORVSEBoxBorder.h"
#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSELabels.h"
#include "ZORVSEMarker.h"
#include "ZORVSEMemory.h"
#include "ZORVSEOpenBoxTrial.h"
#include "ZORVSESmoothTrial.h"
#include "ZORVSEStrokePaint.h"
#include "ZORVSETeam.h"

namespace {

// A picture whose mean |b0 - b2| + |b0 - b1| is below this is grey.
constexpr float kGreyMeanDifference = 1.0f;

// Smoothness weights of the three trial cuts, and the fallback when no trial
// result is acceptable. Grey pictures have weaker contrast, so lower weights.
constexpr float kColourCandidates[3] = {50.0f, 13.513f, 8.0f};
constexpr float kGreyCandidates[3] = {15.0f, 10.0f, 7.0f};
constexpr double kColourFallback = 4.0;
constexpr double kGreyFallback = 3.0;
// Weight of every cut once the background is homogeneous.
constexpr double kHomogeneousLambda = 50.0;
// A brush's cut in such a picture weighs the smoothness as the smallest
// trial weight does: at 50, the border around a far reach (where its colours
// stopped, often not at an edge) costs more than the colour models gain
// inside, and the first cut gives the reach back to the wrong label, which
// the models then learn (a removing click on a shirt the box kept whole
// changed only its own paint). 4 and 13.5 do worse on the COCO photos.
constexpr double kHomogeneousBrushLambda = 8.0;
// Regularisation of a homogeneous background's model: a much broader model,
// so that the background's few colours do not claim the object's.
constexpr double kBroadNoiseLevel = 10.0;

// A trial result "touches" when its extent comes within this fraction of
// every border of the working region.
constexpr float kTouchFraction = 0.15f;
// Components smaller than this share of the largest are dropped.
constexpr double kComponentShare = 0.7;
// Below this kept area (pixels) no trial result is trusted.
constexpr int kMinTrustedArea = 100;
// Above this spread of the relative areas the last accepted result wins.
constexpr float kAreaSpread = 0.4f;

}  // namespace

int ZORVSEHybrid::greyScaleTest(IplImage* image) {
    assert(image != nullptr && image->nChannels == 3);
    const int w = image->width, h = image->height;
    if (w <= 0 || h <= 0) return 0;
    float sum = 0.0f;
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = ZORV_Row(image, y);
        for (int x = 0; x < w; ++x) {
            const int b0 = row[3 * x], b1 = row[3 * x + 1], b2 = row[3 * x + 2];
            sum += static_cast<float>(std::abs(b0 - b2) + std::abs(b0 - b1));
        }
    }
    return sum / static_cast<float>(w * h) < kGreyMeanDifference ? 1 : 0;
}

void ZORVSEHybrid::computeTexture() {
    const IplImage* src = ZORVSEMarker::m_srcImage;
    assert(src != nullptr);
    ZORV_ReleaseImage(&ZORVSEMarker::m_texHor);
    ZORV_ReleaseImage(&ZORVSEMarker::m_texVer);
    IplImage* hor = ZORV_CreateMask(src->width, src->height, "computeTexture", 2817);
    IplImage* ver = ZORV_CreateMask(src->width, src->height, "computeTexture", 2818);
    ZORVSEMarker::m_texHor = hor;
    ZORVSEMarker::m_texVer = ver;
    if (hor == nullptr || ver == nullptr) return;
    cvZero(hor);
    cvZero(ver);
    const int w = src->width, h = src->height;
    auto I = [&](int r, int c) { return static_cast<int>(ZORV_Row(src, r)[3 * c]); };
    // Differences to the right and upward neighbours; row 0 looks down and the
    // last column looks left instead. A neighbour outside a picture one pixel
    // wide or high gives 0. The top-right pixel keeps 0.
    for (int r = 0; r < h; ++r) {
        unsigned char* th = ZORV_Row(hor, r);
        unsigned char* tv = ZORV_Row(ver, r);
        for (int c = 0; c < w; ++c) {
            if (r == 0 && c == w - 1) continue;
            const int here = I(r, c);
            const int across = c <= w - 2 ? c + 1 : c - 1;
            const int along = r >= 1 ? r - 1 : r + 1;
            th[c] = static_cast<unsigned char>(across >= 0 ? std::abs(I(r, across) - here) : 0);
            tv[c] = static_cast<unsigned char>(along < h ? std::abs(I(along, c) - here) : 0);
        }
    }
}

int ZORVSEHybrid::boundaryTest(IplImage* mask, float fraction) {
    assert(mask != nullptr && mask->nChannels == 1);
    const int w = mask->width, h = mask->height;
    if (w < 1) return 0;
    int minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1;
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = ZORV_Row(mask, y);
        for (int x = 0; x < w; ++x) {
            if (row[x] != 255) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    const int tx = static_cast<int>(fraction * static_cast<float>(w));
    const int ty = static_cast<int>(static_cast<float>(h) * fraction);
    return (w - maxX < tx && minX < tx && h - maxY < ty && minY < ty) ? 1 : 0;
}

int ZORVSEHybrid::intensityTest(IplImage* mask) {
    assert(mask != nullptr && m_cropSrcImage != nullptr);
    assert(mask->width == m_cropSrcImage->width && mask->height == m_cropSrcImage->height);
    const int w = mask->width, h = mask->height;
    if (w <= 2) return 1;
    float innerSum = 0.0f, innerCount = 0.0f, crossSum = 0.0f, crossCount = 0.0f;
    for (int r = 1; r <= h - 2; ++r) {
        for (int c = 1; c <= w - 2; ++c) {
            if (ZORV_Row(mask, r)[c] != 255) continue;
            const unsigned char* p = ZORV_Row(m_cropSrcImage, r) + 3 * c;
            for (int dr = -1; dr <= 1; ++dr) {
                for (int dc = -1; dc <= 1; ++dc) {
                    if (dr == 0 && dc == 0) continue;
                    const unsigned char* q = ZORV_Row(m_cropSrcImage, r + dr) + 3 * (c + dc);
                    double squares = 0.0;
                    for (int k = 0; k < 3; ++k) {
                        const double d = static_cast<double>(p[k]) - q[k];
                        squares += d * d;
                    }
                    const float d = std::sqrt(static_cast<float>(squares));
                    if (ZORV_Row(mask, r + dr)[c + dc] == 255) {
                        innerSum += d;
                        innerCount += 1.0f;
                    } else {
                        crossSum += d;
                        crossCount += 1.0f;
                    }
                }
            }
        }
    }
    if (innerCount == 0.0f || crossCount == 0.0f) return 1;
    return crossSum / crossCount - innerSum / innerCount < 0.0f ? 2 : 1;
}

int ZORVSEHybrid::keepLargeComponents(IplImage* mask) {
    assert(mask != nullptr && mask->nChannels == 1);
    const int w = mask->width, h = mask->height;
    // Number the components from 2 on; an 8-bit image stores every number
    // from 255 on as 255, so those components count together as one.
    cv::Mat m = cv::cvarrToMat(mask);
    int next = 2;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (ZORV_Row(mask, y)[x] != 1) continue;
            cv::floodFill(m, cv::Point(x, y), cv::Scalar(next), nullptr, cv::Scalar(0),
                          cv::Scalar(0), 4);
            ++next;
        }
    }
    int* counters = static_cast<int*>(
        ZORV_Calloc_Msg(static_cast<unsigned>(next), sizeof(int), "optimalLamda", 3136));
    if (counters == nullptr) {
        cvZero(mask);
        return 0;
    }
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = ZORV_Row(mask, y);
        for (int x = 0; x < w; ++x) ++counters[row[x]];
    }
    counters[0] = counters[1] = 0;
    const int largest = *std::max_element(counters, counters + next);
    const int limit = static_cast<int>(largest * kComponentShare);
    int area = 0;
    for (int y = 0; y < h; ++y) {
        unsigned char* row = ZORV_Row(mask, y);
        for (int x = 0; x < w; ++x) {
            const bool keep = counters[row[x]] > limit;
            row[x] = keep ? 255 : 0;
            area += keep ? 1 : 0;
        }
    }
    ZORV_Free_Msg(counters, "optimalLamda", 3165);
    return area;
}

int ZORVSEHybrid::optimalLamda(IplImage** results, float* /*weights*/, int* areas) {
    assert(results != nullptr && results[0] != nullptr);
    const int w = results[0]->width, h = results[0]->height;
    IplImage* objects[3] = {nullptr, nullptr, nullptr};
    bool made = true;
    for (IplImage*& image : objects) {
        image = ZORV_CreateMask(w, h, "optimalLamda", 3107);
        made = made && image != nullptr;
    }
    if (!made) {
        for (IplImage*& image : objects) ZORV_ReleaseImage(&image);
        return -1;
    }
    // The three trials are judged each on its own image, side by side.
    int area[3] = {0, 0, 0}, touches[3] = {0, 0, 0}, accept[3] = {0, 0, 0};
    const int team = std::min(3, teamFor(3 * int64_t{w} * h, kGrainHeavy));
    parallelForDynamic(team, 0, 3, 1, [&](int k) {
        assert(results[k] != nullptr && results[k]->width == w && results[k]->height == h);
        for (int y = 0; y < h; ++y) {
            const unsigned char* in = ZORV_Row(results[k], y);
            unsigned char* out = ZORV_Row(objects[k], y);
            for (int x = 0; x < w; ++x) out[x] = isObjectLabel(in[x]) ? 1 : 0;
        }
        area[k] = keepLargeComponents(objects[k]);
        touches[k] = boundaryTest(objects[k], kTouchFraction);
        accept[k] = intensityTest(objects[k]);
    });
    for (IplImage*& image : objects) ZORV_ReleaseImage(&image);
    if (areas != nullptr) std::copy(area, area + 3, areas);

    std::vector<int> accepted;
    for (int k = 0; k < 3; ++k)
        if (accept[k] == 1) accepted.push_back(k);
    if (accepted.empty()) return 0;

    // A result reaching every border is suspect; among those, the smallest.
    int best = -1;
    for (int k : accepted)
        if (touches[k] == 1 && (best < 0 || area[k] < area[best])) best = k;
    if (best >= 0) return best;

    int maxArea = 0, sum = 0;
    for (int k : accepted) {
        maxArea = std::max(maxArea, area[k]);
        sum += area[k];
    }
    if (maxArea < kMinTrustedArea)
        return emptyCutIsValid(ZORVSEMarker::currentStroke.strokeType) ? accepted.back() : -1;
    const int m = static_cast<int>(accepted.size());
    const float mean = static_cast<float>(sum) / static_cast<float>(maxArea * m);
    float spread = 0.0f;
    for (int k : accepted) {
        const float d = mean - static_cast<float>(area[k]) / static_cast<float>(maxArea);
        spread += d * d;
    }
    if (spread > kAreaSpread || m == 1) return accepted.back();
    return accepted[accepted.size() - 2];
}

int ZORVSEHybrid::parallelLamdaSwtich(int iteration) {
    if (iteration > 3) return 1;
    const bool grey = ZORVSEMarker::m_isGreyScale;
    const float* candidates = grey ? kGreyCandidates : kColourCandidates;
    assert(m_cropInitLabel != nullptr && m_cropLabelImage != nullptr);
    if (iteration <= 2) {
        // Trials start from the initial labels with a whole-numbered weight.
        m_lambda = static_cast<double>(static_cast<int>(candidates[iteration]));
        cvCopy(m_cropInitLabel, m_cropLabelImage);
        return iteration == 0 ? 0 : 2;
    }
    float weights[3] = {candidates[0], candidates[1], candidates[2]};
    int areas[3] = {0, 0, 0};
    int chosen = optimalLamda(m_iterLabels, weights, areas);
    if (m_firstBox)
        chosen = preferCleanerTrial(m_cropSrcImage, m_iterLabels, areas, chosen,
                                    [this](const IplImage* l) { return objectEvidence(l); });
    // A box with no ring on any side: ZORVSEOpenBoxTrial.h.
    if (m_firstBox && chosen >= 0 && ringlessSides(findBoxLabels(m_cropInitLabel)) == kAllSides)
        chosen = openBoxTrial(areas, 3, chosen);
    if (chosen < 0) {
        m_lambda = grey ? kGreyFallback : kColourFallback;
        cvCopy(m_cropInitLabel, m_cropLabelImage);
        return 2;
    }
    m_chosenTrial = chosen;
    m_lambda = static_cast<double>(candidates[chosen]);
    cvCopy(m_iterLabels[chosen], m_cropLabelImage);
    return 1;
}

int ZORVSEHybrid::homogenousLamda(int iteration) {
    const bool homogeneous =
        (iteration == 0 && m_bgModel.colorModelCriteria() != 0) || ZORVSEMarker::m_isHomogenous;
    if (!homogeneous) {
        m_fgModel.setInverseCovariance();
        m_bgModel.setInverseCovariance();
        ZORVSEMarker::m_isHomogenous = false;
        return 1;
    }
    m_fgModel.setInverseCovariance();
    ZORVSEMarker::m_noiseLevel = kBroadNoiseLevel;
    m_bgModel.setInverseCovariance();
    ZORVSEMarker::m_noiseLevel = ZORVSEMarker::kDefaultNoiseLevel;
    m_lambda = isBrushStroke(ZORVSEMarker::currentStroke.strokeType) ? kHomogeneousBrushLambda
                                                                     : kHomogeneousLambda;
    ZORVSEMarker::m_isHomogenous = true;
    return 0;
}
