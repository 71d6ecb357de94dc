/*
 * Writes a brush's painted pixels into the mask over whatever the cut decided, and lets an empty
 * cut stand after a brush.
 */
#include "ZORVSEStrokePaint.h"

#include "MaskRows.h"
#include "ZORVSEImage.h"
#include "ZORVSELabels.h"

bool isBrushStroke(int32_t strokeType) {
    return strokeType == STROKE_BRUSH_FG || strokeType == STROKE_BRUSH_BG;
}

void keepPaintedPixels(IplImage* mask, const IplImage* marks, int32_t strokeType) {
    if (mask == nullptr || marks == nullptr || !isBrushStroke(strokeType)) return;
    if (marks->width != mask->width || marks->height != mask->height) return;
    // Only the definite code matches, so pixels marked merely probable keep the cut's value.
    const uint8_t painted = strokeType == STROKE_BRUSH_FG ? LABEL_FG : LABEL_BG;
    const uint8_t value = strokeType == STROKE_BRUSH_FG ? 255 : 0;
    // The unmarked stretches of a row are skipped a word at a time.
    const int w = mask->width, h = mask->height;
    for (int y = 0; y < h; ++y) {
        const uint8_t* m = ZORV_Row(marks, y);
        uint8_t* out = ZORV_Row(mask, y);
        // Each skip lands on the next non-zero mark or on w, which ends the row.
        for (int x = maskrows::skipValue(m, 0, w, 0); x < w;
             x = maskrows::skipValue(m, x + 1, w, 0))
            if (m[x] == painted) out[x] = value;
    }
}

bool emptyCutIsValid(int32_t strokeType) {
    return isBrushStroke(strokeType);
}
