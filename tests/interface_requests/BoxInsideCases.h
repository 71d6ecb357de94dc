// Boxes that must never bring in object outside themselves: tiny pictures
// down to 1 x 1, and boxes across an object, with and without scaling.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Synthetic.h"

struct BoxInsideCase {
    int w, h, x1, y1, x2, y2;
};

// x2 or y2 of -1 stand for the middle of the picture; x1, y1 of -1 for the
// synthetic object's box edge (the box then cuts the object in half).
inline const std::vector<BoxInsideCase>& boxInsideCases() {
    static const std::vector<BoxInsideCase> cases = {
        {1, 1, 0, 0, 0, 0},  {2, 1, 1, 0, 1, 0},  {1, 2, 0, 0, 0, 0},   {2, 2, 1, 1, 1, 1},
        {2, 2, 0, 0, 0, 1},  {2, 2, 0, 1, 1, 1},  {3, 3, 1, 1, 1, 1},   {3, 3, 0, 0, 1, 1},
        {5, 2, 1, 0, 3, 1},  {4, 4, 0, 0, 2, 3},  {7, 5, 2, 1, 4, 3},   {6, 6, 0, 0, 0, 5},
        {160, 120, -1, -1, -1, -1},             {480, 360, -1, -1, -1, -1},
    };
    return cases;
}

// The picture of a case: noisy distinct colours when tiny, else the
// synthetic ellipse; the box made concrete.
inline SyntheticPicture boxInsidePicture(BoxInsideCase& c) {
    SyntheticPicture p = syntheticEllipse(c.w, c.h, false);
    if (c.x1 < 0) {
        c.x1 = p.x1;
        c.y1 = p.y1;
        c.x2 = c.w / 2;
        c.y2 = p.y2;
    }
    if (c.w * c.h < 100)
        for (size_t i = 0; i < p.pixels.size(); ++i)
            p.pixels[i] = 0xFF000000u | ((static_cast<uint32_t>(i) * 2654435761u) >> 8);
    return p;
}

inline std::string describe(const BoxInsideCase& c) {
    return std::to_string(c.w) + " x " + std::to_string(c.h) + ", box (" + std::to_string(c.x1) +
           ", " + std::to_string(c.y1) + ")-(" + std::to_string(c.x2) + ", " +
           std::to_string(c.y2) + ")";
}

// Object pixels of a mask outside the case's box; `isObject` reads a mask value.
template <typename IsObject>
long objectOutsideBox(const std::vector<uint8_t>& mask, const BoxInsideCase& c, IsObject isObject) {
    long n = 0;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            if (isObject(mask[static_cast<size_t>(y) * c.w + x]) &&
                (x < c.x1 || x > c.x2 || y < c.y1 || y > c.y2))
                ++n;
    return n;
}
