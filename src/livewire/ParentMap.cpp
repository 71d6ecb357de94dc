// Dijkstra's search over the 8-connected pixel grid, on the indexed heap.
#include <opencv2/core/core_c.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <new>

#include "InputChecks.h"
#include "LivewireNode.h"
#include "MinPriorityQueue.h"
#include "PixelBuffer.h"
#include "ZORVSEImage.h"
#include "ZORVSETeam.h"
#include "ZORVSE_Livewire.h"

namespace {

// Records of every pixel in raster order; left unwritten until set up.
using NodeVector = std::vector<Node, PixelBufferAllocator<Node>>;

// The records of a W x H picture. More than a vector can hold (a node record
// is 152 bytes, so on a 32-bit target from about 14 million pixels on) is
// memory exhaustion like any other and is thrown as std::bad_alloc; the
// count is formed in 64 bits so that it cannot wrap there either.
NodeVector makeNodes(int W, int H) {
    const uint64_t count = static_cast<uint64_t>(W) * static_cast<uint64_t>(H);
    if (count > NodeVector().max_size()) throw std::bad_alloc();
    return NodeVector(static_cast<size_t>(count));
}

bool checkSearchInput(IplImage* image, IplImage* labels, int row, int column) {
    static const char kFunction[] = "find_parent_info";
    return checkColourImage(image, kFunction) && checkLabelImage(labels, image, kFunction) &&
           checkPoint(image, row, column, "seed", kFunction);
}

// Rows split statically into contiguous blocks, one per thread of the
// default team: H / T rows each, the first H mod T threads one more.
void setupNodesParallel(IplImage* image, IplImage* labels, Node* nodes, double a) {
    const int H = image->height;
    parallelRegion(teamFor(int64_t{image->width} * H, kGrainHeavy), [&](int t, int threads) {
        const int q = H / threads;
        const int extra = H % threads;
        const int begin = t * q + std::min(t, extra);
        const int end = begin + q + (t < extra ? 1 : 0);
        setupNodeRows(image, labels, nodes, begin, end, a);
    });
}

// A node record spans three cache lines.
inline void prefetchNode(const Node* node) {
    const char* p = reinterpret_cast<const char*>(node);
    __builtin_prefetch(p);
    __builtin_prefetch(p + 64);
    __builtin_prefetch(p + sizeof(Node) - 1);
}

// Tentative, then final, cost and parent of every pixel in raster order:
// compact copies of the node fields, which the wavefront reads with far
// fewer cache misses than the large node records.
struct SearchResult {
    std::vector<int32_t> parent;  // the parent map handed to the caller
    std::vector<double, PixelBufferAllocator<double>> dist;
};

// Pops every pixel once, cheapest first, and relaxes its neighbours in slot
// order; a strictly cheaper path replaces the parent, so of equal-cost paths
// the first one relaxed stays. Each node receives its final cost and parent
// when it is popped (every node is popped exactly once); the returned arrays
// hold the same values.
SearchResult runSearch(NodeVector& nodes, int32_t W, int32_t seed) {
    const int32_t n = static_cast<int32_t>(nodes.size());
    assert(seed >= 0 && seed < n);
    SearchResult found;
    found.parent.assign(n, kNoParent);
    found.dist.assign(n, kNoPathCost);
    int32_t* parent = found.parent.data();
    double* dist = found.dist.data();
    dist[seed] = nodes[seed].dist = 0.0;
    parent[seed] = nodes[seed].parent = seed;

    MinPriorityQueue queue;
    queue.reserve(n);
    for (int32_t id = 0; id < n; ++id) queue.push(Qnode{id, dist[id]});

    for (int32_t step = 0; step < n; ++step) {
        const Qnode u = queue.pop_min();
        assert(u.id >= 0 && u.id < n);
        Node& from = nodes[u.id];
        assert(from.dist == kNoPathCost || u.id == seed);
        const double du = dist[u.id];
        from.dist = du;
        from.parent = parent[u.id];
        for (const NodeNeighbour& edge : from.neighbour) {
            const int32_t v = edge.id;
            if (v == kNoNeighbour) continue;
            const double alt = edge.weight + du;
            // A pixel already popped is never relaxed: its cost is at most
            // du and weights are not negative, so the cost test fails first
            // and spares most reads of the position index.
            if (alt < dist[v]) {
                const int32_t slot = queue.position[v];
                if (slot == MinPriorityQueue::kRemoved) continue;
                parent[v] = u.id;
                queue.heap[slot].key = alt;
                queue.prelocate_up(slot);
                dist[v] = alt;
            }
        }
        // While pop_min sifts, fetch what the next pop reads first: the
        // root's node record and, for its neighbours not reached yet, the
        // deep heap slots where their first sift-up starts. Neighbours are
        // taken as raster offsets; across a row's end they name another
        // pixel, which costs only a useless prefetch.
        if (!queue.empty()) {
            const int32_t next = queue.heap[1].id;
            prefetchNode(&nodes[next]);
            for (int32_t offset : {-W - 1, -W, -W + 1, -1, 1, W - 1, W, W + 1}) {
                const int32_t v = next + offset;
                if (v < 0 || v >= n || dist[v] != kNoPathCost) continue;
                const int32_t slot = queue.position[v];
                if (slot > 1) {
                    __builtin_prefetch(&queue.heap[slot]);
                    __builtin_prefetch(&queue.heap[slot / 2]);
                    __builtin_prefetch(&queue.heap[slot / 4]);
                }
            }
        }
    }
    return found;
}

// (dist, 0, 0, 0) into every pixel of the cost image; 64-bit one-channel
// images without a region of interest are written directly, others through
// cvSet2D, which converts to their depth.
void writeCosts(const double* dist, int W, int H, IplImage* costImage) {
    if (costImage->depth == IPL_DEPTH_64F && costImage->nChannels == 1 && !costImage->roi) {
        for (int r = 0; r < H; ++r)
            std::copy(dist + static_cast<ptrdiff_t>(r) * W,
                      dist + static_cast<ptrdiff_t>(r + 1) * W, ZORV_Row<double>(costImage, r));
        return;
    }
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c)
            cvSet2D(costImage, r, c, cvScalar(dist[static_cast<ptrdiff_t>(r) * W + c]));
}

}  // namespace

std::vector<int32_t> find_parent_info(IplImage* image, IplImage* labels, int row, int column,
                                      double a) {
    if (!checkSearchInput(image, labels, row, column)) return {};
    const int W = image->width;
    const int H = image->height;
    NodeVector nodes = makeNodes(W, H);
    setupNodesParallel(image, labels, nodes.data(), a);
    return runSearch(nodes, W, row * W + column).parent;
}

std::vector<int32_t> find_parent_info(IplImage* image, IplImage* labels, int row, int column,
                                      double a, IplImage* costImage) {
    if (!checkSearchInput(image, labels, row, column) ||
        !checkCostImage(costImage, image, "find_parent_info"))
        return {};
    const int W = image->width;
    const int H = image->height;
    NodeVector nodes = makeNodes(W, H);
    setupNodeRows(image, labels, nodes.data(), 0, H, a);
    SearchResult found = runSearch(nodes, W, row * W + column);
    writeCosts(found.dist.data(), W, H, costImage);
    return std::move(found.parent);
}
