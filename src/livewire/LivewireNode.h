// The per-pixel record of the livewire search and how it is filled.
#pragma once

#include <opencv2/core/types_c.h>

#include <cfloat>
#include <cstdint>

// Cost of a path not found yet, and weight of an edge that is absent (outside
// the picture) or blocked (between background and foreground): the largest
// finite double, so that adding it to a finite cost is never strictly less
// than a finite cost.
constexpr double kNoPathCost = DBL_MAX;
// Neighbour id of a slot that falls outside the picture.
constexpr int32_t kNoNeighbour = -1;
// Parent of a pixel that no path has reached yet.
constexpr int32_t kNoParent = -1;
constexpr int kNeighbourSlots = 8;

// Row and column step of each neighbour slot; the slot order is also the
// order in which the search relaxes a pixel's neighbours, which decides
// between paths of equal cost: below-right, right, above-right, above,
// above-left, left, below-left, below.
constexpr int kSlotRowStep[kNeighbourSlots] = {+1, 0, -1, -1, -1, 0, +1, +1};
constexpr int kSlotColStep[kNeighbourSlots] = {+1, +1, +1, 0, -1, -1, -1, 0};

struct NodeNeighbour {
    int32_t id;     // row * W + column of the neighbour, kNoNeighbour outside the picture
    double weight;  // cost of the edge to it; kNoPathCost when absent or blocked
};

// One pixel of the search, held in a raster-order vector of W*H records.
struct Node {
    int32_t id;      // row * W + column
    double dist;     // cheapest path cost found so far from the seed; kNoPathCost at first
    int32_t parent;  // predecessor on that path; kNoParent while unreached; the seed's is itself
    NodeNeighbour neighbour[kNeighbourSlots];  // in slot order (kSlotRowStep, kSlotColStep)
};

// Fills the eight neighbour ids of pixel (row, column) of an H x W grid.
void assign_index(Node& node, int H, int W, int row, int column);

// Fills the eight neighbour weights of pixel (row, column) from the colour
// picture and the label image (null: no labels). assign_index must have run
// on the node. The images must already have been checked: colour 8-bit with
// at least 3 channels, labels 8-bit and at least the picture's size.
void assign_weight(IplImage* image, IplImage* labels, Node& node, int row, int column, double a);

// Initialises the nodes of rows [rowBegin, rowEnd) of `nodes` (the whole
// picture's raster-order records): id, dist = kNoPathCost, parent =
// kNoParent, then assign_index and assign_weight. Writes only those rows.
void setupNodeRows(IplImage* image, IplImage* labels, Node* nodes, int rowBegin, int rowEnd,
                   double a);
