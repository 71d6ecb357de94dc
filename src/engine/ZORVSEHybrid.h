// The segmentation engine: one object per picture (pHybrid), created by
// initSegmentationEngine and destroyed by deinitSegmentation. It owns the
// n-link weights of the working picture for the picture's lifetime, and the
// crops, label snapshots and flow graphs of one segmentation while it runs.
//
// One segmentation, on the request thread:
//   setLabelImage(marker)  gesture -> working-size labels (m_labelImage)
//   segment()              working region, five graph cuts, result mask
// The cuts run at working size (about 76800 pixels) inside the working region
// (m_xMinBBox, m_yMinBBox, m_boundWidth x m_boundHeight of the working
// picture); stroke points and masks at the boundary are in original pixels.
#pragma once

#include <opencv2/core/core_c.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "ZORVSEBoxBorder.h"
#include "ZORVSEColorModel.h"

class BandLayout;
class ZORVSEGraph;
namespace cv {
class Mat;
}

// N-link weights of one working pixel, in the graph's slot order: the arcs to
// the left, upper-left, up and upper-right neighbours (0 where absent).
// Straight weights lie in [0, 1], diagonal ones in [0, 0.7071067932881648].
struct ZORVSENlinkWeights {
    float w[4];
};

class ZORVSEHybrid {
  public:
    ZORVSEHybrid();
    ~ZORVSEHybrid();
    ZORVSEHybrid(const ZORVSEHybrid&) = delete;
    ZORVSEHybrid& operator=(const ZORVSEHybrid&) = delete;

    // ---- Driver -----------------------------------------------------------

    // Chooses the working size (factor f = sqrt(W*H / 76800) when above 1),
    // builds m_srcImage by bilinear resizing, runs the grey test (texture
    // maps for a grey picture) and computes the n-links once. Returns 0.
    int intializer();
    // One segmentation of the labels setLabelImage left in m_labelImage: five
    // cuts, then the full-size 0/255 result mask, which is also pushed into
    // the history. The caller owns the result. Null when cancelled or timed
    // out (the history is then unchanged) or when there is nothing to segment.
    IplImage* segment();
    // The final labels as a full-size 0/255 mask, written back into
    // m_labelImage and recorded in the history. The caller owns the result.
    IplImage* getObjMask();
    ZORVSEGraph* graphSpaceAllocator();  // m_graph for the current working region
    void graphSpaceDellocator();         // destroys m_graph if set and nulls it
    void clearMemory();                  // releases the working data of a segmentation
    // Between-cuts check: 1 when the host cancelled or the request's timer
    // (which this stops) is past the time limit, else 0.
    static int cancelSegmentation();

    // The steps of segment(), for step-by-step runs (tests, benchmarks).
    //
    // What the driver does with the colour models before a cut.
    enum ModelCode { kTrainModels = 0, kUpdateModels = 1, kKeepModels = 2 };
    struct CutSchedule {
        int switchFlag = 1;  // nonzero while parallelLamdaSwtich chooses the step
        int modelCode = -1;  // a ModelCode once the first cut has set it
    };
    // The picture, n-links and label image are there and agree (logs otherwise).
    bool readyToSegment() const;
    // Timer, working region, graph, crops, start weight. False when the graph
    // or a crop cannot be had.
    bool beginSegmentation();
    // Weight and models for cut iteration+1.
    void prepareModels(int iteration, CutSchedule& schedule, std::vector<pixelVal>& fgSamples,
                       std::vector<pixelVal>& bgSamples);
    void cutOnce();                       // graph build, max-flow, labels
    void keepTrialLabels(int iteration);  // snapshot of the labels after cuts 1 to 3
    // The five cuts from the initial labels (and the homogeneous background's
    // choice after them); false when the segmentation was cancelled or ran
    // out of time.
    bool runCuts(std::vector<pixelVal>& fgSamples, std::vector<pixelVal>& bgSamples);
    // The same in two parts: the three trial cuts and the models for the
    // fourth (the choice among the trials), then the last two cuts and the
    // homogeneous background's choice; each false when cancelled.
    bool runTrialCuts(CutSchedule& schedule, std::vector<pixelVal>& fgSamples,
                      std::vector<pixelVal>& bgSamples);
    bool finishCuts(CutSchedule& schedule, std::vector<pixelVal>& fgSamples,
                    std::vector<pixelVal>& bgSamples);
    // One iteration's models (after polling the cancellation), and its cut
    // (then polling again); false when cancelled.
    bool prepareStep(int iteration, CutSchedule& schedule, std::vector<pixelVal>& fgSamples,
                     std::vector<pixelVal>& bgSamples);
    bool cutStep(int iteration);
    // A first box that reaches the frame on one side and whose object
    // reaches the frame line there is cut again with the band on the ringed
    // sides only, and that cut is kept unless it adds much object away from
    // that side (ZORVSEFrameSide.h); one that reaches it on three sides and
    // whose object runs out through one of them is cut again the same way,
    // and the better separated cut is kept (ZORVSEFrameBox.h). False when
    // the second cut was cancelled.
    struct CutStart {  // the estimates the five cuts start from
        double lambda;
        double noiseLevel;
        bool homogeneous;
    };
    bool recutAlongFrame(const CutStart& start, std::vector<pixelVal>& fgSamples,
                         std::vector<pixelVal>& bgSamples);
    // The five cuts again from the initial labels and `start`, the band along
    // `bandSides` only; false when they were cancelled.
    bool cutAgainWithBandOn(const CutStart& start, const BoxLabels& box, int bandSides,
                            std::vector<pixelVal>& fgSamples, std::vector<pixelVal>& bgSamples);
    // The initial labels, `start` and the band along `bandSides` only, for
    // the cuts to run again.
    void restartCuts(const CutStart& start, const BoxLabels& box, int bandSides);
    // A first box without the ring on the two sides `pair`: the candidates'
    // trial cuts, the leading one finished, and it or the first cut kept
    // (ZORVSEFramePair.h). False when a candidate was cancelled.
    bool recutFramePair(const CutStart& start, const BoxLabels& box, int pair,
                        std::vector<pixelVal>& fgSamples, std::vector<pixelVal>& bgSamples);
    // What a run of the five cuts changes: the working labels (a copy, null
    // when there was no room for it), the band it learned from, the models
    // and the estimates.
    struct CutState {
        IplImage* labels = nullptr;
        std::vector<int> band;
        ZORVSEColorModel fgModel, bgModel;
        double lambda = 0.0;
        double noiseLevel = 0.0;
        bool homogeneous = false;
    };
    CutState saveCut() const;  // the cut in place, with the band it learned from
    void restoreCut(CutState& cut);                 // back to `cut` (its band moves)
    // The gradient magnitude of the working region's grey picture.
    cv::Mat workingGradient() const;
    // The first box's outline score with the frame lines along its ringless
    // sides left out (ZORVSEFramePair.h), on the working region's `magnitude`.
    static float frameFreeOutlineScore(const IplImage* labels, const BoxLabels& box,
                                       const cv::Mat& magnitude);

    // ---- Label image and working region ------------------------------------

    // Full-size marker (label codes) -> working-size m_labelImage: brush bands,
    // previous result as hard labels, the stroke path as unknown. A brush
    // stroke's marker is changed in place. With PreviousResult::Ignore the
    // labels are those of an empty history and m_prevResult stays null, so
    // the result is not merged with the one shown either (a new cut).
    enum class PreviousResult { Refine, Ignore };
    void setLabelImage(IplImage* marker, PreviousResult previous = PreviousResult::Refine);
    void addUnknownRegion();   // the stroke path, closed, as a 3-pixel ribbon of 0
    int computeBoundingBox();  // sets the working region; result unused
    // The working region of a working-size image, as a new image with the
    // same channels (null when the region is empty).
    IplImage* cropImage(IplImage* image);
    // Writes the cut of m_graph into m_cropLabelImage (3 / 4; hard labels
    // stay) and returns the number of pixels not on the background side.
    int updateLabelImage();

    // ---- Pre-processing and post-processing --------------------------------

    // Shrinks the working region to its content: black bars first
    // (removeBlackRegion), then flat margins and frames around the picture.
    // What is cut off, and the new region's edge lines, become definite
    // background in m_labelImage; the user's definite-foreground marks stay,
    // and the region keeps them strictly inside (see shrinkRegion).
    void preProcess();
    void removeBlackRegion();
    // The working region becomes the rectangle (x, y, w, h) of region
    // coordinates, first widened (within the region) so that every LABEL_FG
    // pixel of the old region lies strictly inside it. Pixels on or outside
    // its edges get LABEL_BG, except LABEL_FG pixels.
    void shrinkRegion(int x, int y, int w, int h);
    // Homogeneous background only, after the last cut: puts the first cut's
    // labels (m_iterLabels[0]) back when its outline follows the gradients of
    // m_cropSrcImage about as well as the last cut's (keepFinalCut).
    void chooseIter();
    // (strong - weak) / n over the n pixels of the object's inner boundary
    // (labels 2 and 4 less their 3 x 3 erosion), counting magnitudes below 30
    // as weak and above 70 as strong. NaN without boundary pixels. The
    // magnitude is 32-bit float of the labels' size. With `frame`, the
    // boundary pixels on the outermost lines of that box along `frameSides`
    // are left out (the outline there is the picture's frame, not an edge).
    static float boundaryScore(const IplImage* labels, const cv::Mat& magnitude,
                               const BoxLabels* frame = nullptr, int frameSides = 0);
    // True (keep the last cut) when the first cut scores below 0.75, the last
    // above 0.98 or the last beats the first by more than 0.2; a NaN score
    // fails every comparison.
    static bool keepFinalCut(float firstScore, float lastScore);
    // Cleans the result by stroke type (loop clean-up for STROKE_LOOP_ADD,
    // stroke clean-up for the brushes), then merges it with m_prevResult.
    void postProcess(IplImage* result);
    // Brush strokes: keeps, of the pixels the cut changed in the stroke's
    // direction, those 4-connected to the stroke's path (every pixel of the
    // straight segments between its points); every other pixel takes the
    // previous result. Nothing happens without a previous result.
    void postProcessForStroke(IplImage* mask);
    // On the whole mask: removes object components (4-connected) smaller
    // than a tenth of the largest, then fills background components of 1 to
    // 4 pixels, wherever they lie.
    void postProcessForLoop(IplImage* mask);
    // After a box or an adding outline: the small background components the
    // object encloses inside the scaled working region become object
    // (fillEnclosedSpecks, with the gesture's marks).
    void fillSpecksInRegion(IplImage* mask) const;
    // Inside the scaled working region an adding gesture keeps the previous
    // result plus its new object pixels, a removing one the previous result
    // less its new background pixels; outside, the previous result stays.
    void mergeWithPrevious(IplImage* mask) const;
    // Every pixel the gesture's marker leaves at 0 ends as the labels fixed it:
    // the previous result, or background without one. The stroke's ribbon of
    // unknown, the full-size band and the pinhole filling reach a pixel or
    // more past the marks; without this a box could bring in object outside
    // itself (all of a tiny picture). Needs the marker of setLabelImage.
    void keepUnmarkedPixels(IplImage* mask) const;
    // The mask lines [begin, end) of the working-region lines start ..
    // start + length - 1 (a working picture of `working` lines upscaled to
    // `full`): the lines the nearest-neighbour upscaling reads from inside
    // the region. Without scaling, the region itself.
    struct Span {
        int begin, end;
    };
    static Span regionSpan(int start, int length, int working, int full);

    // ---- Boundary refinement at full resolution -----------------------------

    // Working-size mask holding 1 for object -> new full-size 0/255 mask. The
    // boundary is cut again at full resolution inside a band around it, with
    // the models, beta and lambda of the last cut; elsewhere the labels are
    // upscaled. When there is no band or no graph, the nearest-neighbour
    // upscaled mask (nearestUpscale). Sets m_boundWidthTrimap/HeightTrimap
    // (0 without a band).
    IplImage* intelligentUpscaling(IplImage* mask);
    // Working-size mask holding 1 for object -> new full-size 0/255 mask
    // (nearest neighbour); the input's 1s become 255 in place.
    IplImage* nearestUpscale(IplImage* mask);
    // Trimap codes of a 0/1 mask, same size: 7 beyond 3 pixels outside,
    // 1 two to three outside, 0 within one of the boundary, 2 two to three
    // inside, 7 deeper inside (3x3 dilations and erosions). Null without memory.
    static IplImage* makeWorkingTrimap(const IplImage* mask);
    // Working-size 0/1 image of the mask's boundary pixels (undecided in its
    // trimap) whose label the models back by less than a likelihood ratio of
    // e: there the band keeps a whole working pixel either side. Null without
    // memory or without the working picture.
    IplImage* uncertainBoundary(const IplImage* mask) const;
    // Undecided picture pixels either side of the upscaled boundary (on the
    // 1920 x 1080 disc the edge error is the same from 2 on; 4 leaves room for
    // boundaries the working cut placed a few picture pixels off).
    static constexpr int kBandRadius = 4;
    // The w x h block of src at column left, row top, as a new image with
    // src's channels; null (logged) when the size is not positive or the block
    // is not inside src.
    IplImage* cropImageTrimap(IplImage* src, int w, int h, int top, int left);
    // m_trimapGraph for the band: 0 built, 1 the graph or its arrays missing,
    // kBandCancelled when the segmentation was cancelled while it was built.
    static constexpr int kBandCancelled = 2;
    int constructGraphTrimapZORV(const BandLayout& band);
    // The full-size 0/255 result: upscaled labels, band pixels from the cut.
    IplImage* assembleRefinedMask(const BandLayout& band) const;

    // ---- Early result ---------------------------------------------------------

    // Working-size mask holding 1 for object -> new full-size 0/255 mask: the
    // nearest-neighbour upscaling, merged with the shown result and with the
    // unmarked pixels kept as for the final result (mergeWithPrevious,
    // keepUnmarkedPixels), without the edge cut and the clean-up.
    IplImage* earlyResultMask(const IplImage* mask) const;
    // On a scaled picture, between the working cuts and the full-resolution
    // step: hands earlyResultMask(mask) to m_earlyResultSink, when one is set
    // and the segmentation is not cancelled.
    void offerEarlyResult(const IplImage* mask);
    // Takes the early result of the segmentation that runs (the image lives
    // only for the call); empty: none is made. The request sets it for its
    // own segmentation.
    std::function<void(const IplImage* early)> m_earlyResultSink;

    // ---- Image tests and smoothness weight ---------------------------------

    int greyScaleTest(IplImage* image);  // 1 when the mean channel difference is < 1
    void computeTexture();               // m_texHor / m_texVer of m_srcImage
    // 1 when the bounding box of the mask's 255-pixels comes within
    // `fraction` of all four borders, else 0 (an empty mask gives 0).
    int boundaryTest(IplImage* mask, float fraction);
    // 1 (accept) unless colours change less across the outline of the mask's
    // 255-region than inside it, then 2 (reject). Reads m_cropSrcImage.
    int intensityTest(IplImage* mask);
    // Index 0..2 of the trial result to keep, or -1 for none. `weights` is not read.
    // `areas`, when given, receives the three results' kept object areas.
    int optimalLamda(IplImage** results, float* weights, int* areas = nullptr);
    // Sets m_lambda (and maybe m_cropLabelImage) before cut iteration+1 and
    // tells the driver what to do with the models: 0 train, 1 update, 2 keep.
    int parallelLamdaSwtich(int iteration);
    // 0 when the background is judged homogeneous (weight 50, broad
    // background model), else 1. Refreshes both models' inverse covariances.
    int homogenousLamda(int iteration);

    // In place on an 8-bit mask of 0 and 1: numbers the 4-connected
    // components of 1s, keeps (as 255) every component larger than 0.7 times
    // the largest and clears the rest. Returns the kept area in pixels.
    static int keepLargeComponents(IplImage* mask);

    // ---- Graph construction -----------------------------------------------

    void computeNlinks();      // m_beta and m_nlinkWeights of the whole working picture
    int constructGraphZORV();  // m_graph for the next cut
    int constructGraphZORV_Whole_Image();
    // The five cuts of a segmentation share one flow network: after the
    // first, updateGraph changes the residual network of the last cut into
    // that of the next (n-links raised to a higher weight, terminal links
    // moved by their change), so that each later solve pushes only the flow
    // the change calls for. A lower weight is had by scaling the terminal
    // links up by m_graphLambda / m_lambda instead, which gives the same cut.
    void updateGraph();
    // Terminal capacities of crop pixel (x, y): hard labels to their side,
    // the rest from the colour models.
    struct TerminalLinks {
        float source;
        float sink;
    };
    TerminalLinks terminalLinks(int x, int y) const;
    // The models' sample of working-region pixel (x, y): its colour, or on a
    // grey picture its grey value and texture.
    pixelVal cropSample(int x, int y) const;
    // The mean, over the object pixels (labels 2 and 4) of `labels` (the
    // working region's size), of log P(object model) - log P(background
    // model), each pixel's clamped to +-kEvidenceClamp; 0 without object.
    double objectEvidence(const IplImage* labels) const;
    // How well the models tell the object of `labels` from the rest of the
    // box: the mean evidence (as above) over the object pixels inside the box
    // less that over its other pixels; 0 when either part is empty.
    double labelSeparation(const IplImage* labels, const BoxLabels& box) const;

    // ---- Stage times of the last segmentation (for benchmarks) -------------

    struct StageTimes {
        double labels = 0;        // setLabelImage: the gesture's working labels
        double segment = 0;       // the whole of segment(), the stages below and the rest
        double preProcess = 0;    // trimming the working region
        double cuts = 0;          // the five working cuts and the choice among them
        double models = 0;        //   of which the colour models' training and updates
        double graphs = 0;        //   the working graph's build and its changes
        double firstSolve = 0;    //   the first cut's max-flow
        double resolves = 0;      //   the four later max-flows
        double early = 0;         // the early result, made and handed over (0 without one)
        double bandLayout = 0;    // trimap, band box and numbering
        double bandBuild = 0;     // the band graph's links
        double bandSolve = 0;     // its max-flow
        double bandAssemble = 0;  // the full-size mask from labels and cut
        double postProcess = 0;   // clean-ups and the merge with the shown result
        double historyPush = 0;   // the result into the history
        int32_t bandNodes = 0;    // nodes of the band graph (0 without one)
    };
    StageTimes m_stageTimes;

    // ---- The record ---------------------------------------------------------

    int32_t m_imageWidth;  // working picture size (= m_srcImage)
    int32_t m_imageHeight;
    int32_t m_boundHeight;       // rows of the working region
    int32_t m_boundWidth;        // columns of the working region
    int32_t m_boundWidthTrimap;  // boundary band box at full size
    int32_t m_boundHeightTrimap;
    IplImage* m_cropSrcImage;            // working region of m_srcImage (BGR)
    IplImage* m_cropLabelImage;          // working region of m_labelImage, rewritten by every cut
    IplImage* m_cropInitLabel;           // m_cropLabelImage before the first cut
    IplImage* m_iterLabels[3];           // m_cropLabelImage after cuts 1, 2 and 3
    std::vector<int> m_borderBand;       // crop pixels the background model also learns from
    bool m_firstBox = false;             // the segmentation is a picture's first box
    bool m_ringComplete = false;         // a first box with background on every side of it
    int m_chosenTrial = -1;              // the trial the refining cuts go on from, -1 for none
    double m_lambda;                     // smoothness weight multiplying the n-links
    double m_graphLambda = 0.0;          // weight of m_graph's n-links, 0 before the first cut
    float m_unaryScale = 1.0f;           // factor of m_graph's terminal links
    bool m_terminalsStale = false;       // the models changed since the terminal links were set
    std::vector<TerminalLinks> m_links;  // terminal links per node before the scaling
    float m_outlineLean = 0.0f;          // an outline's lean towards its line (ZORVSEOutlineLean.h)
    double m_beta;                       // contrast coefficient of the n-links
    ZORVSEGraph* m_graph;                // flow graph of the working region
    ZORVSEGraph* m_trimapGraph;          // flow graph of the boundary band
    ZORVSENlinkWeights* m_nlinkWeights;  // one record per working pixel, index x + y * m_imageWidth
    ZORVSEColorModel m_fgModel;          // object colours, trained on labels 2 and 4
    ZORVSEColorModel m_bgModel;          // background colours, trained on labels 1 and 3
    // The full-size marker given to setLabelImage, not owned; null outside
    // the segment() that follows it.
    const IplImage* m_gestureMarks = nullptr;
};
