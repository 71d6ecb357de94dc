/*
 * Carries pictures across the kit's border: packed colour words become numpy-style samples row by
 * row in parallel, and caller samples go into the kit as a timed call whose failure message is
 * kept.
 */
#include "PixelWords.h"

#include <cstdint>

#include "ZORVSEHost.h"
#include "ZORVSETeam.h"

namespace zorvse_py {

void samplesFromWords(const std::uint32_t* words, int width, int height, int order, std::uint8_t* out) {
    const bool rgb = order == ZORVSE_HOST_RGB || order == ZORVSE_HOST_RGBA;
    const int channels = order == ZORVSE_HOST_RGB || order == ZORVSE_HOST_BGR ? 3 : 4;
    const std::size_t rowSamples = static_cast<std::size_t>(width) * channels;
    // Each row writes only its own stretch of the output, so rows can run in any order. With width
    // 5 and 3 channels, row 2 starts at sample 30.
    parallelFor(teamFor(int64_t{width} * height, kGrainCheap), 0, height, [&](int y) {
        const std::uint32_t* in = words + static_cast<std::size_t>(y) * width;
        std::uint8_t* o = out + static_cast<std::size_t>(y) * rowSamples;
        for (int x = 0; x < width; ++x, o += channels) {
            const std::uint8_t r = static_cast<std::uint8_t>(in[x] >> 16), g = static_cast<std::uint8_t>(in[x] >> 8),
                               b = static_cast<std::uint8_t>(in[x]);
            // The word 0xFF102030 comes out as 16, 32, 48 for RGB and as 48, 32, 16 for BGR.
            o[0] = rgb ? r : b;
            o[1] = g;
            o[2] = rgb ? b : r;
            if (channels == 4) o[3] = 255;
        }
    });
}

KitStatus loadPicture(const ImageArgument& image) {
    return kitCall([&] {
        return zorvseHostLoadBytes(image.width, image.height, image.samples, image.rowBytes,
                                   image.order);
    });
}

}  // namespace zorvse_py
