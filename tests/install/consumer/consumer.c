/* A program of a user of the installed package: cuts a red disc out of a
 * grey picture through the host kit, with the library's log turned down
 * through the library's own header. Prints the object's pixel count and
 * exits 0 when the cut found the disc. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "ZORVSEHost.h"
#include "ZORVSE_Lib.h"

enum { W = 96, H = 72, CX = 48, CY = 36, R = 16 };

int main(void) {
    static uint32_t argb[W * H];
    static uint8_t mask[W * H];
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int dx = x - CX, dy = y - CY;
            /* A little texture, so the colour models have something to learn. */
            const uint32_t grain = (uint32_t)((x * 7 + y * 13) % 9);
            argb[y * W + x] = dx * dx + dy * dy <= R * R ? 0xFFD82020u + (grain << 8)
                                                         : 0xFF808890u + grain * 0x010101u;
        }
    setLogPriority(6);
    if (zorvseHostLoad(W, H, argb) != ZORVSE_HOST_OK ||
        zorvseHostBoxCut(CX - R - 6, CY - R - 6, CX + R + 6, CY + R + 6) != ZORVSE_HOST_OK ||
        zorvseHostMask(mask, sizeof mask, 1, 0) != ZORVSE_HOST_OK) {
        fprintf(stderr, "consumer: %s\n", zorvseHostLastError());
        zorvseHostClose();
        return 1;
    }
    long object = 0, inside = 0;
    for (int i = 0; i < W * H; ++i) {
        const int dx = i % W - CX, dy = i / W - CY;
        object += mask[i];
        inside += mask[i] && dx * dx + dy * dy <= R * R;
    }
    const long long counted = zorvseHostObjectPixels();
    zorvseHostClose();
    printf("consumer: %ld object pixels\n", object);
    /* The disc has about 800 pixels: most of the object must be the disc. */
    return counted == object && object > 600 && inside * 10 > object * 9 ? 0 : 1;
}
