/* Compiled as C: the public header is valid C and the library links from C. */
#include <stdio.h>

#include "ZORVSE_Lib.h"

int main(void) {
    uint32_t pixels[6] = {0x11223344u, 0x00ABCDEFu, 0x80000000u, 0xFFFFFFFFu, 0x01020304u, 0};
    uint32_t back[6] = {0};
    int i;
    if (setSourceImage(3, 2, pixels) != 0) return 1;
    if (initSegmentationEngine(0) != 0) return 1;
    copySourceImage(back);
    for (i = 0; i < 6; ++i) {
        if (back[i] != (pixels[i] | 0xFF000000u)) {
            fprintf(stderr, "word %d: %08x\n", i, back[i]);
            return 1;
        }
    }
    if (deinitSegmentation() != 0) return 1;
    return 0;
}
