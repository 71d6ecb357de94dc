// Pictures between numpy samples and the kit: loading (the kit converts the
// rows in place, in parallel) and the preview's words back to samples.
// Needs no GIL.
#ifndef ZORVSE_PY_PIXEL_WORDS_H
#define ZORVSE_PY_PIXEL_WORDS_H

#include <cstdint>

#include "Arguments.h"
#include "KitCall.h"

namespace zorvse_py {

// Words 0xAARRGGBB into `height` rows of `width` pixels of 3 or 4 samples
// in channel order `order` (alpha written as 255), packed.
void samplesFromWords(const std::uint32_t* words, int width, int height, int order, std::uint8_t* out);

// Loads the picture into the kit (zorvseHostLoadBytes on its rows, any row
// stride); the kit checks the size and says what is wrong.
KitStatus loadPicture(const ImageArgument& image);

}  // namespace zorvse_py

#endif
