// The two small vocabularies of a gesture: label codes (one byte per pixel in
// the marker image, the label image and the working-region labels) and
// stroke types.
#pragma once

#include <cstdint>

enum LabelCode : uint8_t {
    LABEL_UNKNOWN = 0,  // undecided, no prior; a cut makes it 3 or 4
    LABEL_BG = 1,       // definite background, tied to the sink; cuts never change it
    LABEL_FG = 2,       // definite foreground, tied to the source; cuts never change it
    LABEL_PR_BG = 3,    // probable background
    LABEL_PR_FG = 4,    // probable foreground
};

// Codes 2 and 4 are object; 0, 1 and 3 are background.
inline bool isObjectLabel(int code) {
    return code == LABEL_FG || code == LABEL_PR_FG;
}

enum StrokeType : int32_t {
    STROKE_LOOP_ADD = 0,     // closed outline or box whose inside is added
    STROKE_LOOP_REMOVE = 1,  // closed outline whose inside is removed
    STROKE_BRUSH_FG = 2,     // foreground brush (marks 2)
    STROKE_BRUSH_BG = 3,     // background brush (marks 1)
};

// Types 0 and 2 add to the object; every other value removes from it.
inline bool isAddingStroke(int32_t type) {
    return (type & ~2) == 0;
}
