// The second cut of a first box that reaches the frame on three sides
// (ZORVSEFrameBox.h): the same five cuts from the same initial labels, with
// the band on the ringed side only; the first cut's labels, models and
// estimates come back when it keeps its place.
#include <utility>

#include "ZORVSEFrameBox.h"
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

bool ZORVSEHybrid::recutAlongFrame(const CutStart& start, std::vector<pixelVal>& fgSamples,
                                   std::vector<pixelVal>& bgSamples) {
    const BoxLabels box = findBoxLabels(m_cropInitLabel);
    if (!objectLeavesThroughFrame(m_cropLabelImage, box)) return true;
    IplImage* bandLabels = cvCloneImage(m_cropLabelImage);
    if (bandLabels == nullptr) return true;
    const double bandSeparation = labelSeparation(m_cropLabelImage, box);
    const CutState bandCut{m_fgModel, m_bgModel, m_lambda, ZORVSEMarker::m_noiseLevel,
                           ZORVSEMarker::m_isHomogenous};

    // The second cut starts where the first one did, on a new graph.
    std::vector<int> fullBand = std::move(m_borderBand);
    m_borderBand = borderBandPixels(m_cropInitLabel, box, frameBoxBandSides(box));
    cvCopy(m_cropInitLabel, m_cropLabelImage);
    m_lambda = start.lambda;
    ZORVSEMarker::m_noiseLevel = start.noiseLevel;
    ZORVSEMarker::m_isHomogenous = start.homogeneous;
    const bool allocated = graphSpaceAllocator() != nullptr;
    if (allocated && !runCuts(fgSamples, bgSamples)) {
        cvReleaseImage(&bandLabels);
        return false;
    }
    if (allocated && frameCutWins(bandSeparation, labelSeparation(m_cropLabelImage, box))) {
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
