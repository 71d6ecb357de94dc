#include "ZORVSEOutlineLean.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "ZORVSEImage.h"
#include "ZORVSELabels.h"

namespace {

// The lean is a cost per pixel and the smoothness a cost per unit of
// border length, so their ratio is a length: with no edge in the picture the
// border rounds every corner of the line with a radius of about smoothness /
// lean. A lean fixed in absolute terms gives every outline the same radius,
// which for a small outline is wider than its band: the border then cuts
// straight across a corner and keeps a triangle twice the band deep. The lean
// is therefore set so that the radius is the band's own width: the
// smoothness of one pixel of straight border at the strongest smoothness
// weight (one straight link and two diagonal ones of 50) over the band's
// width. A wide band, drawn for a loose outline, leans as gently as before
// and still lets a colour edge pull the border out to the object.
constexpr float kBorderSmoothness = 50.0f * (1.0f + 2.0f * 0.70710678f);
// A definite mark (deep inside the outline) is held to its side, as the
// working cut's hard links hold it.
constexpr float kDefiniteLean = 1000.0f;
// Fewer definite pixels than this on a side leave its model to every label.
constexpr int64_t kFewestSamples = 20;

}  // namespace

float bandHalfWidth(const IplImage* marks, int step) {
    if (marks == nullptr) return 0.0f;
    step = std::max(step, 1);
    // The sampled band's box first: the distance is measured in it alone,
    // with a free sample all round, except along the picture's edge, which
    // the band runs on past (the line may leave the picture).
    const int w = (marks->width + step - 1) / step, h = (marks->height + step - 1) / step;
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = ZORV_Row(marks, y * step);
        for (int x = 0; x < w; ++x) {
            const uint8_t code = in[x * step];
            if (code != LABEL_PR_BG && code != LABEL_PR_FG) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) return 0.0f;
    cv::Mat probable(y1 - y0 + 3, x1 - x0 + 3, CV_8UC1, cv::Scalar(0));
    if (x0 == 0) probable.col(0).setTo(255);
    if (y0 == 0) probable.row(0).setTo(255);
    if (x1 == w - 1) probable.col(probable.cols - 1).setTo(255);
    if (y1 == h - 1) probable.row(probable.rows - 1).setTo(255);
    for (int y = y0; y <= y1; ++y) {
        const uint8_t* in = ZORV_Row(marks, y * step);
        uint8_t* out = probable.ptr<uint8_t>(y - y0 + 1) + 1;
        for (int x = x0; x <= x1; ++x) {
            const uint8_t code = in[x * step];
            out[x - x0] = code == LABEL_PR_BG || code == LABEL_PR_FG ? 255 : 0;
        }
    }
    cv::Mat distance;
    cv::distanceTransform(probable, distance, cv::DIST_L2, cv::DIST_MASK_3);
    double widest = 0.0;
    cv::minMaxLoc(distance, nullptr, &widest);
    return static_cast<float>(widest * step);
}

float outlineLean(int32_t strokeType, bool refining, float halfWidth) {
    const bool outline = strokeType == STROKE_LOOP_ADD || strokeType == STROKE_LOOP_REMOVE;
    if (!outline || !refining || halfWidth <= 0.0f) return 0.0f;
    return kBorderSmoothness / std::max(halfWidth, 1.0f);
}

void leanTowardsLine(float lean, uint8_t initialLabel, float& source, float& sink) {
    switch (initialLabel) {
        case LABEL_PR_BG:
            sink += lean;
            break;
        case LABEL_PR_FG:
            source += lean;
            break;
        case LABEL_BG:
            sink += kDefiniteLean;
            break;
        case LABEL_FG:
            source += kDefiniteLean;
            break;
        default:
            break;
    }
}

IplImage* definiteLabels(const IplImage* labels) {
    // Null when a side has too few definite pixels (see below).
    IplImage* out = ZORV_CreateMask(labels->width, labels->height, "definiteLabels", 0);
    if (out == nullptr) return nullptr;
    int64_t count[3] = {0, 0, 0};
    for (int y = 0; y < labels->height; ++y) {
        const uint8_t* in = ZORV_Row(labels, y);
        uint8_t* o = ZORV_Row(out, y);
        for (int x = 0; x < labels->width; ++x) {
            const bool definite = in[x] == LABEL_BG || in[x] == LABEL_FG;
            o[x] = definite ? in[x] : uint8_t{LABEL_UNKNOWN};
            if (definite) ++count[in[x]];
        }
    }
    // A side without a definite pixel (a small outline, all band) learns
    // from every label as any cut does.
    if (count[LABEL_BG] < kFewestSamples || count[LABEL_FG] < kFewestSamples)
        ZORV_ReleaseImage(&out);
    return out;
}
