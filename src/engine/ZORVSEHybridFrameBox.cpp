// The second cut of a first box that reaches the frame on one side
// (ZORVSEFrameSide.h), two (ZORVSEFramePair.h) or three (ZORVSEFrameBox.h):
// the same five cuts from the same initial labels, with the band on the
// ringed sides only (for two sides, three candidates: the band dropped on
// both, or on one of them, of which only the best after its trial cuts is
// finished). The first cut's labels, models and estimates come back when it
// keeps its place: for one side when the second cut adds much object away
// from that side, for two when the finished candidate's outline does not
// follow the picture's edges clearly better, for three when the second cut
// does not separate its labels clearly better.
#include <limits>
#include <utility>

#include "ZORVSEFrameBox.h"
#include "ZORVSEFramePair.h"
#include "ZORVSEFrameSide.h"
#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSEMarker.h"

ZORVSEHybrid::CutState ZORVSEHybrid::saveCut() const {
    return CutState{cvCloneImage(m_cropLabelImage),
                    m_borderBand,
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

void ZORVSEHybrid::restartCuts(const CutStart& start, const BoxLabels& box, int bandSides) {
    // The cuts go on in the first cut's network: every later cut changes its
    // residual network to the new weights anyway, so the first of these does
    // too, and spares building the network again.
    m_borderBand = borderBandPixels(m_cropInitLabel, box, bandSides);
    cvCopy(m_cropInitLabel, m_cropLabelImage);
    m_lambda = start.lambda;
    ZORVSEMarker::m_noiseLevel = start.noiseLevel;
    ZORVSEMarker::m_isHomogenous = start.homogeneous;
}

bool ZORVSEHybrid::cutAgainWithBandOn(const CutStart& start, const BoxLabels& box, int bandSides,
                                      std::vector<pixelVal>& fgSamples,
                                      std::vector<pixelVal>& bgSamples) {
    restartCuts(start, box, bandSides);
    return runCuts(fgSamples, bgSamples);
}

namespace {

// A candidate after its trial cuts: what its last two cuts go on from (with
// the first trial's labels, for the homogeneous background's choice).
struct TrialState {
    ZORVSEHybrid::CutState cut;
    ZORVSEHybrid::CutSchedule schedule;
    IplImage* firstTrial = nullptr;
};

void releaseTrial(TrialState& trial) {
    ZORV_ReleaseImage(&trial.cut.labels);
    ZORV_ReleaseImage(&trial.firstTrial);
}

}  // namespace

bool ZORVSEHybrid::recutFramePair(const CutStart& start, const BoxLabels& box, int pair,
                                  std::vector<pixelVal>& fgSamples,
                                  std::vector<pixelVal>& bgSamples) {
    const cv::Mat magnitude = workingGradient();
    const float firstScore = frameFreeOutlineScore(m_cropLabelImage, box, magnitude);
    if (!framePairSuspect(firstScore)) return true;
    CutState first = saveCut();
    if (first.labels == nullptr) return true;
    // Each candidate's trial cuts; the one whose chosen trial scores best is
    // kept aside (or stays in place when it comes last) and finished alone.
    TrialState best;
    CutSchedule schedule;
    float bestScore = std::numeric_limits<float>::quiet_NaN();
    bool inPlace = false;  // the candidate in place leads
    for (int k = 0; k < kFramePairCandidates; ++k) {
        restartCuts(start, box, framePairBandSides(pair, k));
        schedule = CutSchedule{};
        if (!runTrialCuts(schedule, fgSamples, bgSamples)) {
            releaseTrial(best);
            ZORV_ReleaseImage(&first.labels);
            return false;
        }
        const float score = frameFreeOutlineScore(m_cropLabelImage, box, magnitude);
        inPlace = framePairTrialLeads(bestScore, score);
        if (!inPlace) continue;
        bestScore = score;
        if (k + 1 == kFramePairCandidates) break;
        releaseTrial(best);
        best.cut = saveCut();
        // No room to keep it aside: it is the last one looked at.
        if (best.cut.labels == nullptr) break;
        best.schedule = schedule;
        std::swap(best.firstTrial, m_iterLabels[0]);
    }
    const bool led = inPlace || best.cut.labels != nullptr;
    if (!inPlace && best.cut.labels != nullptr) {
        restoreCut(best.cut);
        schedule = best.schedule;
        std::swap(best.firstTrial, m_iterLabels[0]);
        // The network holds the last candidate's terminal links.
        m_terminalsStale = true;
    }
    releaseTrial(best);
    if (led && !finishCuts(schedule, fgSamples, bgSamples)) {
        ZORV_ReleaseImage(&first.labels);
        return false;
    }
    if (!led ||
        !framePairCutWins(firstScore, frameFreeOutlineScore(m_cropLabelImage, box, magnitude)))
        restoreCut(first);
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
    CutState first = saveCut();
    if (first.labels == nullptr) return true;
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
