// Dijkstra's search over the 8-connected pixel grid, on the indexed heap.
#include <opencv2/core/core_c.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "EdgeCost.h"
#include "EdgeCostTable.h"
#include "InputChecks.h"
#include "LivewireNode.h"
#include "NeighbourDistances.h"
#include "PixelBuffer.h"
#include "SearchHeap.h"
#include "ZORVSEImage.h"
#include "ZORVSETeam.h"
#include "ZORVSE_Livewire.h"

namespace {

bool checkSearchInput(IplImage* image, IplImage* labels, int row, int column) {
    static const char kFunction[] = "find_parent_info";
    return checkColourImage(image, kFunction) && checkLabelImage(labels, image, kFunction) &&
           checkPoint(image, row, column, "seed", kFunction);
}

// The per-pixel state of one search, in raster order. No record per pixel is
// built: the search reads each edge's cost from the two pixels' bytes when it
// relaxes that edge (the same function as assign_weight, so the same value),
// and a queued pixel's cost from its key in the queue. A W x H picture takes
// 20 bytes a pixel (21 with labels, 8 more with a cost image) instead of a
// node record's 152.
struct SearchState {
    explicit SearchState(int64_t count)
        : parent(static_cast<size_t>(count)), queue(static_cast<int32_t>(count)) {}
    std::vector<int32_t> parent;  // the parent map handed to the caller
    std::vector<uint8_t, PixelBufferAllocator<uint8_t>> sides;  // LabelSide per pixel, with labels
    SearchHeap queue;
};

// Bytes of search state per pixel at most: parent, queue entry, side, cost.
constexpr uint64_t kStateBytesPerPixel =
    sizeof(int32_t) + SearchHeap::kBytesPerEntry + sizeof(uint8_t) + sizeof(double);

// A picture whose search state cannot fit the address space (on a 32-bit
// target from about 70 million pixels on), or whose ids would not fit an
// int32, is memory exhaustion like any other and is thrown as
// std::bad_alloc before anything is allocated; the count is formed in 64
// bits so that it cannot wrap.
int64_t pixelCount(int W, int H) {
    const int64_t count = int64_t{W} * int64_t{H};
    if (count >= INT32_MAX ||
        static_cast<uint64_t>(count) * kStateBytesPerPixel > uint64_t{PTRDIFF_MAX})
        throw std::bad_alloc();
    return count;
}

// Rows [rowBegin, rowEnd) of the state as the search starts: no parent,
// each pixel's entry in the queue as pushing every pixel in id order leaves
// it (no cost yet), and the label side of each pixel.
void setupRows(IplImage* labels, SearchState& state, int W, int rowBegin, int rowEnd) {
    const int32_t first = rowBegin * W, end = rowEnd * W;
    std::fill(state.parent.begin() + first, state.parent.begin() + end, kNoParent);
    state.queue.fillRange(first, end, kNoPathCost);
    if (labels == nullptr) return;
    for (int r = rowBegin; r < rowEnd; ++r) {
        const unsigned char* codes = ZORV_Row(labels, r);
        uint8_t* sides = state.sides.data() + static_cast<ptrdiff_t>(r) * W;
        for (int c = 0; c < W; ++c) sides[c] = labelSide(codes[c * labels->nChannels]);
    }
}

// Rows split statically into contiguous blocks, one per thread of the
// default team: H / T rows each, the first H mod T threads one more.
void setupRowsParallel(IplImage* image, IplImage* labels, SearchState& state) {
    const int W = image->width;
    const int H = image->height;
    parallelRegion(teamFor(int64_t{W} * H, kGrainCheap), [&](int t, int threads) {
        const int q = H / threads;
        const int extra = H % threads;
        const int begin = t * q + std::min(t, extra);
        const int end = begin + q + (t < extra ? 1 : 0);
        setupRows(labels, state, W, begin, end);
    });
}

// Neighbour slots (LivewireNode.h) that lie inside the picture, as a bit
// mask, for a pixel with the given sides free.
uint32_t insideSlots(bool up, bool down, bool left, bool right) {
    return (down && right ? 1u : 0u) | (right ? 2u : 0u) | (up && right ? 4u : 0u) |
           (up ? 8u : 0u) | (up && left ? 16u : 0u) | (left ? 32u : 0u) |
           (down && left ? 64u : 0u) | (down ? 128u : 0u);
}

// Pops pixels cheapest first and relaxes their neighbours in slot order; a
// strictly cheaper path replaces the parent, so of equal-cost paths the first
// one relaxed stays. The queue pops in the order of the indexed heap of the
// contract, ties included, so every parent is the contract's. A queued
// neighbour's cost is its key; a popped one reads a key below every cost, so
// the strict test passes it over (edge costs are not negative, or not a
// number, which never relaxes). Once the cheapest queued cost is the
// unreached one, every pixel left is unreachable and keeps its initial state.
// Each pixel's final cost goes to `costs` as it is popped, when given.
// kWithSides: the search has label sides, which may block an edge.
template <bool kWithSides>
void runSearch(IplImage* image, SearchState& state, int32_t seed, double a, double* costs) {
    const int W = image->width;
    const int H = image->height;
    const int channels = image->nChannels;
    const ptrdiff_t step = image->widthStep;
    const unsigned char* const pixels = reinterpret_cast<const unsigned char*>(image->imageData);
    const uint8_t* const sides = kWithSides ? state.sides.data() : nullptr;
    int32_t* const parent = state.parent.data();
    SearchHeap& queue = state.queue;
    const int32_t count = W * H;
    const EdgeCostTable edgeCosts(a, count);
    const int sideTable = edgeCosts.offset(1.0), diagonalTable = edgeCosts.offset(2.0);

    // Per slot: id offset, byte offset, squared step length and its place
    // in the cost table.
    int32_t idOffset[kNeighbourSlots];
    ptrdiff_t byteOffset[kNeighbourSlots];
    double stepLength2[kNeighbourSlots];
    int tableOffset[kNeighbourSlots];
    for (int k = 0; k < kNeighbourSlots; ++k) {
        idOffset[k] = kSlotRowStep[k] * W + kSlotColStep[k];
        byteOffset[k] = kSlotRowStep[k] * step + kSlotColStep[k] * channels;
        stepLength2[k] = kSlotRowStep[k] * kSlotRowStep[k] + kSlotColStep[k] * kSlotColStep[k];
        tableOffset[k] = edgeCosts.offset(stepLength2[k]);
    }

    // Relaxes the edge from popped pixel u (cost du) to pixel v, a step of
    // squared length d2 whose costs start at `table`, with squared colour
    // difference c2.
    const auto relax = [&](int32_t u, double du, int32_t v, int c2, int table, double d2) {
        const int32_t slot = queue.position(v);
        const double dv = queue.keyAt(slot);
        const double alt = edgeCosts.cost(table, d2, c2, a) + du;
        const bool blocked = kWithSides && edgeBlocked(static_cast<LabelSide>(sides[u]),
                                                       static_cast<LabelSide>(sides[v]));
        if ((alt < dv) & !blocked) {
            parent[v] = u;
            queue.lower(slot, alt);
        }
    };

    parent[seed] = seed;
    queue.lower(seed + 1, 0.0);
    while (!queue.empty()) {
        const Qnode u = queue.pop();
        const double du = u.key;
        if (du == kNoPathCost) break;
        if (costs != nullptr) costs[u.id] = du;
        const int r = u.id / W, c = u.id % W;
        const unsigned char* const pu = pixels + r * step + static_cast<ptrdiff_t>(c) * channels;
        if (r > 0 && r + 1 < H && c > 0 && c + 1 < W) {
            // Inside the border every neighbour is there. All eight tests
            // are taken first, without a branch on their outcome (it follows
            // the data and is mispredicted often); the edges that relax are
            // then lowered in slot order. A rise moves other entries but
            // changes no key, so the tests stay valid; only the slots are
            // read again.
            const int32_t id = u.id;
            int32_t c2[kNeighbourSlots];
            neighbourDistances(pu, step, channels, c2);
            const int32_t v[kNeighbourSlots] = {id + W + 1, id + 1,     id - W + 1, id - W,
                                                id - W - 1, id - 1,     id + W - 1, id + W};
            double alt[kNeighbourSlots];
            uint32_t relaxed = 0;
#pragma GCC unroll 8
            for (int k = 0; k < kNeighbourSlots; ++k) {
                const bool diagonal = (k & 1) == 0;
                alt[k] = edgeCosts.cost(diagonal ? diagonalTable : sideTable, diagonal ? 2.0 : 1.0,
                                        c2[k], a) +
                         du;
                const double dv = queue.keyAt(queue.position(v[k]));
                const bool blocked =
                    kWithSides && edgeBlocked(static_cast<LabelSide>(sides[id]),
                                              static_cast<LabelSide>(sides[v[k]]));
                relaxed |= static_cast<uint32_t>((alt[k] < dv) & !blocked) << k;
            }
            for (; relaxed != 0; relaxed &= relaxed - 1) {
                const int k = __builtin_ctz(relaxed);
                parent[v[k]] = id;
                queue.lower(queue.position(v[k]), alt[k]);
            }
        } else {
            uint32_t slots = insideSlots(r > 0, r + 1 < H, c > 0, c + 1 < W);
            for (; slots != 0; slots &= slots - 1) {
                const int k = __builtin_ctz(slots);
                relax(u.id, du, u.id + idOffset[k], colourDistance2(pu, pu + byteOffset[k]),
                      tableOffset[k], stepLength2[k]);
            }
        }
        // While the next pop sifts, fetch the deep heap slots where the first
        // sift-up of its neighbours starts. Neighbours are taken as raster
        // offsets, clamped to the picture; across a row's end they name
        // another pixel, which costs only a useless prefetch.
        if (!queue.empty()) {
            const int32_t next = queue.topId();
            for (int k = 0; k < kNeighbourSlots; ++k)
                queue.prefetchRise(std::min(std::max(next + idOffset[k], 0), count - 1));
        }
    }
}

void runSearch(IplImage* image, SearchState& state, int32_t seed, double a, double* costs) {
    if (state.sides.empty())
        runSearch<false>(image, state, seed, a, costs);
    else
        runSearch<true>(image, state, seed, a, costs);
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
    SearchState state(pixelCount(W, image->height));
    if (labels != nullptr) state.sides.resize(state.parent.size());
    setupRowsParallel(image, labels, state);
    runSearch(image, state, row * W + column, a, nullptr);
    return std::move(state.parent);
}

std::vector<int32_t> find_parent_info(IplImage* image, IplImage* labels, int row, int column,
                                      double a, IplImage* costImage) {
    if (!checkSearchInput(image, labels, row, column) ||
        !checkCostImage(costImage, image, "find_parent_info"))
        return {};
    const int W = image->width;
    const int H = image->height;
    SearchState state(pixelCount(W, H));
    if (labels != nullptr) state.sides.resize(state.parent.size());
    setupRows(labels, state, W, 0, H);
    // Pixels never popped are unreachable and keep the unreached cost.
    std::vector<double, PixelBufferAllocator<double>> dist(state.parent.size());
    std::fill(dist.begin(), dist.end(), kNoPathCost);
    runSearch(image, state, row * W + column, a, dist.data());
    writeCosts(dist.data(), W, H, costImage);
    return std::move(state.parent);
}
