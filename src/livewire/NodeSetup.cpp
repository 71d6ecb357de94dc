/*
 * Builds the graph that the livewire search walks. For each pixel in a row range, setupNodeRows
 * resets the search state, then has assign_index find the neighbours and assign_weight price the
 * edges to them. That order matters, because the weights rely on the ids to tell which slots lie
 * inside the picture.
 */
#include <cassert>

#include "EdgeCost.h"
#include "LivewireNode.h"
#include "ZORVSEImage.h"

void assign_index(Node& node, int H, int W, int row, int column) {
    for (int k = 0; k < kNeighbourSlots; ++k) {
        const int r = row + kSlotRowStep[k];
        const int c = column + kSlotColStep[k];
        // The column test stops ids wrapping to another row: with W = 5, stepping right from row
        // 0, column 4 would otherwise give id 5, the first pixel of row 1.
        const bool inside = r >= 0 && r < H && c >= 0 && c < W;
        node.neighbour[k].id = inside ? r * W + c : kNoNeighbour;
    }
}

static LabelSide sideAt(const IplImage* labels, int row, int column) {
    if (!labels) return SIDE_FREE;
    // Only the first channel of a label pixel is read.
    return labelSide(ZORV_Row(labels, row)[column * labels->nChannels]);
}

void assign_weight(IplImage* image, IplImage* labels, Node& node, int row, int column, double a) {
    assert(image && image->depth == IPL_DEPTH_8U && image->nChannels >= 3);
    assert(!labels || (labels->width >= image->width && labels->height >= image->height));
    const int channels = image->nChannels;
    const unsigned char* centre = ZORV_Row(image, row) + column * channels;
    const LabelSide centreSide = sideAt(labels, row, column);
    for (int k = 0; k < kNeighbourSlots; ++k) {
        double& weight = node.neighbour[k].weight;
        // This test must come before any pixel access, since r and c may lie outside both images.
        if (node.neighbour[k].id == kNoNeighbour) {
            weight = kNoPathCost;
            continue;
        }
        const int r = row + kSlotRowStep[k];
        const int c = column + kSlotColStep[k];
        if (edgeBlocked(centreSide, sideAt(labels, r, c))) {
            weight = kNoPathCost;
            continue;
        }
        // 1 for a straight step, 2 for a diagonal one.
        const int d2 = kSlotRowStep[k] * kSlotRowStep[k] + kSlotColStep[k] * kSlotColStep[k];
        weight = edgeCost(centre, ZORV_Row(image, r) + c * channels, d2, a);
    }
}

void setupNodeRows(IplImage* image, IplImage* labels, Node* nodes, int rowBegin, int rowEnd,
                   double a) {
    const int W = image->width;
    const int H = image->height;
    assert(0 <= rowBegin && rowBegin <= rowEnd && rowEnd <= H);
    for (int r = rowBegin; r < rowEnd; ++r) {
        Node* rowNodes = nodes + static_cast<ptrdiff_t>(r) * W;
        for (int c = 0; c < W; ++c) {
            Node& node = rowNodes[c];
            node.id = r * W + c;
            node.dist = kNoPathCost;
            node.parent = kNoParent;
            assign_index(node, H, W, r, c);
            assign_weight(image, labels, node, r, c, a);
        }
    }
}
