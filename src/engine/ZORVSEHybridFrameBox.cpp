// The second cut of a first box that reaches the frame on one side
// (ZORVSEFrameSide.h), two (ZORVSEFramePair.h) or three (ZORVSEFrameBox.h):
// the same five cuts from the same initial labels, with the band on the
// ringed sides only (for two sides, with the band dropped on one of them).
// The first cut's labels, models and estimates come back when it keeps its
// place: for one side when the second cut adds much object away from that
// side, for two when its outline does not follow the picture's edges clearly
// better, for three when it does not separate its labels clearly better.
#include <utility>

#include "ZORVSEFrameBox.h"
#include "ZORVSEFramePair.h"
#include "ZORVSEFrameSide.h"
#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSEMarker.h"

namespace {

// What a run of the five cuts changes: the working labels (a copy), the
// band it learned from, the models and the estimates.
struct CutState {
    IplImage* labels;
    std::vector<int> band;
    ZORVSEColorModel fgModel, bgModel;
    double lambda;
    double noiseLevel;
    bool homogeneous;
};

}  // namespace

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

bool ZORVSEHybrid::recutAlongFrame(const CutStart& start, std::vector<pixelVal>& fgSamples,
                                   std::vector<pixelVal>& bgSamples) {
    const BoxLabels box = findBoxLabels(m_cropInitLabel);
    const bool loneSide = objectLeavesThroughLoneSide(m_cropLabelImage, box);
    const int pairSide = loneSide ? 0 : framePairSide(m_cropLabelImage, box);
    if (!loneSide && pairSide == 0 && !objectLeavesThroughFrame(m_cropLabelImage, box)) return true;
    CutState first{cvCloneImage(m_cropLabelImage), std::move(m_borderBand), m_fgModel, m_bgModel,
                   m_lambda, ZORVSEMarker::m_noiseLevel, ZORVSEMarker::m_isHomogenous};
    if (first.labels == nullptr) {
        m_borderBand = std::move(first.band);
        return true;
    }
    const bool threeSides = !loneSide && pairSide == 0;
    const double bandSeparation = threeSides ? labelSeparation(m_cropLabelImage, box) : 0.0;
    const float bandOutline = pairSide != 0 ? frameFreeOutlineScore(m_cropLabelImage, box) : 0.0f;
    const int bandSides = pairSide != 0 ? kAllSides & ~pairSide : frameBoxBandSides(box);
    if (!cutAgainWithBandOn(start, box, bandSides, fgSamples, bgSamples)) {
        cvReleaseImage(&first.labels);
        return false;
    }
    bool kept;
    if (loneSide)
        kept =
            farGainShare(m_cropLabelImage, first.labels, box, ringlessSides(box)) <= kFarGainShare;
    else if (pairSide != 0)
        kept = framePairCutWins(bandOutline, frameFreeOutlineScore(m_cropLabelImage, box));
    else
        kept = frameCutWins(bandSeparation, labelSeparation(m_cropLabelImage, box));
    if (!kept) {
        cvCopy(first.labels, m_cropLabelImage);
        m_borderBand = std::move(first.band);
        m_fgModel = first.fgModel;
        m_bgModel = first.bgModel;
        m_lambda = first.lambda;
        ZORVSEMarker::m_noiseLevel = first.noiseLevel;
        ZORVSEMarker::m_isHomogenous = first.homogeneous;
    }
    cvReleaseImage(&first.labels);
    return true;
}
