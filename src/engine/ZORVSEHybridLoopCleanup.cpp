// The clean-up after an adding outline: small object islands go, pinholes in
// the object are filled, over the whole mask.
//
// The mask is read once, as row runs of equal value, and its 4-connected
// components of every value are found on the runs (RunComponents): every
// component is told apart and sized however many there are. Removed islands
// turn their runs to background and are joined to the background runs they
// touch, which gives the second pass its components. Only the pixels of components that change are
// written.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "MaskRows.h"
#include "RunComponents.h"
#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSELog.h"

namespace {

constexpr double kIslandShare = 0.1;  // islands below this share of the largest go
constexpr int64_t kPinholeLimit = 5;  // background components below this size are filled
constexpr uint8_t kObject = 255, kBackground = 0;

// The mask as maximal runs of equal value, with its components.
void findComponents(const IplImage* mask, RunComponents& components) {
    // Room for a run per 8 pixels: growing by copies costs more than
    // reserving address space.
    components.clear(static_cast<size_t>(mask->width) * mask->height / 8);
    const int w = mask->width;
    for (int y = 0; y < mask->height; ++y) {
        const uint8_t* row = ZORV_Row(mask, y);
        for (int x = 0; x < w;) {
            const int end = maskrows::skipValue(row, x, w, row[x]);
            components.addRun(x, end, row[x]);
            x = end;
        }
        components.endRow();
    }
    components.label();
}

// Sets every pixel of the flagged components to `value`. With `update`, the
// runs change too and the components are brought up to date. True when
// anything was flagged.
bool paintComponents(IplImage* mask, RunComponents& components,
                     const std::vector<uint8_t>& flagged, uint8_t value, bool update) {
    if (std::find(flagged.begin(), flagged.end(), 1) == flagged.end()) return false;
    for (int y = 0; y < components.rows(); ++y) {
        uint8_t* row = ZORV_Row(mask, y);
        for (int32_t i = components.rowBegin(y); i < components.rowEnd(y); ++i) {
            if (!flagged[components.component(i)]) continue;
            const RunComponents::Run& r = components.run(i);
            std::memset(row + r.x0, value, static_cast<size_t>(r.x1 - r.x0));
        }
    }
    if (update) components.recolour(flagged, value);
    return true;
}

// Pass 1: object components of fewer than (int)(largest * 0.1) pixels become
// background, joining the background around them. A largest below 10 gives a
// limit of 0: nothing goes.
void removeSmallIslands(IplImage* mask, RunComponents& components) {
    const std::vector<int64_t>& sizes = components.sizes();
    const std::vector<uint8_t>& values = components.values();
    int64_t largest = 0;
    for (size_t c = 0; c < sizes.size(); ++c)
        if (values[c] == kObject) largest = std::max(largest, sizes[c]);
    const int64_t limit = static_cast<int64_t>(static_cast<double>(largest) * kIslandShare);
    std::vector<uint8_t> small(sizes.size());
    for (size_t c = 0; c < sizes.size(); ++c) small[c] = values[c] == kObject && sizes[c] < limit;
    paintComponents(mask, components, small, kBackground, true);
}

// Pass 2: background components of 1 to 4 pixels become object, wherever
// they lie (at the mask's border too).
void fillPinholes(IplImage* mask, RunComponents& components) {
    const std::vector<int64_t>& sizes = components.sizes();
    const std::vector<uint8_t>& values = components.values();
    std::vector<uint8_t> pinhole(sizes.size());
    for (size_t c = 0; c < sizes.size(); ++c)
        pinhole[c] = values[c] == kBackground && sizes[c] < kPinholeLimit;
    paintComponents(mask, components, pinhole, kObject, false);
}

}  // namespace

void ZORVSEHybrid::postProcessForLoop(IplImage* mask) {
    if (mask == nullptr) return;
    try {
        RunComponents components;
        findComponents(mask, components);
        removeSmallIslands(mask, components);
        fillPinholes(mask, components);
    } catch (const std::bad_alloc&) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR,
                      "postProcessForLoop: out of memory, clean-up stopped");
    }
}
