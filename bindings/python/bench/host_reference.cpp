// The C side of bench/overhead.py: the same box cut and brush as the Python
// module runs, called straight on the host kit the way a C host would, with
// the picture already in the library's ARGB words and the mask buffer
// allocated once. Prints one line per run: load, box cut, mask, brush, mask,
// close, and a load of the same picture from its RGB samples through
// zorvseHostLoadBytes (milliseconds).
//
//   bench_python_reference PICTURE.rgb WIDTH HEIGHT X1 Y1 X2 Y2 BX0 BY0 BX1 BY1 RADIUS RUNS
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "ZORVSEHost.h"

namespace {

double ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

bool ok(int status, const char* what) {
    if (status == ZORVSE_HOST_OK) return true;
    std::fprintf(stderr, "%s: %s\n", what, zorvseHostLastError());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 14) {
        std::fprintf(stderr, "usage: %s PICTURE.rgb WIDTH HEIGHT X1 Y1 X2 Y2 BX0 BY0 BX1 BY1 RADIUS RUNS\n", argv[0]);
        return 2;
    }
    int v[12];
    for (int i = 0; i < 12; ++i) v[i] = std::atoi(argv[i + 2]);
    const int width = v[0], height = v[1], radius = v[10], runs = v[11];
    const size_t n = static_cast<size_t>(width) * height;
    std::vector<uint8_t> rgb(n * 3);
    std::ifstream in(argv[1], std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()))) {
        std::fprintf(stderr, "cannot read %zu bytes from %s\n", rgb.size(), argv[1]);
        return 1;
    }
    std::vector<uint32_t> argb(n);
    for (size_t i = 0; i < n; ++i)
        argb[i] = 0xFF000000u | (uint32_t{rgb[3 * i]} << 16) | (uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
    std::vector<uint8_t> mask(n);
    const int32_t stroke[] = {v[6], v[7], v[8], v[9]};

    for (int r = 0; r < runs; ++r) {
        // The kit's own conversion from the samples, for comparison only.
        auto t = std::chrono::steady_clock::now();
        if (!ok(zorvseHostLoadBytes(width, height, rgb.data(), static_cast<size_t>(width) * 3, ZORVSE_HOST_RGB),
                "loadBytes"))
            return 1;
        const double loadBytes = ms(t);
        zorvseHostClose();
        t = std::chrono::steady_clock::now();
        if (!ok(zorvseHostLoad(width, height, argb.data()), "load")) return 1;
        const double load = ms(t);
        t = std::chrono::steady_clock::now();
        if (!ok(zorvseHostBoxCut(v[2], v[3], v[4], v[5]), "boxCut")) return 1;
        const double cut = ms(t);
        t = std::chrono::steady_clock::now();
        if (!ok(zorvseHostMask(mask.data(), mask.size(), 1, 0), "mask")) return 1;
        const double mask1 = ms(t);
        t = std::chrono::steady_clock::now();
        if (!ok(zorvseHostBrush(stroke, 4, radius, 1), "brush")) return 1;
        const double brush = ms(t);
        t = std::chrono::steady_clock::now();
        if (!ok(zorvseHostMask(mask.data(), mask.size(), 1, 0), "mask")) return 1;
        const double mask2 = ms(t);
        t = std::chrono::steady_clock::now();
        zorvseHostClose();
        const double close = ms(t);
        std::printf("%.3f %.3f %.3f %.3f %.3f %.3f %.3f\n", load, cut, mask1, brush, mask2, close, loadBytes);
        std::fflush(stdout);
    }
    return 0;
}
