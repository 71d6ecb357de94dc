// Handing the result mask of a request to the host: the inverted byte mask,
// the preview with the object's outline, and the outline as a point array.
#include "Delivery.h"

#include <opencv2/imgproc/imgproc_c.h>

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>
#include <cstring>

#include "EntryGuard.h"
#include "ZORVSECancel.h"
#include "ZORVSEImage.h"
#include "ZORVSEInterfaceState.h"
#include "ZORVSETeam.h"
#include "ZORVSE_Lib.h"

namespace {

// Host mask codes: the host sees the object as 0 and everything else as 255.
constexpr uint8_t kHostObject = 0;
constexpr uint8_t kHostBackground = 255;
// Opaque yellow (0xAARRGGBB), the colour of the outline on the preview.
constexpr uint32_t kOutlineWord = 0xFFFFFF00u;
// The outline is drawn 2 pixels wide, anti-aliased; only its fully covered
// pixels (exactly 255) reach the preview.
constexpr int kOutlineThickness = 2;
constexpr int kOutlineLineType = 16;  // CV_AA
constexpr uint8_t kOutlineFull = 255;
// Every level of the contour list is drawn.
constexpr int kDrawAllLevels = 255;
// Terminator after each contour of the path array.
constexpr int32_t kPathEnd = -1;
// How far beyond the object's pixels the drawn outline can reach: half its
// thickness plus the anti-aliasing's pixel, with room to spare.
constexpr int kOutlineReach = kOutlineThickness + 2;

// Index of the first non-zero byte of p[0 .. n), or n; eight bytes a step.
int firstNonZero(const unsigned char* p, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, sizeof word);
        if (word != 0) break;
    }
    while (i < n && p[i] == 0) ++i;
    return i;
}

// Index of the last non-zero byte of p[0 .. n), or -1.
int lastNonZero(const unsigned char* p, int n) {
    int i = n;
    for (; i >= 8; i -= 8) {
        uint64_t word;
        std::memcpy(&word, p + i - 8, sizeof word);
        if (word != 0) break;
    }
    while (i > 0 && p[i - 1] == 0) --i;
    return i - 1;
}

// The bounding box of the mask's non-zero pixels; width 0 when there is none.
CvRect objectBox(const IplImage* mask) {
    const int w = mask->width, h = mask->height;
    int x0 = w, x1 = -1, y0 = h, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = ZORV_Row(mask, y);
        const int first = firstNonZero(row, w);
        if (first == w) continue;
        y0 = std::min(y0, y);
        y1 = y;
        x0 = std::min(x0, first);
        // Only the part right of what is known to hold the object needs a look.
        const int from = std::max(first, x1 + 1);
        const int last = from < w ? lastNonZero(row + from, w - from) : -1;
        if (last >= 0) x1 = std::max(x1, from + last);
        x1 = std::max(x1, first);
    }
    if (y1 < 0) return cvRect(0, 0, 0, 0);
    return cvRect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

// Runs body(x0, x1) as four sections, one per quarter of the columns
// [0, W/4), [W/4, W/2), [W/2, 3(W/4)), [3(W/4), W). The last quarter takes
// the columns that W/4 leaves over, so every column is visited exactly once.
// The team has at most four threads: more would have no section to run and
// would only lengthen the start and the closing barrier of the team. It has
// fewer when the threads are limited to fewer (OMP_NUM_THREADS) or the picture
// is small (teamFor).
template <typename Body>
void forColumnQuarters(int width, int height, const Body& body) {
    const int q = width / 4;
    const int threads = std::min(4, teamFor(int64_t{width} * height, kGrainCheap));
    parallelSections(
        threads, [&] { body(0, q); }, [&] { body(q, 2 * q); }, [&] { body(2 * q, 3 * q); },
        [&] { body(3 * q, width); });
}

// The checks shared by both loads: a result exists and the buffer is given.
bool canDeliver(const char* function, const void* buffer) {
    if (g_resultMask == nullptr) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR, "%s: no result mask to deliver", function);
        return false;
    }
    if (buffer == nullptr) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR, "%s: null output buffer", function);
        return false;
    }
    return true;
}

}  // namespace

// The finder works on a copy with a one-pixel background frame: it alters its
// input and never traces the outermost pixel ring of the image it is given,
// so without the frame an object that touches the picture's edge would be
// outlined one pixel inside it. The offset maps the points back to picture
// pixels.
namespace {

// findResultOutline; returns the object's bounding box (width 0 without one).
CvRect findOutline() {
    assert(g_resultMask != nullptr);
    const IplImage* mask = g_resultMask;
    releaseContourStorage();
    storage = cvCreateMemStorage(0);
    // Only the object's bounding box is searched, framed by a pixel of
    // background; the points are given in picture coordinates. Outside the
    // box there is nothing to find.
    const CvRect box = objectBox(mask);
    if (box.width == 0) return box;
    IplImage* framed =
        ZORV_CreateMask(box.width + 2, box.height + 2, "loadBlendedImageInfo", 493);
    if (framed == nullptr) return box;
    CvMat inside;
    cvGetSubRect(mask, &inside, box);
    cvCopyMakeBorder(&inside, framed, cvPoint(1, 1), IPL_BORDER_CONSTANT, cvScalarAll(0));
    cvFindContours(framed, storage, &contours, sizeof(CvContour), CV_RETR_LIST,
                   CV_CHAIN_APPROX_SIMPLE, cvPoint(box.x - 1, box.y - 1));
    ZORV_ReleaseImage(&framed);
    if (contours != nullptr) g_hasContours = 1;
    return box;
}

}  // namespace

void findResultOutline() { findOutline(); }

extern "C" void loadMaskImageInfo(uint8_t* mask) {
    guardedCall("loadMaskImageInfo", [&] {
        if (!canDeliver("loadMaskImageInfo", mask)) return;
        const IplImage* result = g_resultMask;
        const int w = result->width, h = result->height;
        forColumnQuarters(w, h, [&](int x0, int x1) {
            for (int y = 0; y < h; ++y) {
                const unsigned char* in = ZORV_Row(result, y);
                uint8_t* out = mask + static_cast<size_t>(y) * w;
#pragma omp simd
                for (int x = x0; x < x1; ++x) out[x] = in[x] == 255 ? kHostObject : kHostBackground;
            }
        });
    });
}

IplImage* drawResultOutline(CvPoint* at) {
    const IplImage* result = g_resultMask;
    assert(result != nullptr);
    if (!ZORV_CheckImageSize(result->width, result->height, "loadBlendedImageInfo", 493))
        return nullptr;
    // The outline is drawn only over the object's bounding box grown by the
    // line's reach (a pixel when there is no object), clipped to the picture.
    CvRect box = findOutline();
    if (box.width == 0) box = cvRect(0, 0, 1, 1);
    const int x0 = std::max(0, box.x - kOutlineReach), y0 = std::max(0, box.y - kOutlineReach);
    const int x1 = std::min(result->width, box.x + box.width + kOutlineReach);
    const int y1 = std::min(result->height, box.y + box.height + kOutlineReach);
    IplImage* outline = ZORV_CreateMask(x1 - x0, y1 - y0, "loadBlendedImageInfo", 493);
    if (outline == nullptr) return nullptr;
    cvZero(outline);
    try {
        // A cancelled request drops the outline unused; no need to draw it.
        if (contours != nullptr && !ZORV_RequestCancelled())
            cvDrawContours(outline, contours, cvScalarAll(255), cvScalarAll(255), kDrawAllLevels,
                           kOutlineThickness, kOutlineLineType, cvPoint(-x0, -y0));
    } catch (...) {
        ZORV_ReleaseImage(&outline);
        throw;
    }
    *at = cvPoint(x0, y0);
    return outline;
}

void paintOutline(const IplImage* outline, CvPoint at, uint32_t* preview) {
    assert(g_resultMask != nullptr);
    const size_t stride = static_cast<size_t>(g_resultMask->width);
    const int left = at.x, top = at.y;
    const int w = outline->width, h = outline->height;
    // The outline is a thin line: eight outline bytes at a time are skipped
    // while they are all clear, and only its own words of the preview are
    // touched.
    forColumnQuarters(w, h, [&](int x0, int x1) {
        for (int y = 0; y < h; ++y) {
            const unsigned char* in = ZORV_Row(outline, y);
            uint32_t* out = preview + static_cast<size_t>(top + y) * stride + left;
            int x = x0;
            while (x < x1) {
                if (x + 8 <= x1) {
                    uint64_t word;
                    std::memcpy(&word, in + x, sizeof word);
                    if (word == 0) {
                        x += 8;
                        continue;
                    }
                }
                if (in[x] == kOutlineFull) out[x] = kOutlineWord;
                ++x;
            }
        }
    });
}


extern "C" void loadBlendedImageInfo(uint32_t* preview) {
    guardedCall("loadBlendedImageInfo", [&] {
        if (!canDeliver("loadBlendedImageInfo", preview)) return;
        CvPoint at;
        IplImage* outline = drawResultOutline(&at);
        if (outline == nullptr) return;
        paintOutline(outline, at, preview);
        ZORV_ReleaseImage(&outline);
    });
}

extern "C" void fetch_path_array(int32_t** array, int32_t* count) {
    guardedCall("fetch_path_array", [&] {
        if (array == nullptr || count == nullptr) {
            ZORV_REFUSE("fetch_path_array", "null output pointer (array %p, count %p)",
                        static_cast<void*>(array), static_cast<void*>(count));
            return;
        }
        if (g_hasContours == 0 || contours == nullptr) {
            *array = new int32_t[1]{0};
            *count = 1;
            contours = nullptr;
            g_hasContours = 0;
            return;
        }
        int64_t n = 0, points = 0;
        for (const CvSeq* c = contours; c != nullptr; c = c->h_next) {
            ++n;
            points += c->total;
        }
        const int64_t length = 2 * (points + n) + 1;
        if (length > INT32_MAX) {
            ZORV_REFUSE("fetch_path_array", "outline of %lld points does not fit a path array",
                        static_cast<long long>(points));
            return;
        }
        int32_t* out = new int32_t[static_cast<size_t>(length)];
        int64_t k = 0;
        out[k++] = static_cast<int32_t>(n);
        for (const CvSeq* c = contours; c != nullptr; c = c->h_next) {
            out[k++] = c->total;
            // A reader walks the sequence's blocks once; indexing would search them per point.
            CvSeqReader reader;
            cvStartReadSeq(c, &reader, 0);
            for (int i = 0; i < c->total; ++i) {
                CvPoint p;
                CV_READ_SEQ_ELEM(p, reader);
                out[k++] = p.x;
                out[k++] = p.y;
            }
            out[k++] = kPathEnd;
        }
        assert(k == length);
        *array = out;
        *count = static_cast<int32_t>(length);
        // Consumed: the points stay in `storage` until it is next released.
        contours = nullptr;
        g_hasContours = 0;
    });
}

extern "C" void releasePathArray(int32_t* array) {
    delete[] array;
}
