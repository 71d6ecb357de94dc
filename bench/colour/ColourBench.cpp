// Times the colour-model work of one box request on a real photo scaled to
// the working size (320 x 240 = 76800 samples): both models trained from
// scratch, one update of both, and one GMMProb sweep over the picture.
//
// The photo is ZORVSE_PHOTO when set, else the bundled coffee photo. The box
// holds the cup and saucer: inside probable foreground, outside background.
// The update uses the labels a first cut might give: an ellipse inside the
// box is object, the rest of the box probable background.
#include <benchmark/benchmark.h>
#include <opencv2/imgproc/imgproc_c.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "ZORVSEColorModel.h"
#include "ZORVSEColorTraining.h"
#include "ZORVSEImage.h"
#include "ZORVSELabels.h"
#include "ZORVSEMarker.h"
#include "ZORVSEPool.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;
// Cup and saucer at working size.
constexpr int kBoxX0 = 40, kBoxY0 = 10, kBoxX1 = 256, kBoxY1 = 232;

struct Scene {
    cv::Mat picture;  // 320 x 240 BGR
    cv::Mat boxLabels;
    cv::Mat cutLabels;
    IplImage pictureIpl, boxIpl, cutIpl;
    std::vector<pixelVal> fg, bg;
    ZORVSEColorModel fgModel, bgModel;  // trained on the box labels
    bool ok = false;

    Scene() {
        const char* path = std::getenv("ZORVSE_PHOTO");
        const cv::Mat photo = cv::imread(path ? path : ZORVSE_DEFAULT_PHOTO, cv::IMREAD_COLOR);
        if (photo.empty()) return;
        cv::resize(photo, picture, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_LINEAR);
        boxLabels = cv::Mat(kHeight, kWidth, CV_8UC1, cv::Scalar(LABEL_BG));
        boxLabels(cv::Rect(kBoxX0, kBoxY0, kBoxX1 - kBoxX0, kBoxY1 - kBoxY0)) = LABEL_PR_FG;
        cutLabels = cv::Mat(kHeight, kWidth, CV_8UC1, cv::Scalar(LABEL_BG));
        cutLabels(cv::Rect(kBoxX0, kBoxY0, kBoxX1 - kBoxX0, kBoxY1 - kBoxY0)) = LABEL_PR_BG;
        cv::ellipse(cutLabels, cv::Point((kBoxX0 + kBoxX1) / 2, (kBoxY0 + kBoxY1) / 2),
                    cv::Size((kBoxX1 - kBoxX0) / 2 - 8, (kBoxY1 - kBoxY0) / 2 - 8), 0, 0, 360,
                    cv::Scalar(LABEL_PR_FG), cv::FILLED);
        pictureIpl = cvIplImage(picture);
        boxIpl = cvIplImage(boxLabels);
        cutIpl = cvIplImage(cutLabels);

        ZORVSEMarker::m_noiseLevel = 0.1;
        ZORVSEMarker::m_isGreyScale = false;
        extractTrainingData(&pictureIpl, &boxIpl, fg, bg);
        initModel(bg, bgModel, 10);
        initModel(fg, fgModel, 10);
        fgModel.setInverseCovariance();
        bgModel.setInverseCovariance();
        ok = true;
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

bool ready(benchmark::State& state) {
    if (scene().ok) return true;
    state.SkipWithError("photo not readable (set ZORVSE_PHOTO)");
    return false;
}

// Sample collection and both models from scratch, as before the first cut.
void BM_TrainFromScratch(benchmark::State& state) {
    if (!ready(state)) return;
    Scene& s = scene();
    std::vector<pixelVal> fg, bg;
    for (auto _ : state) {
        ZORVSEColorModel fgModel, bgModel;
        extractTrainingData(&s.pictureIpl, &s.boxIpl, fg, bg);
        initModel(bg, bgModel, 10);
        initModel(fg, fgModel, 10);
        fgModel.setInverseCovariance();
        bgModel.setInverseCovariance();
        benchmark::DoNotOptimize(fgModel);
        benchmark::DoNotOptimize(bgModel);
    }
    state.counters["fg"] = double(s.fg.size());
    state.counters["bg"] = double(s.bg.size());
}

// The two k-means trainings alone, on samples already collected.
void BM_InitModels(benchmark::State& state) {
    if (!ready(state)) return;
    Scene& s = scene();
    for (auto _ : state) {
        ZORVSEColorModel fgModel, bgModel;
        initModel(s.bg, bgModel, 10);
        initModel(s.fg, fgModel, 10);
        benchmark::DoNotOptimize(fgModel);
        benchmark::DoNotOptimize(bgModel);
    }
}

// Sample collection from a cut's labels and one update of both trained models.
void BM_UpdateModels(benchmark::State& state) {
    if (!ready(state)) return;
    Scene& s = scene();
    std::vector<pixelVal> fg, bg;
    for (auto _ : state) {
        ZORVSEColorModel fgModel = s.fgModel, bgModel = s.bgModel;
        extractTrainingData(&s.pictureIpl, &s.cutIpl, fg, bg);
        updateModel(fg, bg, fgModel, bgModel);
        fgModel.setInverseCovariance();
        bgModel.setInverseCovariance();
        benchmark::DoNotOptimize(fgModel);
        benchmark::DoNotOptimize(bgModel);
    }
    state.counters["threads"] = maxThreads();
}

// GMMProb of one model at every pixel of the picture, on one thread.
void BM_GMMProbSweep(benchmark::State& state) {
    if (!ready(state)) return;
    Scene& s = scene();
    const ZORVSEColorModel& model = s.bgModel;
    for (auto _ : state) {
        double total = 0.0;
        for (int y = 0; y < kHeight; ++y) {
            const uint8_t* p = s.picture.ptr<uint8_t>(y);
            for (int x = 0; x < kWidth; ++x, p += 3)
                total += model.GMMProb({double(p[0]), double(p[1]), double(p[2])});
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// The same sweep split over rows on a team of the pool, as graph construction does.
void BM_GMMProbSweepParallel(benchmark::State& state) {
    if (!ready(state)) return;
    Scene& s = scene();
    const ZORVSEColorModel& model = s.bgModel;
    std::vector<double> rowTotals(kHeight);
    for (auto _ : state) {
        parallelFor(maxThreads(), 0, kHeight, [&](int y) {
            const uint8_t* p = s.picture.ptr<uint8_t>(y);
            double total = 0.0;
            for (int x = 0; x < kWidth; ++x, p += 3)
                total += model.GMMProb({double(p[0]), double(p[1]), double(p[2])});
            rowTotals[y] = total;
        });
        benchmark::DoNotOptimize(rowTotals.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    state.counters["threads"] = maxThreads();
}

}  // namespace

BENCHMARK(BM_TrainFromScratch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InitModels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateModels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GMMProbSweep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GMMProbSweepParallel)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
