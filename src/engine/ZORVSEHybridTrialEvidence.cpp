// How much the colour models favour a trial's object, for the choice among
// the trial cuts (preferCleanerTrial).
#include <algorithm>
#include <cassert>
#include <cmath>

#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSELabels.h"
#include "ZORVSESmoothTrial.h"

double ZORVSEHybrid::objectEvidence(const IplImage* labels) const {
    assert(labels != nullptr && m_cropSrcImage != nullptr);
    assert(labels->width == m_cropSrcImage->width && labels->height == m_cropSrcImage->height);
    double sum = 0.0;
    long count = 0;
    for (int y = 0; y < labels->height; ++y) {
        const unsigned char* row = ZORV_Row(labels, y);
        for (int x = 0; x < labels->width; ++x) {
            if (!isObjectLabel(row[x])) continue;
            const pixelVal s = cropSample(x, y);
            const double v = std::log(m_fgModel.GMMProb(s)) - std::log(m_bgModel.GMMProb(s));
            // A NaN (both models empty) counts as the background's.
            sum += v >= -kEvidenceClamp ? std::min(v, kEvidenceClamp) : -kEvidenceClamp;
            ++count;
        }
    }
    return count > 0 ? sum / static_cast<double>(count) : 0.0;
}
