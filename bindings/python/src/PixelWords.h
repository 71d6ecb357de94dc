// The picture's samples as the library's words 0xFFRRGGBB, for
// zorvseHostLoad. Converted here rather than by zorvseHostLoadBytes, which
// zero-fills its whole word buffer on one thread before converting: at
// 12 MP the fill and the page faults of a fresh 48 MB buffer cost 30-40 ms,
// more than the rest of the binding together. Here the buffer is asked for
// in huge pages where the system has them, and its pages are first touched
// by the parallel conversion itself. Needs no GIL.
#ifndef ZORVSE_PY_PIXEL_WORDS_H
#define ZORVSE_PY_PIXEL_WORDS_H

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "Arguments.h"
#include "KitCall.h"

namespace zorvse_py {

struct FreeWords {
    void operator()(std::uint32_t* words) const;
};
using Words = std::unique_ptr<std::uint32_t[], FreeWords>;

// Null when the buffer cannot be allocated.
Words argbWords(const ImageArgument& image);

// Words 0xAARRGGBB into `height` rows of `width` pixels of 3 or 4 samples
// in channel order `order` (alpha written as 255), packed.
void samplesFromWords(const std::uint32_t* words, int width, int height, int order, std::uint8_t* out);

// Loads the picture into the kit (zorvseHostLoad on its words); sizes the
// kit refuses are handed to it unconverted, for its own message.
KitStatus loadPicture(const ImageArgument& image);

}  // namespace zorvse_py

#endif
