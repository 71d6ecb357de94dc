/*
 * Computes the livewire cost between two pixels of a picture, answering refused input with
 * kNoPathCost, the value a blocked edge also has.
 */
#include "EdgeCost.h"
#include "InputChecks.h"
#include "LivewireNode.h"
#include "ZORVSEImage.h"
#include "ZORVSE_Livewire.h"

double find_weight(IplImage* image, int row1, int col1, int row2, int col2, double a) {
    static const char kFunction[] = "find_weight";
    if (!checkColourImage(image, kFunction) ||
        !checkPoint(image, row1, col1, "first point", kFunction) ||
        !checkPoint(image, row2, col2, "second point", kFunction))
        return kNoPathCost;
    // The points need not be neighbours: 3 rows and 4 columns apart gives a squared length of 25.
    const double dr = double(row2) - double(row1);
    const double dc = double(col2) - double(col1);
    const int channels = image->nChannels;
    return edgeCost(ZORV_Row(image, row1) + col1 * channels,
                    ZORV_Row(image, row2) + col2 * channels, dr * dr + dc * dc, a);
}
