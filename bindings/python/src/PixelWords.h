// The picture's samples as the library's words 0xFFRRGGBB, for
// zorvseHostLoad. Converted here rather than by zorvseHostLoadBytes, which
// zero-fills its whole word buffer on one thread before converting: at
// 12 MP the fill and the page faults of a fresh 48 MB buffer cost 30-40 ms,
// more than the rest of the binding together. Here the conversion runs in
// parallel into a buffer kept from one load to the next (4 bytes per pixel
// of the largest picture loaded so far, asked for in huge pages where the
// system has them), so a batch of photos converts into pages already
// mapped. Needs no GIL.
#ifndef ZORVSE_PY_PIXEL_WORDS_H
#define ZORVSE_PY_PIXEL_WORDS_H

#include <cstdint>

#include "Arguments.h"
#include "KitCall.h"

namespace zorvse_py {

// Words 0xAARRGGBB into `height` rows of `width` pixels of 3 or 4 samples
// in channel order `order` (alpha written as 255), packed.
void samplesFromWords(const std::uint32_t* words, int width, int height, int order, std::uint8_t* out);

// Loads the picture into the kit (zorvseHostLoad on its words); sizes the
// kit refuses are handed to it unconverted, for its own message. Loads are
// serialised here (they share the kept buffer).
KitStatus loadPicture(const ImageArgument& image);

}  // namespace zorvse_py

#endif
