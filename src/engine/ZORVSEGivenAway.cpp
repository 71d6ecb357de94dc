/*
 * Counts object pixels to pick the credible trials below the chosen one, then demotes in a copy of
 * the labels each probable-object pixel that at least one of them holds as background.
 */
#include "ZORVSEGivenAway.h"

#include <cassert>

#include "ZORVSEImage.h"
#include "ZORVSELabels.h"

namespace {

int64_t objectPixels(const IplImage* labels) {
    int64_t count = 0;
    for (int y = 0; y < labels->height; ++y) {
        const unsigned char* row = ZORV_Row(labels, y);
        for (int x = 0; x < labels->width; ++x) count += isObjectLabel(row[x]) ? 1 : 0;
    }
    return count;
}

}  // namespace

IplImage* givenAwayAsBackground(const IplImage* labels, IplImage* const trials[3], int chosen) {
    if (labels == nullptr || chosen < 1 || chosen > 2 || trials[chosen] == nullptr) return nullptr;
    const int64_t chosenArea = objectPixels(trials[chosen]);
    const IplImage* smoother[2] = {nullptr, nullptr};
    int count = 0;
    // With chosen at most 2, this runs at most twice, so smoother cannot overflow.
    for (int k = 0; k < chosen; ++k) {
        const IplImage* trial = trials[k];
        if (trial == nullptr) continue;
        assert(trial->width == labels->width && trial->height == labels->height);
        // If the chosen trial holds 1000 object pixels, a trial needs 250; if it holds none, even
        // an empty trial passes.
        if (static_cast<double>(objectPixels(trial)) >=
            kCredibleTrialShare * static_cast<double>(chosenArea))
            smoother[count++] = trial;
    }
    if (count == 0) return nullptr;
    IplImage* out = cvCloneImage(labels);
    if (out == nullptr) return nullptr;
    int64_t changed = 0;
    for (int y = 0; y < out->height; ++y) {
        unsigned char* row = ZORV_Row(out, y);
        const unsigned char* first = ZORV_Row(smoother[0], y);
        // A lone credible trial stands in for both, so it decides alone.
        const unsigned char* second = count > 1 ? ZORV_Row(smoother[1], y) : first;
        for (int x = 0; x < out->width; ++x) {
            if (row[x] != LABEL_PR_FG) continue;
            if (isObjectLabel(first[x]) && isObjectLabel(second[x])) continue;
            row[x] = LABEL_PR_BG;
            ++changed;
        }
    }
    // cvReleaseImage also nulls out, so the return below yields null.
    if (changed == 0) cvReleaseImage(&out);
    return out;
}
