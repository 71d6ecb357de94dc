// The second cut of a first box that reaches the frame on one side
// (ZORVSEFrameSide.h), two (ZORVSEFramePair.h) or three (ZORVSEFrameBox.h):
// the same five cuts from the same initial labels, with the band on the
// ringed sides only (for two sides, three such cuts: the band dropped on
// both, or on one of them). The first cut's labels, models and estimates
// come back when it keeps its place: for one side when the second cut adds
// much object away from that side, for two when no candidate's outline
// follows the picture's edges clearly better, for three when the second cut
// does not separate its labels clearly better.
#include <limits>
#include <utility>

#include "ZORVSEFrameBox.h"
#include "ZORVSEFramePair.h"
#include "ZORVSEFrameSide.h"
#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSEMarker.h"

ZORVSEHybrid::CutState ZORVSEHybrid::saveCut(std::vector<int> band) const {
    return CutState{cvCloneImage(m_cropLabelImage),
                    std::move(band),
                    m_fgModel,
                    m_bgModel,
                    m_lambda,
                    ZORVSEMarker::m_noiseLevel,
                    ZORVSEMarker::m_isHomogenous};
}

void ZORVSEHybrid::restoreCut(CutState& cut) {
    cvCopy(cut.labels, m_cropLabelImage);
    m_borderBand = std::move(cut.band);
    m_fgModel = cut.fgModel;
    m_bgModel = cut.bgModel;
    m_lambda = cut.lambda;
    ZORVSEMarker::m_noiseLevel = cut.noiseLevel;
    ZORVSEMarker::m_isHomogenous = cut.homogeneous;
}

bool ZORVSEHybrid::cutAgainWithBandOn(const CutStart& start, const BoxLabels& box, int bandSides,
                                      std::vector<pixelVal>& fgSamples,
                                      std::vector<pixelVal>& bgSamples) {
    // The cuts go on in the first cut's network: every later cut changes its
    // residual network to the new weights anyway, so the first of these does
    // too, and spares building the network again.
    m_borderBand = borderBandPixels(m_cropInitLabel, box, bandSides);
    cvCopy(m_cropInitLabel, m_cropLabelImage);
    m_lambda = start.lambda;
    ZORVSEMarker::m_noiseLevel = start.noiseLevel;
    ZORVSEMarker::m_isHomogenous = start.homogeneous;
    return runCuts(fgSamples, bgSamples);
}

bool ZORVSEHybrid::recutFramePair(const CutStart& start, const BoxLabels& box, int pair,
                                  std::vector<pixelVal>& fgSamples,
                                  std::vector<pixelVal>& bgSamples) {
    const cv::Mat magnitude = workingGradient();
    const float firstScore = frameFreeOutlineScore(m_cropLabelImage, box, magnitude);
    if (!framePairSuspect(firstScore)) return true;
    CutState first = saveCut(std::move(m_borderBand));
    if (first.labels == nullptr) {
        m_borderBand = std::move(first.band);
        return true;
    }
    CutState kept;
    float keptScore = std::numeric_limits<float>::quiet_NaN();
    bool lastWins = false;  // the cut in place is the best candidate
    for (int k = 0; k < kFramePairCandidates; ++k) {
        if (!cutAgainWithBandOn(start, box, framePairBandSides(pair, k), fgSamples, bgSamples)) {
            ZORV_ReleaseImage(&kept.labels);
            ZORV_ReleaseImage(&first.labels);
            return false;
        }
        const float score = frameFreeOutlineScore(m_cropLabelImage, box, magnitude);
        lastWins = framePairCutWins(firstScore, keptScore, score);
        if (!lastWins) continue;
        keptScore = score;
        if (k + 1 == kFramePairCandidates) break;
        ZORV_ReleaseImage(&kept.labels);
        kept = saveCut(m_borderBand);
        // No room to keep it aside: it stays in place, the last one looked at.
        if (kept.labels == nullptr) break;
    }
    if (!lastWins) restoreCut(kept.labels != nullptr ? kept : first);
    ZORV_ReleaseImage(&kept.labels);
    ZORV_ReleaseImage(&first.labels);
    return true;
}

bool ZORVSEHybrid::recutAlongFrame(const CutStart& start, std::vector<pixelVal>& fgSamples,
                                   std::vector<pixelVal>& bgSamples) {
    const BoxLabels box = findBoxLabels(m_cropInitLabel);
    const bool loneSide = objectLeavesThroughLoneSide(m_cropLabelImage, box);
    if (!loneSide) {
        const int pair = framePairSides(m_cropLabelImage, box);
        if (pair != 0) return recutFramePair(start, box, pair, fgSamples, bgSamples);
        if (!objectLeavesThroughFrame(m_cropLabelImage, box)) return true;
    }
    CutState first = saveCut(std::move(m_borderBand));
    if (first.labels == nullptr) {
        m_borderBand = std::move(first.band);
        return true;
    }
    const double bandSeparation = loneSide ? 0.0 : labelSeparation(m_cropLabelImage, box);
    if (!cutAgainWithBandOn(start, box, frameBoxBandSides(box), fgSamples, bgSamples)) {
        ZORV_ReleaseImage(&first.labels);
        return false;
    }
    const bool kept =
        loneSide
            ? farGainShare(m_cropLabelImage, first.labels, box, ringlessSides(box)) <= kFarGainShare
            : frameCutWins(bandSeparation, labelSeparation(m_cropLabelImage, box));
    if (!kept) restoreCut(first);
    ZORV_ReleaseImage(&first.labels);
    return true;
}
