// Word-at-a-time helpers for rows of 8-bit masks, which are mostly long
// stretches of one value: the clean-ups and the merge read a 12 MP mask in a
// few milliseconds this way and write only the pixels that change.
#pragma once

#include <cstdint>
#include <cstring>

namespace maskrows {

inline uint64_t load8(const uint8_t* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

constexpr uint64_t kEveryByte = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

// 0x80 in every byte of the word that is zero, 0 in the others.
inline uint64_t zeroBytes(uint64_t t) {
    constexpr uint64_t low7 = 0x7f7f7f7f7f7f7f7full;
    return ~(((t & low7) + low7) | t | low7);
}

// 0x80 in every byte of the word that equals v, 0 in the others.
inline uint64_t bytesEqual(uint64_t word, uint8_t v) {
    return zeroBytes(word ^ (kEveryByte * v));
}

// Every byte of out[x0, x1) that is not v takes the byte of from: v is what
// a gesture brings in, the rest is the previous result.
inline void keepValueElseCopy(uint8_t* out, const uint8_t* from, uint8_t v, int x0, int x1) {
    int x = x0;
    for (; x + 8 <= x1; x += 8) {
        const uint64_t now = load8(out + x), before = load8(from + x);
        if (now == before) continue;
        const uint64_t keep = (bytesEqual(now, v) >> 7) * 0xFF;  // 0xFF where now == v
        const uint64_t result = (now & keep) | (before & ~keep);
        std::memcpy(out + x, &result, 8);
    }
    for (; x < x1; ++x)
        if (out[x] != v) out[x] = from[x];
}

// First column in [x, w) whose byte differs from v, or w.
inline int skipValue(const uint8_t* row, int x, int w, uint8_t v) {
    const uint64_t pattern = kEveryByte * v;
    while (x + 8 <= w && load8(row + x) == pattern) x += 8;
    while (x < w && row[x] == v) ++x;
    return x;
}

// First column in [x, w) where a and b differ, or w.
inline int skipEqual(const uint8_t* a, const uint8_t* b, int x, int w) {
    while (x + 8 <= w && load8(a + x) == load8(b + x)) x += 8;
    while (x < w && a[x] == b[x]) ++x;
    return x;
}

// out[x0, x1) = from[x0, x1), writing only the words that differ.
inline void copyDiffering(uint8_t* out, const uint8_t* from, int x0, int x1) {
    int x = x0;
    for (; x + 8 <= x1; x += 8)
        if (load8(out + x) != load8(from + x)) std::memcpy(out + x, from + x, 8);
    for (; x < x1; ++x) out[x] = from[x];
}

}  // namespace maskrows
