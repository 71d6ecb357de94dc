// Both colour models from background labels alone: the candidates least like
// the background become the object's samples, the most like it more
// background samples.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "ZORVSEAlternativeInit.h"
#include "ZORVSEColorTraining.h"
#include "ZORVSELabels.h"
#include "ZORVSELog.h"

namespace {

constexpr int kTrainingIterations = 10;

bool fits(const IplImage* image, const IplImage* labels) {
    if (image == nullptr) return false;
    if (labels == nullptr) return true;
    return labels->width == image->width && labels->height == image->height &&
           labels->depth == IPL_DEPTH_8U && labels->nChannels == 1;
}

}  // namespace

bool order(vec4 a, vec4 b) {
    return a.prob < b.prob;
}

void initThirdInitalization(const IplImage* image, const IplImage* labels,
                            ZORVSEColorModel& fgModel, ZORVSEColorModel& bgModel) {
    if (!fits(image, labels)) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR,
                      "initThirdInitalization: picture and label image do not fit, models "
                      "left unchanged");
        return;
    }
    // 1. Background samples and candidates, row by row.
    std::vector<pixelVal> background, candidates;
    if (labels != nullptr) {
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                const CvScalar v = cvGet2D(image, y, x);
                const pixelVal s{v.val[0], v.val[1], v.val[2]};
                const int code = static_cast<int>(cvGet2D(labels, y, x).val[0]);
                (code == LABEL_BG || code == LABEL_PR_BG ? background : candidates).push_back(s);
            }
    }
    // 2. The background model, refreshed before it is evaluated.
    initModelWithKmeans(background, bgModel);
    bgModel.setInverseCovariance();
    // 3. Candidates by ascending background likelihood.
    std::vector<vec4> ranked;
    ranked.reserve(candidates.size());
    for (const pixelVal& s : candidates)
        ranked.push_back({s.ch0, s.ch1, s.ch2, bgModel.GMMProb(s)});
    std::sort(ranked.begin(), ranked.end(), order);
    // 4. The least likely third is the object, the most likely third (most
    //    likely first) joins the background; the middle is dropped.
    const size_t m = ranked.size() / 3;
    candidates.clear();
    for (size_t i = 0; i < m; ++i)
        candidates.push_back({ranked[i].ch0, ranked[i].ch1, ranked[i].ch2});
    for (size_t i = 0; i < m; ++i) {
        const vec4& r = ranked[ranked.size() - 1 - i];
        background.push_back({r.ch0, r.ch1, r.ch2});
    }
    // 5.
    initModel(candidates, fgModel, kTrainingIterations);
    initModel(background, bgModel, kTrainingIterations);
}
