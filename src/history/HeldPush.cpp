#include "HeldPush.h"

#include "ZORVSEManageUndoRedo.h"

bool HeldPush::s_holding = false;
const IplImage* HeldPush::s_kept = nullptr;

HeldPush::HeldPush() {
    s_holding = true;
    s_kept = nullptr;
}

HeldPush::~HeldPush() {
    s_holding = false;
    s_kept = nullptr;
}

void HeldPush::commit() {
    const IplImage* mask = s_kept;
    s_holding = false;
    s_kept = nullptr;
    if (mask != nullptr) ZORVSEManageUndoRedo::updateBitPlane(mask);
}

bool HeldPush::keep(const IplImage* mask) {
    if (!s_holding) return false;
    s_kept = mask;
    return true;
}
