// The second cut of a first box that reaches the frame on one side
// (ZORVSEFrameSide.h) or on three (ZORVSEFrameBox.h): the same five cuts from
// the same initial labels, with the band on the ringed sides only. The first
// cut's labels, models and estimates come back when it keeps its place: for
// one side when the second cut adds much object away from that side, for
// three when the second cut does not separate its labels clearly better.
#include <utility>

#include "ZORVSEFrameBox.h"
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

bool ZORVSEHybrid::cutAgainOnRingedSides(const CutStart& start, const BoxLabels& box,
                                         std::vector<pixelVal>& fgSamples,
                                         std::vector<pixelVal>& bgSamples) {
    // The cuts go on in the first cut's network: every later cut changes its
    // residual network to the new weights anyway, so the first of these does
    // too, and spares building the network again.
    m_borderBand = borderBandPixels(m_cropInitLabel, box, frameBoxBandSides(box));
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
    if (!loneSide && !objectLeavesThroughFrame(m_cropLabelImage, box)) return true;
    CutState first{cvCloneImage(m_cropLabelImage), std::move(m_borderBand), m_fgModel, m_bgModel,
                   m_lambda, ZORVSEMarker::m_noiseLevel, ZORVSEMarker::m_isHomogenous};
    if (first.labels == nullptr) {
        m_borderBand = std::move(first.band);
        return true;
    }
    const double bandSeparation = loneSide ? 0.0 : labelSeparation(m_cropLabelImage, box);
    if (!cutAgainOnRingedSides(start, box, fgSamples, bgSamples)) {
        cvReleaseImage(&first.labels);
        return false;
    }
    const bool kept =
        loneSide ? farGainShare(m_cropLabelImage, first.labels, box, ringlessSides(box)) <=
                       kFarGainShare
                 : frameCutWins(bandSeparation, labelSeparation(m_cropLabelImage, box));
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
