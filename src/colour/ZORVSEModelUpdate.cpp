#include <climits>
#include <cstdint>
#include <vector>

#include "ClusterInfo.h"
#include "ZORVSEColorTraining.h"
#include "ZORVSELog.h"
#include "ZORVSEMemory.h"
#include "ZORVSETeam.h"

namespace {

// Labels sample i with its most likely component, the samples split in
// contiguous blocks over the team (threads write disjoint slots).
void assignAll(const std::vector<pixelVal>& samples, const ZORVSEColorModel& model,
               int32_t* labels) {
    const int n = static_cast<int>(samples.size());
    parallelFor(teamFor(n, kGrainMixture), 0, n,
                [&](int i) { labels[i] = model.assignCluster(samples[i]); });
}

}  // namespace

void updateModel(const std::vector<pixelVal>& samples, ZORVSEColorModel& model) {
    const size_t n = samples.size();
    if (n == 0) {
        model.setDeterminant();
        return;
    }
    // The buffer size is an unsigned byte count, and the loop index an int.
    int32_t* buffer =
        n <= static_cast<size_t>(INT_MAX / sizeof(int32_t))
            ? static_cast<int32_t*>(ZORV_Malloc_Msg(static_cast<unsigned>(n * sizeof(int32_t)),
                                                    "updateModel", __LINE__))
            : nullptr;
    if (buffer == nullptr) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR,
                      "updateModel: no label buffer for %zu samples, model left unchanged", n);
        return;
    }
    assignAll(samples, model, buffer);
    std::vector<int32_t> labels(buffer, buffer + n);
    ZORV_Free_Msg(buffer, "updateModel", __LINE__);

    const ClusterInfo info(std::move(labels), samples);
    estimateComponents(info, n, model);
    model.setDeterminant();
}

void updateModel(const std::vector<pixelVal>& fgSamples, const std::vector<pixelVal>& bgSamples,
                 ZORVSEColorModel& fgModel, ZORVSEColorModel& bgModel) {
    updateModel(fgSamples, fgModel);
    updateModel(bgSamples, bgModel);
}
