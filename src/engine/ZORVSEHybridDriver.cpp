// The segmentation driver: working picture, the five-cut schedule, the
// result mask and the per-segmentation buffers.
#include <opencv2/imgproc/imgproc_c.h>

#include <algorithm>
#include <cassert>
#include <cmath>

#include "StageClock.h"
#include "ZORVSEBoxBorder.h"
#include "ZORVSEColorTraining.h"
#include "ZORVSEGivenAway.h"
#include "ZORVSEGraph.h"
#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSELabels.h"
#include "ZORVSELog.h"
#include "ZORVSEManageUndoRedo.h"
#include "ZORVSEMarker.h"
#include "ZORVSEOutlineLean.h"
#include "ZORVSEPool.h"
#include "ZORVSEStages.h"
#include "ZORVSETimer.h"

namespace {

// The cuts run on about this many pixels (320 x 240), whatever the picture.
constexpr float kWorkingPixels = 76800.0f;
// Five cuts per gesture: three trial weights, then two refinements.
constexpr int kCuts = 5;
// Cuts whose labels are kept for the choice among the trial weights.
constexpr int kTrialCuts = 3;
// A segmentation may take this long (wall clock, from its start).
constexpr double kTimeLimitMs = 10000.0;
// Smoothness weight at the start of a segmentation.
constexpr double kStartLambda = 50.0;
// Passed to the model training, which does not use it.
constexpr int kTrainingIterations = 10;
// Each node of the working graph stores four arc pairs; room is made for twice that.
constexpr int kArcPairsPerNode = 8;
// Working graphs from this many nodes on are solved in kWorkingBlocks blocks
// when that many cores are available: four blocks cut the working graphs of
// a box cut in about half the serial time (two are not enough); smaller
// regions solve in a few milliseconds. With kManyWorkingBlocks cores the
// graph is cut 4 x 3 instead of 2 x 2: on the bundled photo's box the 2 x 2
// layout's last merge, on one thread, took as long as its block solves, and
// 4 x 3 brings that first max-flow from 42 to 30 ms; summed over the accuracy
// photos' cuts the two layouts take the same time.
constexpr int kParallelWorkingNodes = 20000;
constexpr int kWorkingBlocks = 4;
constexpr int kManyWorkingBlocks = 12;

int workingSolverBlocks(int nodes) {
    if (nodes < kParallelWorkingNodes || maxThreads() < kWorkingBlocks) return 0;
    return maxThreads() >= kManyWorkingBlocks ? kManyWorkingBlocks : kWorkingBlocks;
}

// The first box of a picture: an adding outline with nothing in the history.
bool isFirstBox() {
    const strokeInfo& stroke = ZORVSEMarker::currentStroke;
    return stroke.strokeType == STROKE_LOOP_ADD && !stroke.points.empty() &&
           ZORVSEMarker::m_prevResult == nullptr;
}

// Whether the working region holds no definite background at all: the first
// box then covers the whole (working) picture.
bool regionHasNoBackground(const IplImage* labels, int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y) {
        const unsigned char* row = ZORV_Row(labels, y) + x0;
        for (int x = 0; x < w; ++x)
            if (row[x] == LABEL_BG) return false;
    }
    return true;
}

// A first box whose background ring is incomplete learns the background
// from its own border band as well (see ZORVSEBoxBorder.h): the band's pixels.
std::vector<int> boxBorderEvidence(const IplImage* cropLabels) {
    const BoxLabels box = findBoxLabels(cropLabels);
    return ringIsIncomplete(box) ? borderBandPixels(cropLabels, box) : std::vector<int>{};
}

// Both models trained from scratch at once: the training uses no shared
// state, so each model comes out as if trained alone.
void trainSideBySide(const std::vector<pixelVal>& fgSamples, const std::vector<pixelVal>& bgSamples,
                     ZORVSEColorModel& fgModel, ZORVSEColorModel& bgModel) {
    parallelSections(
        std::min(2, maxThreads()), [&] { initModel(bgSamples, bgModel, kTrainingIterations); },
        [&] { initModel(fgSamples, fgModel, kTrainingIterations); });
}

void releaseSamples(std::vector<pixelVal>& fg, std::vector<pixelVal>& bg) {
    std::vector<pixelVal>().swap(fg);
    std::vector<pixelVal>().swap(bg);
}

// The end of a segmentation cancelled after its cuts: the mask is dropped.
IplImage* dropCancelledMask(IplImage* mask) {
    ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR, "Segmentation canceled due to timeout");
    cvReleaseImage(&mask);
    return nullptr;
}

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
    assert(f >= 1.0f);  // initSegmentationEngine starts every picture at 1.0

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
    ZORV_Stage("n-link weights");
    computeNlinks();
    for (IplImage*& snapshot : m_iterLabels) snapshot = nullptr;
    return 0;
}

bool ZORVSEHybrid::readyToSegment() const {
    const IplImage* src = ZORVSEMarker::m_srcImage;
    const IplImage* labels = ZORVSEMarker::m_labelImage;
    const char* problem = nullptr;
    if (src == nullptr || m_nlinkWeights == nullptr || src->width != m_imageWidth ||
        src->height != m_imageHeight)
        problem = "the engine is not initialised for this picture";
    else if (labels == nullptr)
        problem = "no label image";
    else if (labels->width != src->width || labels->height != src->height)
        problem = "the label image does not match the working picture";
    if (problem == nullptr) return true;
    ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR, "segment: %s", problem);
    return false;
}

bool ZORVSEHybrid::beginSegmentation() {
    // 1. The request's timer.
    if (g_cancelTimer != nullptr) destroy_timer(g_cancelTimer);
    g_cancelTimer = create_timer();
    start_cpu_timer(g_cancelTimer);
    // 2-3. The working region.
    computeBoundingBox();
    const bool firstBox = isFirstBox();
    if (firstBox && regionHasNoBackground(ZORVSEMarker::m_labelImage, ZORVSEMarker::m_xMinBBox,
                                          ZORVSEMarker::m_yMinBBox, m_boundWidth, m_boundHeight))
        ZORV_LogPrint(ZORV_LOG_WARN, ZORV_TAG_ERROR,
                      "segment: the box leaves no background outside it to learn from");
    StageClock clock;
    ZORV_Stage("pre-process");
    preProcess();
    m_stageTimes.preProcess = clock.lap();
    // 4-5. The graph and the crops.
    if (graphSpaceAllocator() == nullptr) return false;
    m_cropSrcImage = cropImage(ZORVSEMarker::m_srcImage);
    m_cropLabelImage = cropImage(ZORVSEMarker::m_labelImage);
    if (m_cropSrcImage == nullptr || m_cropLabelImage == nullptr) return false;
    m_borderBand = firstBox ? boxBorderEvidence(m_cropLabelImage) : std::vector<int>{};
    m_firstBox = firstBox;
    m_ringComplete = firstBox && !ringIsIncomplete(findBoxLabels(m_cropLabelImage));
    m_chosenTrial = -1;
    m_cropInitLabel = cvCloneImage(m_cropLabelImage);
    const int32_t strokeType = ZORVSEMarker::currentStroke.strokeType;
    const bool refining = ZORVSEMarker::m_prevResult != nullptr;
    m_outlineLean = 0.0f;
    if (outlineLean(strokeType, refining, 1.0f) > 0.0f && m_gestureMarks != nullptr) {
        // The band as the host drew it, measured at about the working size.
        const float scale = static_cast<float>(ZORVSEMarker::m_srcImage->width) /
                            static_cast<float>(m_gestureMarks->width);
        const int step = std::max(1, static_cast<int>(std::lround(1.0f / scale)));
        m_outlineLean =
            outlineLean(strokeType, refining, bandHalfWidth(m_gestureMarks, step) * scale);
    }
    // 6.
    m_lambda = kStartLambda;
    ZORVSEMarker::m_noiseLevel = ZORVSEMarker::kDefaultNoiseLevel;
    return true;
}

void ZORVSEHybrid::prepareModels(int iteration, CutSchedule& schedule,
                                 std::vector<pixelVal>& fgSamples,
                                 std::vector<pixelVal>& bgSamples) {
    if (schedule.switchFlag != 0) schedule.modelCode = parallelLamdaSwtich(iteration);
    // An outline's models learn from its definite labels only.
    IplImage* definite = m_outlineLean > 0.0f && schedule.modelCode != kKeepModels
                             ? definiteLabels(m_cropLabelImage)
                             : nullptr;
    const IplImage* taught = definite != nullptr ? definite : m_cropLabelImage;
    switch (schedule.modelCode) {
        case kTrainModels:
            extractTrainingData(m_cropSrcImage, taught, fgSamples, bgSamples);
            appendPixelSamples(m_cropSrcImage, m_borderBand, kBandSampleShare, bgSamples);
            trainSideBySide(fgSamples, bgSamples, m_fgModel, m_bgModel);
            schedule.switchFlag = homogenousLamda(iteration);
            schedule.modelCode = kUpdateModels;
            m_terminalsStale = true;
            break;
        case kUpdateModels: {
            // A first box with background all round learns what a smoother
            // trial gave away as background (ZORVSEGivenAway.h).
            IplImage* doubted =
                m_ringComplete ? givenAwayAsBackground(taught, m_iterLabels, m_chosenTrial) : nullptr;
            extractTrainingData(m_cropSrcImage, doubted != nullptr ? doubted : taught, fgSamples,
                                bgSamples);
            ZORV_ReleaseImage(&doubted);
            appendPixelSamples(m_cropSrcImage, m_borderBand, kBandSampleShare, bgSamples);
            updateModel(fgSamples, bgSamples, m_fgModel, m_bgModel);
            homogenousLamda(iteration);
            m_terminalsStale = true;
            break;
        }
        default:  // kKeepModels
            break;
    }
    ZORV_ReleaseImage(&definite);
}

void ZORVSEHybrid::cutOnce() {
    // The first cut builds the network; the later ones change the residual
    // network the last one left.
    const bool first = m_graphLambda <= 0.0;
    StageClock clock;
    if (first)
        constructGraphZORV();
    else
        updateGraph();
    m_stageTimes.graphs += clock.lap();
    m_graph->maxFlow();
    (first ? m_stageTimes.firstSolve : m_stageTimes.resolves) += clock.lap();
    updateLabelImage();
}

void ZORVSEHybrid::keepTrialLabels(int iteration) {
    if (iteration >= kTrialCuts) return;
    ZORV_ReleaseImage(&m_iterLabels[iteration]);
    m_iterLabels[iteration] = cvCloneImage(m_cropLabelImage);
}

bool ZORVSEHybrid::prepareStep(int iteration, CutSchedule& schedule,
                               std::vector<pixelVal>& fgSamples, std::vector<pixelVal>& bgSamples) {
    // The flag is polled before each step of a cut as well as after it, so
    // that a cancellation stops the work at the next step.
    ZORV_Stage("cut");
    if (cancelSegmentation() == 1) return false;
    StageClock models;
    prepareModels(iteration, schedule, fgSamples, bgSamples);
    m_stageTimes.models += models.lap();
    return cancelSegmentation() != 1;
}

bool ZORVSEHybrid::cutStep(int iteration) {
    cutOnce();
    keepTrialLabels(iteration);
    return cancelSegmentation() != 1;
}

bool ZORVSEHybrid::runTrialCuts(CutSchedule& schedule, std::vector<pixelVal>& fgSamples,
                                std::vector<pixelVal>& bgSamples) {
    for (int i = 0; i < kTrialCuts; ++i)
        if (!prepareStep(i, schedule, fgSamples, bgSamples) || !cutStep(i)) return false;
    return prepareStep(kTrialCuts, schedule, fgSamples, bgSamples);
}

bool ZORVSEHybrid::finishCuts(CutSchedule& schedule, std::vector<pixelVal>& fgSamples,
                              std::vector<pixelVal>& bgSamples) {
    if (!cutStep(kTrialCuts)) return false;
    for (int i = kTrialCuts + 1; i < kCuts; ++i)
        if (!prepareStep(i, schedule, fgSamples, bgSamples) || !cutStep(i)) return false;
    if (ZORVSEMarker::m_isHomogenous) chooseIter();
    return true;
}

bool ZORVSEHybrid::runCuts(std::vector<pixelVal>& fgSamples, std::vector<pixelVal>& bgSamples) {
    CutSchedule schedule;
    return runTrialCuts(schedule, fgSamples, bgSamples) &&
           finishCuts(schedule, fgSamples, bgSamples);
}

IplImage* ZORVSEHybrid::segment() {
    // The marker of setLabelImage lives only until the end of its request.
    struct ForgetMarks {
        const IplImage*& marks;
        ~ForgetMarks() { marks = nullptr; }
    } forgetMarks{m_gestureMarks};
    // The label step ran before, in setLabelImage; the whole is timed here.
    m_stageTimes = StageTimes{m_stageTimes.labels};
    const ScopedStage timeSegment(m_stageTimes.segment);
    if (!readyToSegment()) return nullptr;
    std::vector<pixelVal> fgSamples, bgSamples;
    if (!beginSegmentation()) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR,
                      "segment: no memory for the working region of %d x %d", m_boundWidth,
                      m_boundHeight);
        clearMemory();
        return nullptr;
    }
    StageClock clock;
    const CutStart start{m_lambda, ZORVSEMarker::m_noiseLevel, ZORVSEMarker::m_isHomogenous};
    if (!runCuts(fgSamples, bgSamples) ||
        (m_firstBox && !recutAlongFrame(start, fgSamples, bgSamples))) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR, "Segmentation canceled due to timeout");
        clearMemory();
        releaseSamples(fgSamples, bgSamples);
        return nullptr;
    }
    m_stageTimes.cuts = clock.lap();
    graphSpaceDellocator();
    IplImage* result = getObjMask();
    clearMemory();
    releaseSamples(fgSamples, bgSamples);
    return result;
}

int ZORVSEHybrid::cancelSegmentation() {
    stop_cpu_timer(g_cancelTimer);
    const double elapsed = get_elapsed_time_in_millisec(g_cancelTimer);
    return (ZORVSEMarker::m_exitApp || elapsed > kTimeLimitMs) ? 1 : 0;
}

IplImage* ZORVSEHybrid::getObjMask() {
    assert(m_cropLabelImage != nullptr && ZORVSEMarker::m_labelImage != nullptr);
    IplImage* mask = ZORV_CreateMask(m_imageWidth, m_imageHeight, "getObjMask", 1410);
    if (mask == nullptr) return nullptr;
    cvZero(mask);
    // Scaled pictures mark the object 1 for the upscaling, which makes it 255.
    const bool scaled = g_imageResizeFactor > 1.0f;
    const unsigned char object = scaled ? 1 : 255;
    const int x0 = ZORVSEMarker::m_xMinBBox, y0 = ZORVSEMarker::m_yMinBBox;
    for (int i = 0; i < m_boundHeight; ++i) {
        const unsigned char* in = ZORV_Row(m_cropLabelImage, i);
        unsigned char* labels = ZORV_Row(ZORVSEMarker::m_labelImage, y0 + i) + x0;
        unsigned char* out = ZORV_Row(mask, y0 + i) + x0;
        for (int j = 0; j < m_boundWidth; ++j) {
            labels[j] = in[j];
            if (isObjectLabel(in[j])) out[j] = object;
        }
    }
    IplImage* result = mask;
    if (scaled) {
        StageClock early;
        offerEarlyResult(mask);
        m_stageTimes.early = early.lap();
        ZORV_Stage("refinement");
        result = intelligentUpscaling(mask);
        cvReleaseImage(&mask);
        if (result == nullptr) return nullptr;
    }
    // Cancelled or out of time during the full-size steps (the band cut may be
    // partial): no result, and the history unchanged.
    if (cancelSegmentation() == 1) return dropCancelledMask(result);
    StageClock clock;
    ZORV_Stage("post-process");
    postProcess(result);
    m_stageTimes.postProcess = clock.lap();
    ZORV_Stage("history push");
    if (cancelSegmentation() == 1) return dropCancelledMask(result);
    ZORVSEManageUndoRedo::updateBitPlane(result);
    m_stageTimes.historyPush = clock.lap();
    return result;
}

ZORVSEGraph* ZORVSEHybrid::graphSpaceAllocator() {
    graphSpaceDellocator();
    const int nodes = m_boundHeight * m_boundWidth;
    m_graph = new ZORVSEGraph(nodes, kArcPairsPerNode * nodes, m_boundWidth, m_boundHeight,
                              workingSolverBlocks(nodes));
    // The arrays come from the allocation layer, which logs a failure itself.
    if (m_graph->m_nodes == nullptr || m_graph->m_caps == nullptr) graphSpaceDellocator();
    return m_graph;
}

void ZORVSEHybrid::graphSpaceDellocator() {
    delete m_graph;
    m_graph = nullptr;
    m_graphLambda = 0.0;
    std::vector<TerminalLinks>().swap(m_links);
}

void ZORVSEHybrid::clearMemory() {
    for (IplImage*& snapshot : m_iterLabels) ZORV_ReleaseImage(&snapshot);
    ZORV_ReleaseImage(&m_cropSrcImage);
    ZORV_ReleaseImage(&m_cropLabelImage);
    ZORV_ReleaseImage(&m_cropInitLabel);
    std::vector<int>().swap(m_borderBand);
    graphSpaceDellocator();
    destroy_timer(g_cancelTimer);
    g_cancelTimer = nullptr;
}
