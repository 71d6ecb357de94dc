// The squared colour differences between a pixel inside the picture's border
// and its eight neighbours, all taken at once: on x86 in vector registers for
// BGR pixels, elsewhere (and for other channel counts) one neighbour at a time
// with colourDistance2. Either way the same integers, in slot order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "EdgeCost.h"
#include "LivewireNode.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace neighbour_distances_detail {

#if defined(__SSE2__)
// The three bytes at p as the low three bytes of a word. Reads p[0..3]; the
// fourth byte belongs to a later pixel or row, which every row but the last
// has.
inline uint32_t bgrAt(const unsigned char* p) {
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w & 0x00FFFFFFu;
}

// The same for a pixel of the row below, which may be the last: reads
// p[-1..2], the byte before belonging to the pixel on the left.
inline uint32_t bgrEndingAt(const unsigned char* p) {
    uint32_t w;
    std::memcpy(&w, p - 1, sizeof w);
    return w >> 8;
}

// Squared differences of four packed BGR words in `n` against the centre
// (its bytes widened to b g r 0 b g r 0 in `centre`).
inline __m128i distances4(__m128i n, __m128i centre) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i dLow = _mm_sub_epi16(_mm_unpacklo_epi8(n, zero), centre);
    const __m128i dHigh = _mm_sub_epi16(_mm_unpackhi_epi8(n, zero), centre);
    // Per pixel: b^2 + g^2 and r^2 + 0^2.
    const __m128 sLow = _mm_castsi128_ps(_mm_madd_epi16(dLow, dLow));
    const __m128 sHigh = _mm_castsi128_ps(_mm_madd_epi16(dHigh, dHigh));
    const __m128i bg = _mm_castps_si128(_mm_shuffle_ps(sLow, sHigh, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i r = _mm_castps_si128(_mm_shuffle_ps(sLow, sHigh, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm_add_epi32(bg, r);
}
#endif

}  // namespace neighbour_distances_detail

// c2[k] = colourDistance2(p, neighbour in slot k) for the pixel at bytes p,
// rows `step` bytes apart, `channels` bytes a pixel; p's pixel must have a
// neighbour on every side.
inline void neighbourDistances(const unsigned char* p, ptrdiff_t step, int channels,
                               int32_t c2[kNeighbourSlots]) {
    const unsigned char* const above = p - step;
    const unsigned char* const below = p + step;
#if defined(__SSE2__)
    if (channels == 3) {
        using namespace neighbour_distances_detail;
        const __m128i centreBytes = _mm_cvtsi32_si128(static_cast<int>(bgrAt(p)));
        const __m128i centre16 = _mm_unpacklo_epi8(centreBytes, _mm_setzero_si128());
        const __m128i centre = _mm_unpacklo_epi64(centre16, centre16);
        // Slots 0..7: below right, right, above right, above, above left,
        // left, below left, below.
        const __m128i first = _mm_setr_epi32(
            static_cast<int>(bgrEndingAt(below + 3)), static_cast<int>(bgrAt(p + 3)),
            static_cast<int>(bgrAt(above + 3)), static_cast<int>(bgrAt(above)));
        const __m128i second = _mm_setr_epi32(
            static_cast<int>(bgrAt(above - 3)), static_cast<int>(bgrAt(p - 3)),
            static_cast<int>(bgrEndingAt(below - 3)), static_cast<int>(bgrEndingAt(below)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c2), distances4(first, centre));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c2 + 4), distances4(second, centre));
        return;
    }
#endif
    for (int k = 0; k < kNeighbourSlots; ++k) {
        const unsigned char* const row =
            kSlotRowStep[k] > 0 ? below : (kSlotRowStep[k] < 0 ? above : p);
        c2[k] = colourDistance2(p, row + kSlotColStep[k] * channels);
    }
}
