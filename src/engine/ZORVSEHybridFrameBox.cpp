// The second cut of a first box that reaches the frame on one side
// (ZORVSEFrameSide.h) or on three (ZORVSEFrameBox.h): the same five cuts from
// the same initial labels, with the band on the ringed sides only. After a
// three-sided box's second cut, the first cut's labels, models and estimates
// come back when it keeps its place.
#include <utility>

#include "ZORVSEFrameBox.h"
#include "ZORVSEFrameSide.h"
#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSEMarker.h"

namespace {

// What a run of the five cuts changes besides the working labels.
struct CutState {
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
    if (objectLeavesThroughLoneSide(m_cropLabelImage, box))
        return cutAgainOnRingedSides(start, box, fgSamples, bgSamples);
    if (!objectLeavesThroughFrame(m_cropLabelImage, box)) return true;
    IplImage* bandLabels = cvCloneImage(m_cropLabelImage);
    if (bandLabels == nullptr) return true;
    const double bandSeparation = labelSeparation(m_cropLabelImage, box);
    const CutState bandCut{m_fgModel, m_bgModel, m_lambda, ZORVSEMarker::m_noiseLevel,
                           ZORVSEMarker::m_isHomogenous};

    std::vector<int> fullBand = std::move(m_borderBand);
    if (!cutAgainOnRingedSides(start, box, fgSamples, bgSamples)) {
        cvReleaseImage(&bandLabels);
        return false;
    }
    if (frameCutWins(bandSeparation, labelSeparation(m_cropLabelImage, box))) {
        cvReleaseImage(&bandLabels);
        return true;
    }
    cvCopy(bandLabels, m_cropLabelImage);
    cvReleaseImage(&bandLabels);
    m_borderBand = std::move(fullBand);
    m_fgModel = bandCut.fgModel;
    m_bgModel = bandCut.bgModel;
    m_lambda = bandCut.lambda;
    ZORVSEMarker::m_noiseLevel = bandCut.noiseLevel;
    ZORVSEMarker::m_isHomogenous = bandCut.homogeneous;
    return true;
}
