/*
 * A push made with nothing to redo is written at once and its earlier indices are saved for the
 * destructor to restore. Any other push is held only as a pointer, the latest replacing an earlier
 * one, until commit() writes it.
 */
#include "HeldPush.h"

bool HeldPush::s_holding = false;
bool HeldPush::s_pushed = false;
ZORVSEManageUndoRedo::Position HeldPush::s_before{};
const IplImage* HeldPush::s_kept = nullptr;

HeldPush::HeldPush() {
    s_holding = true;
    s_pushed = false;
    s_kept = nullptr;
}

HeldPush::~HeldPush() {
    if (s_holding && s_pushed) ZORVSEManageUndoRedo::withdraw(s_before);
    s_holding = false;
    s_pushed = false;
    s_kept = nullptr;
}

bool HeldPush::commit() {
    const IplImage* mask = s_kept;
    // The hold ends before updateBitPlane runs, because that asks keep() again and could have the
    // mask kept instead of written.
    s_holding = false;
    s_pushed = false;
    s_kept = nullptr;
    if (mask == nullptr) return false;
    ZORVSEManageUndoRedo::updateBitPlane(mask);
    return true;
}

bool HeldPush::keep(const IplImage* mask) {
    if (!s_holding) return false;
    if (!s_pushed && s_kept == nullptr && ZORVSEManageUndoRedo::pushCanBeWithdrawn()) {
        s_before = ZORVSEManageUndoRedo::position();
        s_pushed = true;
        return false;
    }
    s_kept = mask;
    return true;
}
