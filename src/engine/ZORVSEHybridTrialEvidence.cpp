// How much the colour models favour a trial's object, for the choice among
// the trial cuts (preferCleanerTrial), and how well they tell a cut's object
// from the rest of the box (recutAlongFrame).
#include <algorithm>
#include <cassert>
#include <cmath>

#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSELabels.h"
#include "ZORVSESmoothTrial.h"

namespace {

// log P(object model) - log P(background model), clamped to +-kEvidenceClamp;
// a NaN (both models empty) counts as the background's.
double clampedEvidence(const ZORVSEColorModel& fg, const ZORVSEColorModel& bg, const pixelVal& s) {
    const double v = std::log(fg.GMMProb(s)) - std::log(bg.GMMProb(s));
    return v >= -kEvidenceClamp ? std::min(v, kEvidenceClamp) : -kEvidenceClamp;
}

}  // namespace

double ZORVSEHybrid::objectEvidence(const IplImage* labels) const {
    assert(labels != nullptr && m_cropSrcImage != nullptr);
    assert(labels->width == m_cropSrcImage->width && labels->height == m_cropSrcImage->height);
    double sum = 0.0;
    long count = 0;
    for (int y = 0; y < labels->height; ++y) {
        const unsigned char* row = ZORV_Row(labels, y);
        for (int x = 0; x < labels->width; ++x) {
            if (!isObjectLabel(row[x])) continue;
            sum += clampedEvidence(m_fgModel, m_bgModel, cropSample(x, y));
            ++count;
        }
    }
    return count > 0 ? sum / static_cast<double>(count) : 0.0;
}

double ZORVSEHybrid::labelSeparation(const IplImage* labels, const BoxLabels& box) const {
    assert(labels != nullptr && m_cropSrcImage != nullptr);
    assert(labels->width == m_cropSrcImage->width && labels->height == m_cropSrcImage->height);
    double object = 0.0, rest = 0.0;
    long objectCount = 0, restCount = 0;
    for (int y = std::max(box.y0, 0); y <= std::min(box.y1, labels->height - 1); ++y) {
        const unsigned char* row = ZORV_Row(labels, y);
        for (int x = std::max(box.x0, 0); x <= std::min(box.x1, labels->width - 1); ++x) {
            const double v = clampedEvidence(m_fgModel, m_bgModel, cropSample(x, y));
            if (isObjectLabel(row[x])) {
                object += v;
                ++objectCount;
            } else {
                rest += v;
                ++restCount;
            }
        }
    }
    if (objectCount == 0 || restCount == 0) return 0.0;
    return object / static_cast<double>(objectCount) - rest / static_cast<double>(restCount);
}
