/*
 * Stores each pushed mask as one bit of a word per pixel and unpacks it again on request. A push
 * goes through updateBitPlane, which first offers the mask to HeldPush, then has setMask write the
 * slot at m_current and moves the ring indices. Undo, redo and withdraw move only indices, so
 * stored bits stay until their slot is written again. The last mask written or read is also kept
 * as bytes, which lets getMask skip the unpacking. allocate() must have made a store before a push
 * can be recorded.
 */
#include "ZORVSEManageUndoRedo.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "HeldPush.h"
#include "ZORVSECancel.h"
#include "ZORVSEImage.h"
#include "ZORVSELog.h"
#include "ZORVSEMarker.h"
#include "ZORVSEMemory.h"
#include "ZORVSETeam.h"

namespace {
// One slot per bit of a store word.
constexpr int32_t kSlots = 32;
// Masks are rows and the store is columns: both copies walk tiles of this
// many columns, a block of kRowBlock rows at a time, turning each block
// around in a small buffer so that both sides are walked in order.
constexpr int32_t kColumnTile = 32;
constexpr int32_t kRowBlock = 64;
}  // namespace

uint32_t** ZORVSEManageUndoRedo::m_bitPlane = nullptr;
int32_t ZORVSEManageUndoRedo::width = 0;
int32_t ZORVSEManageUndoRedo::height = 0;
int32_t ZORVSEManageUndoRedo::m_maxSize = kSlots;
int32_t ZORVSEManageUndoRedo::m_bottom = 0;
int32_t ZORVSEManageUndoRedo::m_current = 0;
int32_t ZORVSEManageUndoRedo::m_top = 0;
bool ZORVSEManageUndoRedo::m_untouched = false;
IplImage* ZORVSEManageUndoRedo::m_recent = nullptr;
int32_t ZORVSEManageUndoRedo::m_recentSlot = -1;

void ZORVSEManageUndoRedo::keepRecent(int slot, const IplImage* mask, bool binary) {
    // No slot is claimed until the copy is complete, so a failed allocation or an exception cannot
    // leave old bytes passing for this slot.
    m_recentSlot = -1;
    if (m_recent == nullptr) {
        // Without room for it the history reads from the store, as without a copy.
        m_recent = ZORV_CreateMask(width, height, "keepRecent", 0);
        if (m_recent == nullptr) return;
    }
    if (binary) {
        cvCopy(mask, m_recent);
        m_recentSlot = slot;
        return;
    }
    // Other non-zero values become 255, so the copy equals what getMask would unpack from the
    // store.
    const int32_t w = width, h = height;
    parallelFor(teamFor(int64_t{w} * h, kGrainCheap), 0, h, [&](int32_t y) {
        const unsigned char* in = ZORV_Row(mask, y);
        unsigned char* out = ZORV_Row(m_recent, y);
        for (int32_t x = 0; x < w; ++x) out[x] = in[x] != 0 ? 255 : 0;
    });
    m_recentSlot = slot;
}

void ZORVSEManageUndoRedo::allocate() {
    // The old store goes first, so a size of zero or less leaves an empty history that refuses
    // masks.
    deallocate();
    const int32_t w = ZORVSEMarker::m_originalWidth;
    const int32_t h = ZORVSEMarker::m_originalHeight;
    m_maxSize = kSlots;
    if (w <= 0 || h <= 0) return;
    // One block of words, with a pointer per column into it.
    uint32_t** columns = new uint32_t*[static_cast<size_t>(w)];
    try {
        const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
        uint32_t* words = new uint32_t[count];
        ZORV_AdviseHugePages(words, count * sizeof(uint32_t));
        // With h = 3, column 2 starts at word 6 and pixel (2, 1) is word 7. Column 0 points at the
        // block itself, which is why takeStore frees the words through columns[0].
        for (int32_t x = 0; x < w; ++x) columns[x] = words + static_cast<size_t>(x) * h;
    } catch (...) {
        delete[] columns;
        throw;
    }
    m_bitPlane = columns;
    width = w;
    height = h;
    // new leaves the words uninitialised, so the first setMask has to write every word whole.
    m_untouched = true;
}

void ZORVSEManageUndoRedo::deallocate() {
    if (const std::function<void()> release = takeStore()) release();
}

// The statics are cleared here, before anything is freed, so a new store can be set up while the
// old one awaits release. The returned function owns both pointers and must run once: without a
// call they leak, and a second call would free the columns twice.
std::function<void()> ZORVSEManageUndoRedo::takeStore() {
    IplImage* recent = m_recent;
    uint32_t** columns = m_bitPlane;
    m_recent = nullptr;
    m_recentSlot = -1;
    m_bitPlane = nullptr;
    width = height = 0;
    m_bottom = m_current = m_top = 0;
    if (recent == nullptr && columns == nullptr) return {};
    return [recent, columns]() mutable {
        if (recent != nullptr) cvReleaseImage(&recent);
        if (columns != nullptr) {
            delete[] columns[0];
            delete[] columns;
        }
    };
}

void ZORVSEManageUndoRedo::reset() {
    // Old bits stay in the slots but are unreachable until a push overwrites them. The byte copy
    // still matches its slot, so it stays valid.
    m_bottom = m_current = m_top = 0;
}

bool ZORVSEManageUndoRedo::fitsStore(const IplImage* mask) {
    return m_bitPlane != nullptr && mask != nullptr && mask->width == width &&
           mask->height == height && mask->nChannels == 1 && mask->depth == IPL_DEPTH_8U;
}

void ZORVSEManageUndoRedo::setMask(int slot, const IplImage* mask) {
    if (!fitsStore(mask) || slot < 0 || slot >= m_maxSize) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR,
                      "setMask: mask does not match the %d x %d history (slot %d)", width, height,
                      slot);
        return;
    }
    // The first write into a new store only writes (the other slots start
    // clear): reading untouched pages first would cost a copy-on-write fault,
    // with a TLB flush on every core of the team, per page.
    const uint32_t keep = m_untouched ? 0u : ~(1u << slot);
    m_untouched = false;
    const int32_t w = width, h = height;
    // Rounded up: a width of 100 gives 4 tiles, the last starting at column 96 with n = 4. Tiles
    // share no column, so threads never write the same word.
    const int32_t tiles = (w + kColumnTile - 1) / kColumnTile;
    const uint32_t bit = 1u << slot;
    parallelFor(teamFor(int64_t{w} * h, kGrainCheap), 0, tiles, [&](int32_t t) {
        const int32_t x0 = t * kColumnTile, n = std::min(w, x0 + kColumnTile) - x0;
        unsigned char block[kRowBlock][kColumnTile];
        for (int32_t y0 = 0; y0 < h; y0 += kRowBlock) {
            const int32_t rows = std::min(h - y0, kRowBlock);
            for (int32_t r = 0; r < rows; ++r)
                std::memcpy(block[r], ZORV_Row(mask, y0 + r) + x0, static_cast<size_t>(n));
            for (int32_t c = 0; c < n; ++c) {
                uint32_t* words = m_bitPlane[x0 + c] + y0;
                // ~(1u << slot) always has 31 bits set, so zero can only mean the first write.
                if (keep == 0u) {
                    for (int32_t r = 0; r < rows; ++r) words[r] = block[r][c] != 0 ? bit : 0u;
                } else {
                    for (int32_t r = 0; r < rows; ++r)
                        words[r] = (words[r] & keep) | (block[r][c] != 0 ? bit : 0u);
                }
            }
        }
    });
    keepRecent(slot, mask, false);
}

IplImage* ZORVSEManageUndoRedo::getMask(int slot) {
    if (slot < 0) return nullptr;
    if (slot >= m_maxSize || m_bitPlane == nullptr) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR, "getMask: no history mask in slot %d", slot);
        return nullptr;
    }
    IplImage* mask = ZORV_CreateMask(width, height, "getMask", 92);
    if (mask == nullptr) return nullptr;
    // A m_recentSlot of -1 cannot match, since negative slots have already returned.
    if (slot == m_recentSlot) {
        cvCopy(m_recent, mask);
        // cvReleaseImage also sets mask to null, so a cancelled request gets null here.
        if (ZORV_RequestCancelled()) cvReleaseImage(&mask);
        return mask;
    }
    const int32_t w = width, h = height;
    const int32_t tiles = (w + kColumnTile - 1) / kColumnTile;
    parallelFor(teamFor(int64_t{w} * h, kGrainCheap), 0, tiles, [&](int32_t t) {
        if (ZORV_RequestCancelled()) return;
        const int32_t x0 = t * kColumnTile, n = std::min(w, x0 + kColumnTile) - x0;
        unsigned char block[kRowBlock][kColumnTile];
        for (int32_t y0 = 0; y0 < h; y0 += kRowBlock) {
            const int32_t rows = std::min(h - y0, kRowBlock);
            for (int32_t c = 0; c < n; ++c) {
                const uint32_t* words = m_bitPlane[x0 + c] + y0;
                // For slot 3, a word of 0x28 shifts to 5, whose lowest bit is 1, giving 255.
                for (int32_t r = 0; r < rows; ++r)
                    block[r][c] = ((words[r] >> slot) & 1u) ? 255 : 0;
            }
            for (int32_t r = 0; r < rows; ++r)
                std::memcpy(ZORV_Row(mask, y0 + r) + x0, block[r], static_cast<size_t>(n));
        }
    });
    // Tiles skipped after a cancellation leave the copy incomplete.
    if (ZORV_RequestCancelled())
        cvReleaseImage(&mask);
    else
        keepRecent(slot, mask, true);
    return mask;
}

void ZORVSEManageUndoRedo::updateBitPlane(const IplImage* mask) {
    if (HeldPush::keep(mask)) return;
    // Checked here as well as in setMask, which reports no failure: the indices must not move past
    // a slot that was not written.
    if (!fitsStore(mask)) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR,
                      "updateBitPlane: mask does not match the %d x %d history; not recorded",
                      width, height);
        return;
    }
    setMask(m_current, mask);
    m_current = next(m_current);
    m_top = m_current;
    // From an empty ring at 0, the 32nd push fills slot 31 and m_current wraps to 0, meeting
    // m_bottom, which becomes 1. Slots 1 to 31 remain reachable; without this step the full ring
    // would look empty.
    if (m_current == m_bottom) m_bottom = next(m_current);
}

IplImage* ZORVSEManageUndoRedo::prevMask() {
    if (m_current == m_bottom) return nullptr;
    return getMask(prev(m_current));
}

IplImage* ZORVSEManageUndoRedo::undo() {
    if (m_current == m_bottom) return nullptr;
    m_current = prev(m_current);
    // Undoing the only mask still moves m_current, so nothing is shown but redo() can bring it
    // back.
    if (m_current == m_bottom) return nullptr;
    return getMask(prev(m_current));
}

IplImage* ZORVSEManageUndoRedo::redo() {
    // With nothing to redo, the caller gets the shown mask again, not null.
    if (m_current == m_top) return prevMask();
    m_current = next(m_current);
    return getMask(prev(m_current));
}

// Only indices are restored, which is exact for the single push HeldPush lets through: even in a
// full ring it fills the one spare slot. A second push there would overwrite the oldest mask.
void ZORVSEManageUndoRedo::withdraw(const Position& before) {
    m_bottom = before.bottom;
    m_current = before.current;
    m_top = before.top;
}

int ZORVSEManageUndoRedo::canUndo() {
    // Needs two masks behind m_current: with bottom 0 and current 1 the answer is 0, although
    // undo() would still step back.
    return (m_current != m_bottom && prev(m_current) != m_bottom) ? 1 : 0;
}

int ZORVSEManageUndoRedo::canRedo() {
    return m_current != m_top ? 1 : 0;
}

bool ZORVSEManageUndoRedo::checkInvariants() {
    if (m_maxSize != kSlots) return false;
    for (int32_t i : {m_bottom, m_current, m_top})
        if (i < 0 || i >= m_maxSize) return false;
    // m_current lies between m_bottom and m_top, going forwards around the ring.
    const int toCurrent = (m_current - m_bottom + m_maxSize) % m_maxSize;
    // Distances are measured from m_bottom to allow for the wrap: bottom 30, current 1 and top 3
    // give 3 and 5, which is valid. Adding m_maxSize keeps the remainder from being negative.
    const int toTop = (m_top - m_bottom + m_maxSize) % m_maxSize;
    if (toCurrent > toTop) return false;
    if (m_bitPlane == nullptr) return width == 0 && height == 0;
    return width > 0 && height > 0;
}
