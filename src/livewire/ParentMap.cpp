// Dijkstra's search over the 8-connected pixel grid, on the indexed heap.
#include <omp.h>
#include <opencv2/core/core_c.h>

#include <algorithm>
#include <cassert>

#include "InputChecks.h"
#include "LivewireNode.h"
#include "MinPriorityQueue.h"
#include "PixelBuffer.h"
#include "ZORVSEImage.h"
#include "ZORVSE_Livewire.h"

namespace {

// Records of every pixel in raster order; left unwritten until set up.
using NodeVector = std::vector<Node, PixelBufferAllocator<Node>>;

bool checkSearchInput(IplImage* image, IplImage* labels, int row, int column) {
    static const char kFunction[] = "find_parent_info";
    return checkColourImage(image, kFunction) && checkLabelImage(labels, image, kFunction) &&
           checkPoint(image, row, column, "seed", kFunction);
}

// Rows split statically into contiguous blocks, one per thread of the
// default team: H / T rows each, the first H mod T threads one more.
void setupNodesParallel(IplImage* image, IplImage* labels, Node* nodes, double a) {
    const int H = image->height;
#pragma omp parallel
    {
        const int threads = omp_get_num_threads();
        const int t = omp_get_thread_num();
        const int q = H / threads;
        const int extra = H % threads;
        const int begin = t * q + std::min(t, extra);
        const int end = begin + q + (t < extra ? 1 : 0);
        setupNodeRows(image, labels, nodes, begin, end, a);
    }
}

// Pops every pixel once, cheapest first, and relaxes its neighbours in slot
// order; a strictly cheaper path replaces the parent, so of equal-cost paths
// the first one relaxed stays.
void runSearch(NodeVector& nodes, int32_t seed) {
    const int32_t n = static_cast<int32_t>(nodes.size());
    Node& source = nodes.at(seed);
    source.dist = 0.0;
    source.parent = seed;

    MinPriorityQueue queue;
    queue.reserve(n);
    for (int32_t id = 0; id < n; ++id) queue.push(Qnode{id, nodes[id].dist});

    for (int32_t step = 0; step < n; ++step) {
        const Qnode u = queue.pop_min();
        assert(u.id >= 0 && u.id < n);
        const Node& from = nodes[u.id];
        for (const NodeNeighbour& edge : from.neighbour) {
            const int32_t v = edge.id;
            if (v == kNoNeighbour) continue;
            const int32_t slot = queue.position[v];
            if (slot == MinPriorityQueue::kRemoved) continue;  // already final
            const double alt = edge.weight + from.dist;
            Node& to = nodes[v];
            if (alt < to.dist) {
                to.parent = u.id;
                queue.heap[slot].key = alt;
                queue.prelocate_up(slot);
                to.dist = alt;
            }
        }
    }
}

std::vector<int32_t> parentsOf(const NodeVector& nodes) {
    std::vector<int32_t> parents(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) parents[i] = nodes[i].parent;
    return parents;
}

// (dist, 0, 0, 0) into every pixel of the cost image; 64-bit one-channel
// images without a region of interest are written directly, others through
// cvSet2D, which converts to their depth.
void writeCosts(const NodeVector& nodes, int W, int H, IplImage* costImage) {
    if (costImage->depth == IPL_DEPTH_64F && costImage->nChannels == 1 && !costImage->roi) {
        for (int r = 0; r < H; ++r) {
            double* out = ZORV_Row<double>(costImage, r);
            const Node* in = nodes.data() + static_cast<ptrdiff_t>(r) * W;
            for (int c = 0; c < W; ++c) out[c] = in[c].dist;
        }
        return;
    }
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c)
            cvSet2D(costImage, r, c, cvScalar(nodes[static_cast<size_t>(r) * W + c].dist));
}

}  // namespace

std::vector<int32_t> find_parent_info(IplImage* image, IplImage* labels, int row, int column,
                                      double a) {
    if (!checkSearchInput(image, labels, row, column)) return {};
    const int W = image->width;
    const int H = image->height;
    NodeVector nodes(static_cast<size_t>(W) * H);
    setupNodesParallel(image, labels, nodes.data(), a);
    runSearch(nodes, row * W + column);
    return parentsOf(nodes);
}

std::vector<int32_t> find_parent_info(IplImage* image, IplImage* labels, int row, int column,
                                      double a, IplImage* costImage) {
    if (!checkSearchInput(image, labels, row, column) ||
        !checkCostImage(costImage, image, "find_parent_info"))
        return {};
    const int W = image->width;
    const int H = image->height;
    NodeVector nodes(static_cast<size_t>(W) * H);
    setupNodeRows(image, labels, nodes.data(), 0, H, a);
    runSearch(nodes, row * W + column);
    writeCosts(nodes, W, H, costImage);
    return parentsOf(nodes);
}
