// The clean-up after a brush stroke: of what the cut changed in the stroke's
// direction, only the changes the stroke reaches stay. A change is reached
// when it is 4-connected, through changed pixels, to a pixel of the stroke's
// path: every pixel of the straight segments between consecutive points, as
// an 8-connected line draws them, or the one point of a single-point stroke.
// Everything else takes the previous result.
//
// The changed pixels are gathered as row runs and joined into their
// 4-connected components (RunComponents); a component holding a path pixel
// is reached. That is the flood fill from every path pixel at once; the two
// masks are read twice and only the pixels that must change are written.
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "MaskRows.h"
#include "RunComponents.h"
#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSELabels.h"
#include "ZORVSELog.h"
#include "ZORVSEMarker.h"
#include "ZORVSETeam.h"

namespace {

// Runs of the pixels where the cut holds `brought` and the previous result
// the other value, eight pixels at a time: words with no change and words
// that are all changes are taken whole.
void findChanges(const IplImage* mask, const IplImage* prev, uint8_t brought,
                 RunComponents& changes) {
    using maskrows::bytesEqual;
    using maskrows::load8;
    const uint8_t before = brought == 255 ? 0 : 255;
    const int w = mask->width;
    changes.clear();
    for (int y = 0; y < mask->height; ++y) {
        const uint8_t* now = ZORV_Row(mask, y);
        const uint8_t* was = ZORV_Row(prev, y);
        int start = -1;  // column where the open run began, or -1
        const auto take = [&](int x, bool changed) {
            if (changed && start < 0) start = x;
            if (!changed && start >= 0) {
                changes.addRun(start, x, 1);
                start = -1;
            }
        };
        int x = 0;
        for (; x + 8 <= w; x += 8) {
            const uint64_t bits =
                bytesEqual(load8(now + x), brought) & bytesEqual(load8(was + x), before);
            if (bits == 0 || bits == maskrows::kHighBits) {
                take(x, bits != 0);
                continue;
            }
            for (int k = 0; k < 8; ++k) take(x + k, now[x + k] == brought && was[x + k] == before);
        }
        for (; x < w; ++x) take(x, now[x] == brought && was[x] == before);
        take(w, false);
        changes.endRow();
    }
    changes.label();
}

// Flags the component of changes under (x, y), if there is one.
void reachFrom(const RunComponents& changes, cv::Point p, std::vector<uint8_t>& reached) {
    const int32_t run = changes.runAt(p.x, p.y);
    if (run >= 0) reached[changes.component(run)] = 1;
}

// Flags what the stroke's path reaches. A trailing lone value is not a point;
// segment pixels outside the mask are skipped.
void reachFromStroke(const RunComponents& changes, cv::Size size,
                     const std::vector<int32_t>& values, std::vector<uint8_t>& reached) {
    const size_t count = values.size() / 2;
    if (count == 1) reachFrom(changes, cv::Point(values[0], values[1]), reached);
    for (size_t k = 1; k < count; ++k) {
        const cv::Point a(values[2 * k - 2], values[2 * k - 1]);
        const cv::Point b(values[2 * k], values[2 * k + 1]);
        cv::LineIterator line(size, a, b, 8);
        for (int i = 0; i < line.count; ++i, ++line) reachFrom(changes, line.pos(), reached);
    }
}

// mask = previous result, except the reached changes, which hold `brought`
// already: only the pixels that differ from the previous result elsewhere
// are written.
void keepReached(IplImage* mask, const IplImage* prev, const RunComponents& changes,
                 const std::vector<uint8_t>& reached) {
    const int w = mask->width, h = mask->height;
    parallelFor(teamFor(int64_t{w} * h, kGrainCheap), 0, h, [&](int y) {
        uint8_t* out = ZORV_Row(mask, y);
        const uint8_t* was = ZORV_Row(prev, y);
        int from = 0;
        for (int32_t i = changes.rowBegin(y); i < changes.rowEnd(y); ++i) {
            if (!reached[changes.component(i)]) continue;
            const RunComponents::Run& r = changes.run(i);
            maskrows::copyDiffering(out, was, from, r.x0);
            from = r.x1;
        }
        maskrows::copyDiffering(out, was, from, w);
    });
}

}  // namespace

void ZORVSEHybrid::postProcessForStroke(IplImage* mask) {
    const IplImage* prev = ZORVSEMarker::m_prevResult;
    if (prev == nullptr || mask == nullptr) return;
    if (!ZORV_CheckImageSize(mask->width, mask->height, "postProcessForStroke", 1694)) return;
    if (prev->width != mask->width || prev->height != mask->height) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR,
                      "postProcessForStroke: previous result %d x %d does not match the mask "
                      "%d x %d",
                      prev->width, prev->height, mask->width, mask->height);
        return;
    }
    const uint8_t brought = isAddingStroke(ZORVSEMarker::currentStroke.strokeType) ? 255 : 0;
    try {
        RunComponents changes;
        findChanges(mask, prev, brought, changes);
        std::vector<uint8_t> reached(changes.sizes().size(), 0);
        reachFromStroke(changes, cv::Size(mask->width, mask->height),
                        ZORVSEMarker::currentStroke.points, reached);
        keepReached(mask, prev, changes, reached);
    } catch (const std::bad_alloc&) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR,
                      "postProcessForStroke: out of memory, the cut is kept uncleaned");
    }
}
