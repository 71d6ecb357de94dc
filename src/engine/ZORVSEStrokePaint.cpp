#include "ZORVSEStrokePaint.h"

#include "ZORVSEImage.h"
#include "ZORVSELabels.h"

bool isBrushStroke(int32_t strokeType) {
    return strokeType == STROKE_BRUSH_FG || strokeType == STROKE_BRUSH_BG;
}

void keepPaintedPixels(IplImage* mask, const IplImage* marks, int32_t strokeType) {
    if (mask == nullptr || marks == nullptr || !isBrushStroke(strokeType)) return;
    if (marks->width != mask->width || marks->height != mask->height) return;
    const uint8_t painted = strokeType == STROKE_BRUSH_FG ? LABEL_FG : LABEL_BG;
    const uint8_t value = strokeType == STROKE_BRUSH_FG ? 255 : 0;
    // One compare per pixel: a few milliseconds at 12 MP, on one thread.
    const int w = mask->width, h = mask->height;
    for (int y = 0; y < h; ++y) {
        const uint8_t* m = ZORV_Row(marks, y);
        uint8_t* out = ZORV_Row(mask, y);
        for (int x = 0; x < w; ++x)
            if (m[x] == painted) out[x] = value;
    }
}

bool emptyCutIsValid(int32_t strokeType) {
    return isBrushStroke(strokeType);
}
