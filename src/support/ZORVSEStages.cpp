/*
 * Holds one process-wide hook, loaded once per stage so the null check and call agree.
 */
#include "ZORVSEStages.h"

#include <atomic>

namespace {
std::atomic<ZORV_StageHook> g_stageHook{nullptr};
}  // namespace

void ZORV_SetStageHook(ZORV_StageHook hook) {
    g_stageHook.store(hook);
}

void ZORV_Stage(const char* stage) {
    if (const ZORV_StageHook hook = g_stageHook.load(std::memory_order_acquire)) hook(stage);
}
