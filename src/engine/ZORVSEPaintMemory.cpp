/*
 * Keeps one mask of definite brush codes, shared through ZORVSEMarker::m_paintMemory, and applies
 * it at two stages of a brush's work. Each brush's marker is merged into the mask; the mask then
 * fixes pixels in the working labels, and later restores pixels in the full-size result. A stroke
 * of another kind drops the mask when merging, while the two applying steps merely return. Without
 * a mask both leave their images unchanged.
 */
#include "ZORVSEPaintMemory.h"

#include <opencv2/imgproc/imgproc_c.h>

#include "MaskRows.h"
#include "ZORVSEImage.h"
#include "ZORVSELabels.h"
#include "ZORVSEMarker.h"
#include "ZORVSEStrokePaint.h"

namespace {

bool isPaint(uint8_t code) {
    return code == LABEL_BG || code == LABEL_FG;
}

}  // namespace

void rememberPaint(const IplImage* marks, int32_t strokeType) {
    IplImage*& memory = ZORVSEMarker::m_paintMemory;
    if (!isBrushStroke(strokeType) || marks == nullptr) {
        forgetPaint();
        return;
    }
    // The codes are tied to pixel positions, so a marker of another size starts an empty memory
    // instead of mixing two grids.
    if (memory != nullptr && (memory->width != marks->width || memory->height != marks->height))
        forgetPaint();
    if (memory == nullptr) {
        memory = ZORV_CreateMask(marks->width, marks->height, "rememberPaint", 0);
        if (memory == nullptr) return;
        cvZero(memory);
    }
    const int w = marks->width;
    for (int y = 0; y < marks->height; ++y) {
        const uint8_t* m = ZORV_Row(marks, y);
        uint8_t* out = ZORV_Row(memory, y);
        // Zero means unpainted here, so skipping it leaves earlier paint in place; probable codes
        // fail isPaint and change nothing either.
        for (int x = maskrows::skipValue(m, 0, w, 0); x < w;
             x = maskrows::skipValue(m, x + 1, w, 0))
            if (isPaint(m[x])) out[x] = m[x];
    }
}

void forgetPaint() {
    ZORV_ReleaseImage(&ZORVSEMarker::m_paintMemory);
}

void applyRememberedPaint(IplImage* labels, const IplImage* marks, int32_t strokeType) {
    const IplImage* memory = ZORVSEMarker::m_paintMemory;
    if (memory == nullptr || labels == nullptr || !isBrushStroke(strokeType)) return;
    const IplImage* sampled = memory;
    IplImage* scaled = nullptr;
    if (memory->width != labels->width || memory->height != labels->height) {
        scaled = ZORV_CreateMask(labels->width, labels->height, "applyRememberedPaint", 0);
        if (scaled == nullptr) return;
        // Nearest neighbour copies codes whole, where interpolation could blend two labels into a
        // different code.
        cvResize(memory, scaled, CV_INTER_NN);
        sampled = scaled;
    }
    // Marks of another size cannot be compared pixel by pixel; the remembered paint then applies
    // without exception.
    const bool checkMarks =
        marks != nullptr && marks->width == labels->width && marks->height == labels->height;
    for (int y = 0; y < labels->height; ++y) {
        const uint8_t* r = ZORV_Row(sampled, y);
        const uint8_t* m = checkMarks ? ZORV_Row(marks, y) : nullptr;
        uint8_t* out = ZORV_Row(labels, y);
        for (int x = 0; x < labels->width; ++x)
            if (isPaint(r[x]) && (m == nullptr || !isPaint(m[x]))) out[x] = r[x];
    }
    ZORV_ReleaseImage(&scaled);
}

void keepRememberedPaint(IplImage* mask, const IplImage* previous, int32_t strokeType) {
    const IplImage* memory = ZORVSEMarker::m_paintMemory;
    if (memory == nullptr || mask == nullptr || previous == nullptr || !isBrushStroke(strokeType))
        return;
    if (memory->width != mask->width || memory->height != mask->height ||
        previous->width != mask->width || previous->height != mask->height)
        return;
    const int w = mask->width;
    for (int y = 0; y < mask->height; ++y) {
        const uint8_t* r = ZORV_Row(memory, y);
        const uint8_t* p = ZORV_Row(previous, y);
        uint8_t* out = ZORV_Row(mask, y);
        for (int x = maskrows::skipValue(r, 0, w, 0); x < w;
             x = maskrows::skipValue(r, x + 1, w, 0)) {
            const uint8_t value = r[x] == LABEL_FG ? 255 : 0;
            // Remembered LABEL_FG gives 255: if the previous result holds 0 there, that paint was
            // not showing and the new result stands.
            if (p[x] == value) out[x] = value;
        }
    }
}
