/*
 * Measures the box around the labels that are not background and the lines left outside it on each
 * side, then picks out pixels along chosen sides of that box. findBoxLabels comes first, as the
 * other functions work on its result, and ringlessSides gives side bits in the form
 * borderBandPixels takes. With nothing but background, inside is 0 and they return false, 0 or an
 * empty list.
 */
#include "ZORVSEBoxBorder.h"

#include <algorithm>

#include "ZORVSEImage.h"
#include "ZORVSELabels.h"

BoxLabels findBoxLabels(const IplImage* labels) {
    BoxLabels box;
    const int cols = labels->width, rows = labels->height;
    box.x0 = cols;
    box.y0 = rows;
    for (int y = 0; y < rows; ++y) {
        const unsigned char* row = ZORV_Row(labels, y);
        for (int x = 0; x < cols; ++x) {
            if (row[x] == LABEL_BG) continue;
            ++box.inside;
            box.x0 = std::min(box.x0, x);
            box.x1 = std::max(box.x1, x);
            box.y0 = std::min(box.y0, y);
            box.y1 = std::max(box.y1, y);
        }
    }
    // x0 and y0 still hold the image size here, so a fresh BoxLabels is returned instead.
    if (box.inside == 0) return BoxLabels{};
    box.ringLeft = box.x0;
    box.ringTop = box.y0;
    // With 100 columns and x1 = 89, 10 columns remain on the right.
    box.ringRight = cols - 1 - box.x1;
    box.ringBottom = rows - 1 - box.y1;
    return box;
}

bool ringIsIncomplete(const BoxLabels& box) {
    return box.inside > 0 && std::min({box.ringLeft, box.ringTop, box.ringRight,
                                       box.ringBottom}) < kMinRingLines;
}

int ringlessSides(const BoxLabels& box) {
    if (box.inside == 0) return 0;
    return (box.ringLeft < kMinRingLines ? kSideLeft : 0) |
           (box.ringTop < kMinRingLines ? kSideTop : 0) |
           (box.ringRight < kMinRingLines ? kSideRight : 0) |
           (box.ringBottom < kMinRingLines ? kSideBottom : 0);
}

std::vector<int> borderBandPixels(const IplImage* labels, const BoxLabels& box, int sides) {
    std::vector<int> band;
    if (box.inside == 0) return band;
    const int w = box.x1 - box.x0 + 1, h = box.y1 - box.y0 + 1;
    // The cast rounds down, so the max keeps the band at least one pixel wide in a small box.
    const int bandX = std::max(1, static_cast<int>(kBorderBandShare * w));
    const int bandY = std::max(1, static_cast<int>(kBorderBandShare * h));
    for (int y = box.y0; y <= box.y1; ++y) {
        const unsigned char* row = ZORV_Row(labels, y);
        const bool bandRow = ((sides & kSideTop) != 0 && y < box.y0 + bandY) ||
                             ((sides & kSideBottom) != 0 && y > box.y1 - bandY);
        for (int x = box.x0; x <= box.x1; ++x) {
            const bool inBand = bandRow || ((sides & kSideLeft) != 0 && x < box.x0 + bandX) ||
                                ((sides & kSideRight) != 0 && x > box.x1 - bandX);
            // One test covers all sides, so a pixel in two bands is listed once. The index counts
            // pixels row by row, without any row padding.
            if (inBand && row[x] == LABEL_PR_FG) band.push_back(y * labels->width + x);
        }
    }
    return band;
}
