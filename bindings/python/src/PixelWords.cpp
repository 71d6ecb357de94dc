#include "PixelWords.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#if defined(__linux__)
#include <sys/mman.h>
#endif
#include <string>

#include "ZORVSEHost.h"

namespace zorvse_py {

namespace {

// One row of samples in channel order `order` into words; the same rule as
// the kit's: alpha ignored, every word opaque.
template <int Channels, bool Rgb>
void convertRow(const std::uint8_t* in, std::uint32_t* out, int width) {
    for (int x = 0; x < width; ++x, in += Channels) {
        const std::uint32_t r = Rgb ? in[0] : in[2], g = in[1], b = Rgb ? in[2] : in[0];
        out[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
}

constexpr std::size_t kHugePage = std::size_t{2} << 20;

struct FreeWords {
    void operator()(std::uint32_t* words) const { std::free(words); }
};
using Words = std::unique_ptr<std::uint32_t[], FreeWords>;

// Room for n words; in huge pages when it spans some (a hint the kernel may
// ignore), else plain.
Words allocateWords(std::size_t n) {
    if (n > SIZE_MAX / sizeof(std::uint32_t) - kHugePage) return nullptr;
    const std::size_t bytes = n * sizeof(std::uint32_t);
    if (bytes < kHugePage) return Words(static_cast<std::uint32_t*>(std::malloc(bytes ? bytes : 1)));
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
#ifdef MADV_HUGEPAGE
    if (p) madvise(p, rounded, MADV_HUGEPAGE);
#endif
    return Words(static_cast<std::uint32_t*>(p));
}

template <int Channels, bool Rgb>
void convert(const ImageArgument& image, std::uint32_t* words) {
    const int width = image.width, height = image.height;
    // Rows in parallel: the new buffer's pages are first touched here, on
    // every thread, instead of by a serial fill.
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y)
        convertRow<Channels, Rgb>(image.samples + static_cast<std::size_t>(y) * image.rowBytes,
                                  words + static_cast<std::size_t>(y) * width, width);
}

void convertImage(const ImageArgument& image, std::uint32_t* words) {
    switch (image.order) {
        case ZORVSE_HOST_RGB: convert<3, true>(image, words); break;
        case ZORVSE_HOST_BGR: convert<3, false>(image, words); break;
        case ZORVSE_HOST_RGBA: convert<4, true>(image, words); break;
        default: convert<4, false>(image, words); break;
    }
}

// The words of the last load, kept for the next.
struct KeptWords {
    std::mutex lock;
    Words words;
    std::size_t capacity = 0;
};

KeptWords& keptWords() {
    static KeptWords kept;
    return kept;
}

}  // namespace

void samplesFromWords(const std::uint32_t* words, int width, int height, int order, std::uint8_t* out) {
    const bool rgb = order == ZORVSE_HOST_RGB || order == ZORVSE_HOST_RGBA;
    const int channels = order == ZORVSE_HOST_RGB || order == ZORVSE_HOST_BGR ? 3 : 4;
    const std::size_t rowSamples = static_cast<std::size_t>(width) * channels;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* in = words + static_cast<std::size_t>(y) * width;
        std::uint8_t* o = out + static_cast<std::size_t>(y) * rowSamples;
        for (int x = 0; x < width; ++x, o += channels) {
            const std::uint8_t r = static_cast<std::uint8_t>(in[x] >> 16), g = static_cast<std::uint8_t>(in[x] >> 8),
                               b = static_cast<std::uint8_t>(in[x]);
            o[0] = rgb ? r : b;
            o[1] = g;
            o[2] = rgb ? b : r;
            if (channels == 4) o[3] = 255;
        }
    }
}

KitStatus loadPicture(const ImageArgument& image) {
    const long long pixels = static_cast<long long>(image.width) * image.height;
    if (image.width <= 0 || image.height <= 0 || pixels > INT_MAX)
        return kitCall([&] { return zorvseHostLoad(image.width, image.height, nullptr); });
    const std::size_t n = static_cast<std::size_t>(pixels);
    KeptWords& kept = keptWords();
    std::lock_guard<std::mutex> hold(kept.lock);
    if (kept.capacity < n) {
        kept.words.reset();
        kept.capacity = 0;
        kept.words = allocateWords(n);
        if (!kept.words)
            return {ZORVSE_HOST_NO_MEMORY, "load: no memory for the " + std::to_string(image.width) + " x " +
                                               std::to_string(image.height) + " picture"};
        kept.capacity = n;
    }
    convertImage(image, kept.words.get());
    return kitCall([&] { return zorvseHostLoad(image.width, image.height, kept.words.get()); });
}

}  // namespace zorvse_py
