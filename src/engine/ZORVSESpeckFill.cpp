/*
 * Closes small enclosed holes of a mask in place. The region's rows are cut into runs and joined
 * into components, and the small background ones become candidates. One pass over the runs strikes
 * off candidates that touch the edge or a background mark, and a last pass paints the survivors.
 * Runs are counted from the region's corner, so each access to the mask or the marks adds that
 * offset back.
 */
#include "ZORVSESpeckFill.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "MaskRows.h"
#include "RunComponents.h"
#include "ZORVSEImage.h"
#include "ZORVSELabels.h"
#include "ZORVSELog.h"

namespace {

constexpr uint8_t kObject = 255, kBackground = 0;

bool marksBackground(const uint8_t* marks, int x0, int x1) {
    for (int x = x0; x < x1; ++x)
        if (marks[x] == LABEL_BG || marks[x] == LABEL_PR_BG) return true;
    return false;
}

int64_t fillSpecks(IplImage* mask, const IplImage* marks, const SpeckRegion& r, double share) {
    const int w = r.x1 - r.x0;
    RunComponents components;
    components.clear();
    for (int y = r.y0; y < r.y1; ++y) {
        const uint8_t* row = ZORV_Row(mask, y) + r.x0;
        for (int x = 0; x < w;) {
            // A run holds equal bytes, and any non-zero value counts as object.
            const int end = maskrows::skipValue(row, x, w, row[x]);
            components.addRun(x, end, row[x] == kBackground ? kBackground : kObject);
            x = end;
        }
        components.endRow();
    }
    const int32_t count = components.label();
    const std::vector<int64_t>& sizes = components.sizes();
    const std::vector<uint8_t>& values = components.values();
    int64_t object = 0;
    for (int32_t c = 0; c < count; ++c)
        if (values[c] == kObject) object += sizes[c];
    // The product is cut down to a whole number: at a share of 0.08, 1010 object pixels give 80.
    // With 12 or fewer the limit is 0, and no component is small enough to fill.
    const auto limit = static_cast<int64_t>(share * static_cast<double>(object));

    // Candidates: small background components; those reaching the region's
    // edge or holding a background mark are struck off.
    std::vector<uint8_t> speck(static_cast<size_t>(count), 0);
    for (int32_t c = 0; c < count; ++c) speck[c] = values[c] == kBackground && sizes[c] <= limit;
    const int rows = components.rows();
    for (int y = 0; y < rows; ++y) {
        const uint8_t* m = marks != nullptr ? ZORV_Row(marks, r.y0 + y) + r.x0 : nullptr;
        for (int32_t i = components.rowBegin(y); i < components.rowEnd(y); ++i) {
            const int32_t c = components.component(i);
            if (!speck[c]) continue;
            const RunComponents::Run& run = components.run(i);
            // A hole on the region's border may go on outside it, so it can't be taken as
            // enclosed. The run's end is exclusive, hence the comparison with w.
            const bool edge = y == 0 || y == rows - 1 || run.x0 == 0 || run.x1 == w;
            // One such run strikes off the whole component, including runs in rows already passed.
            if (edge || (m != nullptr && marksBackground(m, run.x0, run.x1))) speck[c] = 0;
        }
    }
    int64_t filled = 0;
    for (int32_t c = 0; c < count; ++c) filled += speck[c];
    if (filled == 0) return 0;
    for (int y = 0; y < rows; ++y) {
        uint8_t* row = ZORV_Row(mask, r.y0 + y) + r.x0;
        for (int32_t i = components.rowBegin(y); i < components.rowEnd(y); ++i) {
            const RunComponents::Run& run = components.run(i);
            if (speck[components.component(i)])
                std::memset(row + run.x0, kObject, static_cast<size_t>(run.x1 - run.x0));
        }
    }
    // This counts components, not pixels.
    return filled;
}

}  // namespace

int64_t fillEnclosedSpecks(IplImage* mask, const IplImage* marks, SpeckRegion region,
                           double share) {
    if (mask == nullptr) return 0;
    // Marks of another size can't be matched to the mask, so the fill goes on without their veto.
    if (marks != nullptr && (marks->width != mask->width || marks->height != mask->height))
        marks = nullptr;
    region.x0 = std::max(region.x0, 0);
    region.y0 = std::max(region.y0, 0);
    region.x1 = std::min(region.x1, mask->width);
    region.y1 = std::min(region.y1, mask->height);
    // Below three pixels a side every pixel lies on the region's edge, so nothing could be
    // enclosed. Empty or inverted regions stop here too.
    if (region.x1 - region.x0 < 3 || region.y1 - region.y0 < 3) return 0;
    try {
        return fillSpecks(mask, marks, region, share);
    } catch (const std::bad_alloc&) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR,
                      "fillEnclosedSpecks: out of memory, specks left as they are");
        return 0;
    }
}
