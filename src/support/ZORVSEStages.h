// Named points along a request: the load, the working copy, the cuts, the
// refinement, the delivery, ... A request calls ZORV_Stage at each, on its
// own thread, in the order they run.
//
// Nothing happens there unless a hook is set: tests set one to act at an
// exact point of a request (a cancellation sent at every stage in turn),
// without depending on how long any stage takes.
#pragma once

// Called with the stage's name, on the request thread, before the stage runs.
using ZORV_StageHook = void (*)(const char* stage);

// Sets the hook (null: none). Not to be changed while a request runs.
void ZORV_SetStageHook(ZORV_StageHook hook);

// The request reaches `stage`.
void ZORV_Stage(const char* stage);
