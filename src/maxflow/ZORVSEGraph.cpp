/*
 * Owns the arrays a max-flow solve works on and brings them from empty to ready: room is
 * allocated, nodes and arc pairs are appended, terminal capacities are netted, and the borders are
 * sealed so that a search never needs a bounds test. A graph is either a full grid, whose
 * neighbours follow from fixed offsets, or a band, whose neighbours come from a table with a
 * sentinel for the absent ones. Block views share the arrays of a whole graph but keep their own
 * queues and flow. Filling must precede sealing, and sealing the solve.
 */
#include "ZORVSEGraph.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "ZORVSELog.h"
#include "ZORVSEMemory.h"

namespace {

// Smallest allocation of either array, so that tiny grids need no special case.
constexpr int kMinRecords = 16;
// Each node stores four arc pairs, toward left, upper-left, up and upper-right. The arc at value e
// has its sister at e ^ 1; the other four directions are read from the neighbours' pairs.
constexpr int kCapsPerNode = 8;
// Bytes per node over the three arrays that carveNodeArrays cuts from one allocation; the two must
// change together.
constexpr size_t kNodeBytes = sizeof(nodes) + sizeof(treeParent) + sizeof(int16_t);

// Byte size of count elements of size bytes, or 0 when it does not fit the
// allocator's unsigned size.
unsigned allocationBytes(int64_t count, size_t size) {
    // The product is formed in 64 bits, as it can pass the unsigned range: 1,200,000,000 floats
    // take 4,800,000,000 bytes, above 4,294,967,295, and give 0. A count of 0 gives 0 too, which
    // allocateOrNull reports as a failure.
    const uint64_t bytes = static_cast<uint64_t>(count) * size;
    if (bytes > std::numeric_limits<unsigned>::max()) return 0;
    return static_cast<unsigned>(bytes);
}

void* allocateOrNull(int64_t count, size_t size, const char* function, int line) {
    const unsigned bytes = allocationBytes(count, size);
    if (bytes == 0) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR, "%s: %lld records of %u bytes are too many",
                      function, static_cast<long long>(count), static_cast<unsigned>(size));
        return nullptr;
    }
    return ZORV_Malloc_Msg(bytes, function, line);
}

}  // namespace

// Grid graph. A failed allocation does not stop construction: the graph then has room for nothing,
// and the destructor frees whichever array was obtained.
ZORVSEGraph::ZORVSEGraph(int nodeMax, int edgeMax, int width, int height, int numBlocks) {
    if (width < 1 || height < 1) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR, "ZORVSEGraph: invalid grid size %d x %d",
                      width, height);
        // The width is later a divisor in addToEdge, so it must not stay 0.
        width = std::max(width, 1);
        height = std::max(height, 1);
    }
    nodeMax = std::max(nodeMax, kMinRecords);
    edgeMax = std::max(edgeMax, kMinRecords);
    m_gridWidth = width;
    m_gridHeight = height;
    m_numBlocks = numBlocks;
    m_blockWidth = m_blockHeight = m_blockRow = m_blockCol = 0;
    m_ownsArrays = true;
    m_neighbours = nullptr;

    // The capacity array gets room for eight values per node whatever edgeMax
    // says, plus W+2 nodes' worth of padding that sealBorders keeps absent:
    // the forward arcs of the last rows then read kAbsentCap instead of
    // running off the end.
    const int64_t pairValues = static_cast<int64_t>(edgeMax) * 2;
    // For width 100, nodeMax 5000 and edgeMax 20000 both terms of the max are 40000, and the
    // padding adds 102 * 8 = 816, giving 40816 values.
    const int64_t capValues =
        std::max<int64_t>(pairValues, static_cast<int64_t>(nodeMax) * kCapsPerNode) +
        static_cast<int64_t>(width + 2) * kCapsPerNode;
    // One block holds the records, then the parent arcs, then the tree tags.
    m_nodes = static_cast<nodes*>(allocateOrNull(nodeMax, kNodeBytes, "ZORVSEGraph", 53));
    m_caps = static_cast<float*>(allocateOrNull(capValues, sizeof(float), "ZORVSEGraph", 54));
    carveNodeArrays(nodeMax);
    if (m_nodes == nullptr || m_caps == nullptr) {
        // Without both arrays the graph holds nothing: addNode and addEdge see
        // no room, and the solver only returns the folded flow.
        m_allocNodes = 0;
        m_allocCaps = 0;
    } else {
        m_allocNodes = nodeMax;
        // The cast cannot overflow: allocationBytes limits the array to the unsigned byte range,
        // which is fewer than 2^30 floats.
        m_allocCaps = static_cast<int32_t>(capValues);
    }
    m_nodeMax = m_nodes == nullptr ? nullptr : m_nodes + m_allocNodes;
    // addEdge stops here, after edgeMax pairs, and not at the end of the allocation. Without
    // storage the limit equals m_capLast, so the first addEdge already finds no room.
    m_capMax = m_caps == nullptr ? nullptr : m_caps + (m_allocCaps == 0 ? 0 : pairValues);
    m_nodeCount = 0;
    m_capCount = 0;
    m_nodeLast = m_nodes;
    m_capLast = m_caps;
    m_flow = 0.0f;
    m_activeFirst = m_activeLast = kNoLink;
    m_orphanFirst = m_orphanLast = kNoLink;
    initGridTables(width);
    for (auto& stripe : m_folded) stripe.store(0.0f, std::memory_order_relaxed);
}

// Band graph. The sentinel has the id nodeMax, one past the last id addNode can hand out.
ZORVSEGraph::ZORVSEGraph(int nodeMax, NeighbourTable, int numBlocks) {
    nodeMax = std::max(nodeMax, kMinRecords);
    m_gridWidth = nodeMax;
    m_gridHeight = 1;
    m_numBlocks = numBlocks;
    m_blockWidth = m_blockHeight = m_blockRow = m_blockCol = 0;
    m_ownsArrays = true;
    // One more record, the sentinel that stands for every absent neighbour;
    // its values and table entries stay absent.
    const int64_t records = static_cast<int64_t>(nodeMax) + 1;
    m_nodes = static_cast<nodes*>(allocateOrNull(records, kNodeBytes, "ZORVSEGraph", 53));
    m_caps = static_cast<float*>(
        allocateOrNull(records * kCapsPerNode, sizeof(float), "ZORVSEGraph", 54));
    m_neighbours = static_cast<int32_t*>(
        allocateOrNull(records * kCapsPerNode, sizeof(int32_t), "ZORVSEGraph", 55));
    // The count must include the sentinel, otherwise m_parent would begin on top of the sentinel's
    // own record.
    carveNodeArrays(static_cast<int32_t>(records));
    if (m_nodes == nullptr || m_caps == nullptr || m_neighbours == nullptr) {
        // The solver needs all three arrays, so one failure releases the others. m_nodes must be
        // null before carveNodeArrays runs, as that is what makes it clear m_parent and m_tree,
        // which pointed into the freed block.
        if (m_nodes != nullptr) ZORV_Free_Msg(m_nodes, "ZORVSEGraph", 53);
        if (m_caps != nullptr) ZORV_Free_Msg(m_caps, "ZORVSEGraph", 54);
        if (m_neighbours != nullptr) ZORV_Free_Msg(m_neighbours, "ZORVSEGraph", 55);
        m_nodes = nullptr;
        m_caps = nullptr;
        m_neighbours = nullptr;
        carveNodeArrays(0);
        m_allocNodes = 0;
        m_allocCaps = 0;
    } else {
        // Band graphs of large pictures run to hundreds of megabytes, touched
        // once by the builder and then at random by the solver.
        ZORV_AdviseHugePages(m_nodes, static_cast<unsigned long>(records * kNodeBytes));
        ZORV_AdviseHugePages(m_caps,
                             static_cast<unsigned long>(records * kCapsPerNode * sizeof(float)));
        ZORV_AdviseHugePages(m_neighbours,
                             static_cast<unsigned long>(records * kCapsPerNode * sizeof(int32_t)));
        // The sentinel is left out of the room for nodes, while m_allocCaps below does count its
        // eight values.
        m_allocNodes = nodeMax;
        m_allocCaps = static_cast<int32_t>(records * kCapsPerNode);
        initRecords(nodeMax, 1);
        std::fill(m_caps + 8 * static_cast<int64_t>(nodeMax), m_caps + m_allocCaps, kAbsentCap);
        // The sentinel's table entries name the sentinel itself, so a step from it stays on it.
        std::fill(m_neighbours + 8 * static_cast<int64_t>(nodeMax), m_neighbours + m_allocCaps,
                  nodeMax);
    }
    m_nodeMax = m_nodes == nullptr ? nullptr : m_nodes + m_allocNodes;
    m_capMax = m_caps == nullptr ? nullptr : m_caps + 8 * static_cast<int64_t>(m_allocNodes);
    m_nodeCount = 0;
    m_capCount = 0;
    m_nodeLast = m_nodes;
    m_capLast = m_caps;
    m_flow = 0.0f;
    m_activeFirst = m_activeLast = kNoLink;
    m_orphanFirst = m_orphanLast = kNoLink;
    initGridTables(1);
    for (auto& stripe : m_folded) stripe.store(0.0f, std::memory_order_relaxed);
}

// Block view: pointers and counts are copied, so the view writes into the whole graph's arrays but
// does not notice nodes or arcs added to the whole afterwards. It must not outlive the whole
// graph, which frees the arrays.
ZORVSEGraph::ZORVSEGraph(ZORVSEGraph* whole, int blockRow, int blockCol, int blockWidth,
                         int blockHeight) {
    m_nodeCount = whole->m_nodeCount;
    m_capCount = whole->m_capCount;
    m_nodes = whole->m_nodes;
    m_parent = whole->m_parent;
    m_tree = whole->m_tree;
    m_nodeLast = whole->m_nodeLast;
    m_nodeMax = whole->m_nodeMax;
    m_caps = whole->m_caps;
    m_capLast = whole->m_capLast;
    m_capMax = whole->m_capMax;
    m_flow = whole->m_flow;
    m_gridWidth = whole->m_gridWidth;
    m_gridHeight = whole->m_gridHeight;
    m_numBlocks = 0;
    m_blockRow = blockRow;
    m_blockCol = blockCol;
    m_blockWidth = blockWidth;
    m_blockHeight = blockHeight;
    // The queue ends belong to the view, but the links between queued nodes lie in the shared
    // records, so a node must not be queued in two views at once.
    m_activeFirst = m_activeLast = kNoLink;
    m_orphanFirst = m_orphanLast = kNoLink;
    m_ownsArrays = false;
    m_neighbours = whole->m_neighbours;
    m_allocNodes = whole->m_allocNodes;
    m_allocCaps = whole->m_allocCaps;
    initGridTables(m_gridWidth);
    // The stripes start empty, so terminal flow folded in the whole graph is not counted again by
    // the view.
    for (auto& stripe : m_folded) stripe.store(0.0f, std::memory_order_relaxed);
}

ZORVSEGraph::~ZORVSEGraph() {
    if (!m_ownsArrays) return;  // a block view must not clear the whole graph
    // reset still writes to the arrays and so must come before the frees. m_parent and m_tree lie
    // inside the m_nodes block and have no free of their own.
    reset();
    if (m_nodes != nullptr) ZORV_Free_Msg(m_nodes, "~ZORVSEGraph", 128);
    if (m_caps != nullptr) ZORV_Free_Msg(m_caps, "~ZORVSEGraph", 129);
    if (m_neighbours != nullptr) ZORV_Free_Msg(m_neighbours, "~ZORVSEGraph", 130);
    m_neighbours = nullptr;
    m_nodes = m_nodeLast = m_nodeMax = nullptr;
    m_caps = m_capLast = m_capMax = nullptr;
}

// Sets the two pointers into the block behind the records. count must be the number of records
// allocated, not the number in use. The two-byte tags come last, where they cannot misalign
// another array.
void ZORVSEGraph::carveNodeArrays(int32_t count) {
    if (m_nodes == nullptr) {
        m_parent = nullptr;
        m_tree = nullptr;
        return;
    }
    m_parent = reinterpret_cast<treeParent*>(m_nodes + count);
    m_tree = reinterpret_cast<int16_t*>(m_parent + count);
}

void ZORVSEGraph::initGridTables(int width) {
    const int32_t w = width;
    const int32_t headOffset[8] = {-1, -1, 0, -w - 1, 0, -w, 0, -w + 1};
    // Scan order: left, upper-left, up, upper-right (own slots), then right,
    // lower-right, down, lower-left (the reverse values of the neighbours' slots).
    const int32_t scanArc[8] = {0, 2, 4, 6, 8 + 1, 8 * (w + 1) + 3, 8 * w + 5, 8 * (w - 1) + 7};
    // Entry k names the node at the far end of m_scanArc[k], so both tables must keep one order.
    // With w = 10, node 25 and k = 6 (down), the value is 25 * 8 + 85 = 285 = 35 * 8 + 5, the
    // reverse value of node 35's up pair, and the node is 25 + 10 = 35.
    const int32_t scanNode[8] = {-1, -w - 1, -w, -w + 1, 1, w + 1, w, w - 1};
    for (int k = 0; k < 8; ++k) {
        m_headOffset[k] = headOffset[k];
        m_scanArc[k] = scanArc[k];
        m_scanNode[k] = scanNode[k];
    }
}

void ZORVSEGraph::clearRecords(int32_t count) {
    initRecords(0, count);
}

void ZORVSEGraph::initRecords(int32_t first, int32_t count) {
    for (int32_t i = first; i < first + count; ++i) m_nodes[i].trCap = 0.0f;
    clearSearch(first, count);
}

// Drops queue links, parents and tree tags but leaves trCap alone, which is what lets
// prepareResolve keep the terminal capacities.
void ZORVSEGraph::clearSearch(int32_t first, int32_t count) {
    for (int32_t i = first; i < first + count; ++i) {
        m_nodes[i].nextActive = kNoLink;
        m_nodes[i].nextOrphan = kNoLink;
        m_parent[i] = {kNoParent, kNoLink};
        m_tree[i] = kFreeTree;
    }
}

// Ids are handed out from 0 upward, so the stripes in use are the first ones: one more for each
// started run of 2^kFoldStripeShift ids, until the ids wrap round at kFoldStripes. Stripes beyond
// these still hold the constructor's 0.
int ZORVSEGraph::usedFoldStripes() const {
    if (m_nodeCount <= 0) return 1;
    return std::min(kFoldStripes, ((m_nodeCount - 1) >> kFoldStripeShift) + 1);
}

void ZORVSEGraph::clearFolding() {
    for (int s = 0; s < usedFoldStripes(); ++s)
        m_folded[s * kFoldStride].store(0.0f, std::memory_order_relaxed);
}

// Empties the stripes as it sums them, so the caller must keep the result; a second call returns 0
// unless addtWeights has run in between.
float ZORVSEGraph::takeFolding() {
    float sum = 0.0f;
    const int used = usedFoldStripes();
    for (int s = 0; s < used; ++s) {
        // Called between the filling and the solve, on one thread.
        std::atomic<float>& stripe = m_folded[s * kFoldStride];
        sum += stripe.load(std::memory_order_relaxed);
        stripe.store(0.0f, std::memory_order_relaxed);
    }
    return sum;
}

// Includes what still lies in the stripes, so flow folded by addtWeights counts before takeFolding
// has collected it.
float ZORVSEGraph::getFlow() const {
    float sum = m_flow;
    for (int s = 0; s < usedFoldStripes(); ++s)
        sum += m_folded[s * kFoldStride].load(std::memory_order_relaxed);
    return sum;
}

void ZORVSEGraph::addNode(int count) {
    if (count <= 0 || m_nodes == nullptr) return;
    const int32_t room = m_allocNodes - m_nodeCount;
    if (count > room) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR,
                      "ZORVSEGraph::addNode: %d nodes requested, room for %d", count, room);
        count = room;
    }
    // New records are set up here, since the constructors leave all but the sentinel's unset.
    initRecords(m_nodeCount, count);
    m_nodeLast += count;
    m_nodeCount += count;
}

// The end nodes are ignored: position alone decides which arc a pair is. The caller must add four
// pairs per node in id order, absent ones included. The pair with index 13 fills values 26 and 27,
// which is node 3's upper-left pair. Pairs beyond the room are dropped silently.
void ZORVSEGraph::addEdge(int /*i*/, int /*j*/, float cap, float revCap, bool absent) {
    if (m_capLast == m_capMax) return;
    m_capLast[0] = absent ? kAbsentCap : cap;
    m_capLast[1] = absent ? kAbsentCap : revCap;
    m_capLast += 2;
    m_capCount += 2;
}

// For a caller that writes the values straight into the array: marks those of the first count
// nodes as stored, without touching them. Values past this mark are made absent by the sealing.
void ZORVSEGraph::fillArcPairs(int32_t count) {
    if (m_caps == nullptr) return;
    count = std::max(0, std::min(count, m_allocNodes));
    m_capCount = count * kCapsPerNode;
    m_capLast = m_caps + m_capCount;
}

// Raises the capacity from i to j by cap and the opposite one by revCap. Nothing changes when no
// stored pair joins the two nodes.
void ZORVSEGraph::addToEdge(int i, int j, float cap, float revCap) {
    if (i < 0 || i >= m_nodeCount) return;
    if (m_neighbours != nullptr) {
        for (int k = 0; k < 8; ++k) {
            const int32_t other = m_neighbours[8 * static_cast<int64_t>(i) + k];
            if (other != j || other == sentinelNode()) continue;
            // Table entries 0 to 3 use i's own pairs. Entries 4 to 7 use the neighbour's, where
            // the value leaving i is the odd one: k = 4 gives offset 1 and k = 7 gives offset 7.
            const int64_t e = k < 4 ? 8 * static_cast<int64_t>(i) + 2 * k
                                    : 8 * static_cast<int64_t>(other) + 2 * k - 7;
            if (e + 1 >= m_capCount || m_caps[e] == kAbsentCap) continue;
            m_caps[e] += cap;
            m_caps[e ^ 1] += revCap;
            return;
        }
        return;
    }
    const int32_t w = m_gridWidth;
    const int32_t r = i / w;
    const int32_t c = i % w;
    // Id arithmetic alone would wrap at the sides: the node left of column 0 would be the last one
    // of the row above.
    const bool firstCol = c == 0, lastCol = c == w - 1;
    const bool firstRow = r == 0, lastRow = r == m_gridHeight - 1;
    const bool absentAt[8] = {firstCol, firstCol || firstRow, firstRow, firstRow || lastCol,
                              lastCol,  lastCol || lastRow,   lastRow,  firstCol || lastRow};
    for (int k = 0; k < 8; ++k) {
        if (absentAt[k]) continue;
        const int64_t e = static_cast<int64_t>(i) * 8 + m_scanArc[k];
        if (e + 1 >= m_capCount) continue;  // a pair that was never stored
        if (m_caps[e] == kAbsentCap) continue;
        if (arcHead(static_cast<int32_t>(e)) != j) continue;
        m_caps[e] += cap;
        m_caps[e ^ 1] += revCap;
        return;
    }
}

// Keeps only the difference of the two terminal capacities, positive toward the source; the common
// part is flow in any case and goes to a stripe. With trCap 3, adding 2 and 4 gives 5 against 4: 4
// is folded and trCap becomes 1. Stripes may be shared between threads, but trCap is updated
// without protection, so one node must not be set by two threads at once.
void ZORVSEGraph::addtWeights(int i, float capSource, float capSink) {
    if (i < 0 || i >= m_nodeCount) return;
    nodes& n = m_nodes[i];
    const float d = n.trCap;
    if (d > 0)
        capSource += d;
    else
        capSink -= d;
    const float through = std::min(capSource, capSink);
    n.trCap = capSource - capSink;
    if (through != 0.0f) {
        std::atomic<float>& stripe =
            m_folded[((i >> kFoldStripeShift) % kFoldStripes) * kFoldStride];
        float old = stripe.load(std::memory_order_relaxed);
        // A failed exchange reloads old, so the empty body is enough to retry with the current
        // sum.
        while (!stripe.compare_exchange_weak(old, old + through, std::memory_order_relaxed)) {
        }
    }
}

int ZORVSEGraph::getTreeofNode(int i) const {
    if (i < 0 || i >= m_nodeCount) return 0;
    // Free nodes count as the source side, like those of the source tree; so does an id out of
    // range.
    return m_tree[i] == kSinkTree ? 1 : 0;
}

void ZORVSEGraph::reset() {
    // Must run before the counts are zeroed, since they tell it how many records, values and
    // stripes to clear.
    resetNew();
    m_nodeLast = m_nodes;
    m_capLast = m_caps;
    m_nodeCount = 0;
    m_capCount = 0;
}

// Keeps the counts, so the same layout can be refilled in place. Absent marks among the stored
// values are overwritten with 0 as well, so the borders need sealing again.
void ZORVSEGraph::resetNew() {
    if (m_nodes != nullptr) clearRecords(m_nodeCount);
    if (m_caps != nullptr) std::fill(m_caps, m_caps + m_capCount, 0.0f);
    m_flow = 0.0f;
    clearFolding();
    m_activeFirst = m_activeLast = kNoLink;
    m_orphanFirst = m_orphanLast = kNoLink;
}

// Capacities, terminal capacities and flow stay as the last solve left them; only the search state
// goes, so the next solve grows new trees on the residual graph.
void ZORVSEGraph::prepareResolve() {
    if (m_nodes == nullptr) return;
    clearSearch(0, m_nodeCount);
    m_activeFirst = m_activeLast = kNoLink;
    m_orphanFirst = m_orphanLast = kNoLink;
}

void ZORVSEGraph::sealBandSlots() {
    sealBandRange(0, m_nodeCount);
}

// Writes only to values of nodes first to end - 1, so separate ranges do not touch each other's
// values.
void ZORVSEGraph::sealBandRange(int32_t first, int32_t end) {
    if (m_caps == nullptr || m_neighbours == nullptr) return;
    end = std::min(end, m_nodeCount);
    if (first >= end) return;
    const int32_t sentinel = sentinelNode();
    // With m_capCount 80 and the range 8 to 12, values 80 to 95 are filled, those of nodes 10 and
    // 11.
    const int64_t from = std::max<int64_t>(m_capCount, static_cast<int64_t>(first) * kCapsPerNode);
    const int64_t to = static_cast<int64_t>(end) * kCapsPerNode;
    if (from < to) std::fill(m_caps + from, m_caps + to, kAbsentCap);
    // Own slots toward no neighbour; the sentinel's values are absent already.
    for (int32_t i = first; i < end; ++i) {
        const int32_t* table = m_neighbours + 8 * static_cast<int64_t>(i);
        float* caps = m_caps + 8 * static_cast<int64_t>(i);
        for (int k = 0; k < 4; ++k)
            if (table[k] == sentinel) caps[2 * k] = caps[2 * k + 1] = kAbsentCap;
    }
}

void ZORVSEGraph::sealBorders() {
    if (m_caps == nullptr) return;
    if (m_neighbours != nullptr) {
        sealBandSlots();
        return;
    }
    const int32_t w = m_gridWidth;
    const int32_t n = m_nodeCount;
    // Values never filled by addEdge, and the padding read by the forward arcs
    // of the last W+1 nodes.
    const int64_t filled = std::min<int64_t>(m_capCount, static_cast<int64_t>(n) * kCapsPerNode);
    // The farthest read is the lower-right arc of node n - 1, at 8 * (n - 1) + 8 * (w + 1) + 3 = 8
    // * (n + w) + 3, which lies within the last padded node.
    const int64_t padEnd = static_cast<int64_t>(n + w + 1) * kCapsPerNode;
    std::fill(m_caps + filled, m_caps + padEnd, kAbsentCap);
    // Top row: upper-left, up, upper-right.
    for (int32_t i = 0; i < std::min(w, n); ++i) {
        float* caps = m_caps + 8 * static_cast<int64_t>(i);
        caps[2] = caps[3] = caps[4] = caps[5] = caps[6] = caps[7] = kAbsentCap;
    }
    // First column: left, upper-left. Last column: upper-right. These also
    // stand for the right/lower-right arcs of the last column and the
    // lower-left arcs of the first column, which read them from the other end.
    for (int32_t rowStart = 0; rowStart < n; rowStart += w) {
        float* first = m_caps + 8 * static_cast<int64_t>(rowStart);
        first[0] = first[1] = first[2] = first[3] = kAbsentCap;
        const int32_t last = rowStart + w - 1;
        // A last row that is only partly filled has no node in the last column.
        if (last < n) {
            m_caps[8 * static_cast<int64_t>(last) + 6] = kAbsentCap;
            m_caps[8 * static_cast<int64_t>(last) + 7] = kAbsentCap;
        }
    }
}

// The queues work on ids, so n must point into m_nodes.
void ZORVSEGraph::AddToActiveQueue(nodes* n) {
    pushActive(static_cast<int32_t>(n - m_nodes));
}

nodes* ZORVSEGraph::GetTopActiveQueueNode() {
    const int32_t id = popActive();
    return id == kNoLink ? nullptr : m_nodes + id;
}

void ZORVSEGraph::AddToOrphanQueue(nodes* n) {
    pushOrphan(static_cast<int32_t>(n - m_nodes));
}

nodes* ZORVSEGraph::GetTopOrphanQueueNode() {
    const int32_t id = popOrphan();
    return id == kNoLink ? nullptr : m_nodes + id;
}
