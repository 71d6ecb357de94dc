// Synthetic pictures with a known object: a noisy ellipse on a noisy
// background of another colour (or grey level).
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

struct SyntheticPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;        // host words 0xFFRRGGBB
    std::vector<uint8_t> truth;          // 1 = object
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // a box around the object with a margin
};

// An ellipse centred at (cx, cy) (fractions of the size); its half-axes are
// 0.3 of the height and up to 0.27 of the width, less when off centre so that
// it stays inside the picture.
inline SyntheticPicture syntheticEllipse(int w, int h, bool grey, double cx = 0.5, double cy = 0.5,
                                         unsigned seed = 1) {
    SyntheticPicture p;
    p.width = w;
    p.height = h;
    p.pixels.resize(static_cast<size_t>(w) * h);
    p.truth.resize(p.pixels.size());
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-18, 18);
    const double ex = cx * w, ey = cy * h;
    const double ax = 0.27 * w * std::min(cx, 1 - cx) / 0.5, ay = 0.3 * h;
    auto clamp = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5 - ex) / ax, dy = (y + 0.5 - ey) / ay;
            const bool object = dx * dx + dy * dy <= 1.0;
            int r, g, b;
            if (grey) {
                r = g = b = (object ? 190 : 70) + noise(rng);
            } else if (object) {
                r = 200 + noise(rng), g = 60 + noise(rng), b = 50 + noise(rng);
            } else {
                r = 40 + noise(rng), g = 110 + noise(rng), b = 170 + noise(rng);
            }
            const size_t i = static_cast<size_t>(y) * w + x;
            p.pixels[i] = 0xFF000000u | clamp(r) << 16 | clamp(g) << 8 | clamp(b);
            p.truth[i] = object;
        }
    const int mx = std::max(2, w / 12), my = std::max(2, h / 12);
    p.x1 = std::max(0, static_cast<int>(ex - ax) - mx);
    p.x2 = std::min(w - 1, static_cast<int>(ex + ax) + mx);
    p.y1 = std::max(0, static_cast<int>(ey - ay) - my);
    p.y2 = std::min(h - 1, static_cast<int>(ey + ay) + my);
    return p;
}

// Intersection over union of a host mask (0 = object) and the truth.
inline double hostMaskIoU(const std::vector<uint8_t>& hostMask, const std::vector<uint8_t>& truth) {
    size_t both = 0, any = 0;
    for (size_t i = 0; i < truth.size(); ++i) {
        const bool ours = hostMask[i] == 0;
        both += ours && truth[i];
        any += ours || truth[i];
    }
    return any ? static_cast<double>(both) / any : 1.0;
}
