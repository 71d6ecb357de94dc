#include "ZORVSEOutlineLean.h"

#include "ZORVSEImage.h"
#include "ZORVSELabels.h"

namespace {

// Strong enough that the band of a uniform area stays on its side of the
// line (the smoothness term alone would pull the border onto the definite
// labels, a shorter way round); weak enough that a colour the models back
// by a factor of e^4.5 crosses it. On the photo test's uniform saucer parts
// 3 leaves up to 12 % of the inside object, 4.5 up to 9.4 %; 5 takes the
// loose outline's strip less well.
constexpr float kLean = 4.5f;
// A definite mark (deep inside the outline) is held to its side, as the
// working cut's hard links hold it.
constexpr float kDefiniteLean = 1000.0f;
// Fewer definite pixels than this on a side leave its model to every label.
constexpr int64_t kFewestSamples = 20;

}  // namespace

float outlineLean(int32_t strokeType, bool refining) {
    const bool outline = strokeType == STROKE_LOOP_ADD || strokeType == STROKE_LOOP_REMOVE;
    return outline && refining ? kLean : 0.0f;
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
