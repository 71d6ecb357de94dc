// The s-t flow network of a segmentation cut and its minimum-cut solver.
//
// The network is a fixed 8-connected grid of W columns by H rows: one node per
// pixel, node id = y*W + x, plus the two terminals, which are not stored. The
// source stands for the object, the sink for the background.
//
// Capacities live in one flat float array with eight values per node. Node i
// owns 8i..8i+7, two values for each of its four backward neighbours:
//   slot 0 left (i-1), slot 1 upper-left (i-W-1), slot 2 up (i-W),
//   slot 3 upper-right (i-W+1);
//   value 8i+2k   = residual capacity i -> slot-k neighbour,
//   value 8i+2k+1 = residual capacity slot-k neighbour -> i.
// An arc is named by the index e of its value. Its sister (the reverse arc) is
// e ^ 1; its head is ((e+1) >> 3) + m_headOffset[(e+1) & 7]; its tail is the
// head of e ^ 1. No arc records or adjacency lists exist.
//
// The eight arcs leaving node i are always scanned in this order:
//   left 8i, upper-left 8i+2, up 8i+4, upper-right 8i+6,
//   right 8(i+1)+1, lower-right 8(i+W+1)+3, down 8(i+W)+5, lower-left 8(i+W-1)+7.
// A slot whose neighbour lies outside the grid, or that the builder excludes,
// holds kAbsentCap in both values. Capacities are >= 0 otherwise.
//
// A band graph (made with the NeighbourTable constructor) has the same arc
// layout but numbers its nodes freely, for example only the pixels of a thin
// band inside a large picture, so that its memory grows with the band. Its
// neighbours come from a table of eight node ids per node in scan order
// (neighbourTable): the first four are the node's own slots, the last four
// the nodes whose slots 0..3 point back at it. An absent neighbour is the
// graph's sentinel node (sentinelNode()), whose values are all absent. Then
// the head of arc 8i+2k is table[8i+k], that of 8i+2k+1 is i, and the arc of
// the k-th forward neighbour j (k = 4..7) is 8j+2(k-4)+1. The solver runs the
// same steps in the same order on both kinds, so a band graph numbered in
// the grid's order cuts exactly as the grid graph whose other nodes carry
// nothing.
//
// Building (once per solve, no allocation):
//   reset(); addNode(W*H); addtWeights(i, ...) for every node, in any order
//   and possibly from several threads; four addEdge calls per node in node
//   order (slots 0..3); maxFlow(); getTreeofNode(i) per pixel.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// Residual capacity value of an arc that does not exist. Never a capacity.
constexpr float kAbsentCap = -2.0f;

// Values of a node's parent (nodeParent) other than an arc index.
constexpr int32_t kParentTerminal = -1;  // attached directly to its own terminal
constexpr int32_t kNoParent = -3;        // free node or orphan

// Values of a node's tree tag (nodeTree). While the block-parallel solver
// partitions a graph the tag briefly holds block ids instead.
constexpr int32_t kSourceTree = 0;
constexpr int32_t kSinkTree = 1;
constexpr int32_t kFreeTree = 2;

// Value of a queue link of a node that is in no queue. The last node of a
// queue links to itself.
constexpr int32_t kNoLink = -1;

// Per-node queue and terminal state. The search-tree fields of node i, its
// parent arc and tree tag, are kept in separate dense arrays (nodeParent,
// nodeTree) so that the walks along parent chains touch as few cache lines
// as possible.
//   parent: arc (index into the capacity array) from the node to its parent
//     in its search tree, or kParentTerminal / kNoParent. A source-tree node's
//     parent arc has residual capacity parent -> node (cap[parent ^ 1] > 0), a
//     sink-tree node's node -> parent (cap[parent] > 0).
//   tree: kSourceTree, kSinkTree or kFreeTree (block marks while the
//     block-parallel solver partitions; they must fit in 16 bits).
struct nodes {
    // Net residual terminal capacity: > 0 is source -> node, < 0 has the
    // magnitude of node -> sink, 0 means no terminal arc is left. A node has at
    // most one terminal arc with residual capacity.
    float trCap;
    // Active-queue link (node id): kNoLink when not queued, own id at the tail.
    // A node popped from the queue keeps a non-null link until the solver starts
    // scanning it, and the node being augmented from links to itself, so
    // neither can be queued twice.
    int32_t nextActive;
    // Orphan-queue link (node id), same convention; cleared when popped.
    int32_t nextOrphan;
};

// A node's parent arc and, when that is an arc, the node it leads to (its
// head), side by side: the walks along parent chains then depend on one load
// per step. Set both through ZORVSEGraph::setParent outside the solver.
struct treeParent {
    int32_t arc;
    int32_t node;
};

class ZORVSEGraph {
  public:
    // Room for nodeMax nodes and edgeMax arc pairs; fewer than 16 of either is
    // raised to 16. The arrays are not cleared. numBlocks >= 2 selects the
    // block-parallel solver; the serial solver runs otherwise. A width or height
    // below 1 is logged and taken as 1. On allocation failure the allocator
    // logs and the array pointer is null; such a graph accepts no nodes or arcs.
    ZORVSEGraph(int nodeMax, int edgeMax, int width, int height, int numBlocks);
    // Block view for the block-parallel solver: shares the arrays, counts and
    // grid size of `whole`, has its own flow and queues, and owns nothing.
    // Over a band graph the block is the id range blockCol .. blockCol +
    // blockWidth - 1 (blockRow is the block's index, blockHeight 1).
    ZORVSEGraph(ZORVSEGraph* whole, int blockRow, int blockCol, int blockWidth, int blockHeight);
    // Band graph of up to nodeMax nodes with four arc pairs each; see above.
    // Fill neighbourTable() before the solve. Allocation failures as above
    // (neighbourTable() is then null and the graph accepts nothing).
    // numBlocks as for grids (blocks are ranges of node ids).
    struct NeighbourTable {};
    ZORVSEGraph(int nodeMax, NeighbourTable, int numBlocks = 0);
    ~ZORVSEGraph();
    ZORVSEGraph(const ZORVSEGraph&) = delete;
    ZORVSEGraph& operator=(const ZORVSEGraph&) = delete;

    // Appends count free nodes (ids consecutive from 0 in order of addition).
    // Records beyond the allocation are not added.
    void addNode(int count);
    // Eight neighbour ids per node in scan order (band graphs; null for grids).
    int32_t* neighbourTable() { return m_neighbours; }
    // The id that stands for "no neighbour" in the table.
    int32_t sentinelNode() const { return m_allocNodes; }
    // Capacity values of node i's four arc pairs, for builders that write them
    // directly (from several threads on distinct nodes) instead of addEdge;
    // fillArcPairs(count) then records nodes 0..count-1 as filled.
    float* arcPairs(int32_t i) { return m_caps + 8 * static_cast<int64_t>(i); }
    void fillArcPairs(int32_t count);

    // Appends the next arc pair: (cap, revCap), or kAbsentCap twice when
    // absent. i and j are not read: the call's position in the sequence (four
    // per node, nodes in id order, slots 0..3) decides which pair it fills.
    // cap runs node -> slot neighbour, revCap back. Pairs beyond the allocation
    // are dropped.
    void addEdge(int i, int j, float cap, float revCap, bool absent);
    // Adds cap to the first present arc i -> j in scan order and revCap to its
    // sister; nothing when i and j are not joined by a present arc.
    void addToEdge(int i, int j, float cap, float revCap);
    // Folds terminal capacities into node i: the part that can flow straight
    // source -> i -> sink is added to the flow at once, and trCap keeps the net
    // remainder. Calls on the same node accumulate. Safe from several threads
    // at once on distinct nodes.
    void addtWeights(int i, float capSource, float capSink);
    // 1 when node i is in the sink tree (background side of the cut), else 0.
    int getTreeofNode(int i) const;

    // Clears every added node and stored capacity value, the flow and the
    // queues, and empties the graph for a rebuild from addNode.
    void reset();
    // As reset, but keeps the node and capacity counts (the graph keeps its
    // shape with all capacities 0).
    void resetNew();
    // After a solve: keeps every residual capacity (the flow pushed stays in
    // the network) and clears the search trees and queues. The residual
    // network may then be changed, by raising arc capacities or by moving
    // terminal values (shiftTerminal), and maxFlow run again: it finds the
    // minimum cut of the changed network while pushing only the flow the
    // change calls for. The returned flow values no longer add up to the
    // network's flow.
    void prepareResolve();
    // Adds delta to node i's net terminal value (see nodes::trCap), for a
    // re-solve after prepareResolve. Safe from several threads on distinct nodes.
    void shiftTerminal(int i, float delta) {
        if (i >= 0 && i < m_nodeCount) m_nodes[i].trCap += delta;
    }

    // Solves for the maximum flow and returns its value. With numBlocks >= 2
    // (and a graph large enough for them, see ParallelGC.h) the block-parallel
    // solver runs, otherwise the serial one; both give the same cut. After it
    // getTreeofNode gives the minimum cut whose
    // sink side is exactly the nodes that reach the sink in the residual graph.
    // Stops early, with the flow pushed so far and ZORVSEMarker::m_exitApp set,
    // when that flag is set or the request timer g_cancelTimer passes 10000 ms.
    // The serial solve first pushes along the shortest paths (see
    // pushShortPaths; not when the request is over already), then searches
    // as maxflowInit and maxFlowSerialCall do.
    float maxFlow();
    // Builds the initial trees from the terminal capacities and makes the
    // border slots absent (see sealBorders). Queues every terminal-connected
    // node as active, in id order.
    void maxflowInit();
    // Block views: empties the view's flow and queues, pushes along the
    // shortest paths within the block (pushBlockShortPaths; not when the
    // request is over already) and sets up the trees of the block's nodes
    // from their terminal capacities (queueing the terminal-connected ones
    // as active, in id order).
    void InitBlock();
    // Before a block-parallel solve: takes the folded terminal flow into
    // m_flow and, for a grid, seals the border slots (see sealBorders; a
    // band graph's blocks are sealed with sealBandRange).
    void prepareBlocks();
    // Arc and head offsets of the k-th arc in scan order of a grid node i:
    // arc 8i + scanArc(k), head i + scanNode(k).
    int32_t scanArc(int k) const { return m_scanArc[k]; }
    int32_t scanNode(int k) const { return m_scanNode[k]; }
    // Before the trees are built (after sealBorders): pushes the flow of
    // every path source -> i -> j -> sink, then of the paths source -> i ->
    // m -> j -> sink through the nodes whose terminal value that used up.
    // Lists the nodes in the orphan queue and leaves it empty.
    void pushShortPaths();
    // The same within a block view: the paths from the block's own nodes
    // (the arcs that leave the block are absent while it is solved).
    void pushBlockShortPaths();
    // Between solves of the nodes of the given block views (no orphan left):
    // every tree node's parent becomes its predecessor in a breadth-first
    // search from the roots over residual arcs within its tree, so that
    // every chain to a terminal is as short as the residual network allows.
    // Trees, queues and capacities stay as they are. Returns the tree nodes
    // the search did not reach (left without a parent): none after a solve,
    // whose chains are residual paths to the roots. When there is no memory
    // for the search the trees stay as they were (and 0 is returned).
    int64_t shortenTrees(ZORVSEGraph* const* blocks, int count);
    // Grows, augments and adopts until no active node is left or the request
    // is cancelled or timed out; returns the flow.
    float maxFlowSerialCall();
    // Pushes the bottleneck amount along the source-to-sink path through
    // middleArc (an arc from a source-tree node to a sink-tree node) and queues
    // the nodes whose parent arc or terminal arc saturated as orphans.
    void AugmentPath(int middleArc);
    // Adoption of one orphan of the source tree / of the sink tree: the valid
    // neighbour with the fewest arcs to the terminal becomes its parent
    // (earlier in scan order on a tie); without one the orphan is freed, its
    // children become orphans and neighbours that can reach it become active.
    void ProcessSourceOrphans(nodes* o);
    void ProcessSinkOrphans(nodes* o);

    // Writes kAbsentCap into every slot whose neighbour lies outside the grid
    // and into the slots of nodes that were never filled, so that the solver
    // needs no position tests. Idempotent; maxflowInit calls it.
    void sealBorders();
    // The same for the nodes first..end-1 of a band graph only (nothing for
    // a grid), so that blocks of ids can be sealed on several threads.
    void sealBandRange(int32_t first, int32_t end);

    // Queue operations (FIFO, insertion at the tail only).
    // Appends n unless its nextActive is already set.
    void AddToActiveQueue(nodes* n);
    // Removes and returns the head, or null; the node's link stays set.
    nodes* GetTopActiveQueueNode();
    // Sets n's parent to kNoParent and appends n unless already queued.
    void AddToOrphanQueue(nodes* n);
    // Removes and returns the head, or null, and clears its link.
    nodes* GetTopOrphanQueueNode();

    // Flow so far, including terminal folding not yet taken over by maxflowInit.
    float getFlow() const;
    // Checks the trees and queues: tree tags agree with parents, parent arcs
    // lead to a node of the same tree and are not saturated, roots have
    // terminal capacity, chains end at a terminal, queue links are well formed
    // and match membership. Returns true when all hold; otherwise false with
    // the first violation in *why (when given).
    bool checkInvariants(std::string* why = nullptr) const;

    // Search-tree fields of node i (see nodes).
    int32_t nodeParent(int32_t i) const { return m_parent[i].arc; }
    void setParent(int32_t i, int32_t arc) {
        m_parent[i].arc = arc;
        m_parent[i].node = arc >= 0 ? arcHead(arc) : kNoLink;
    }
    int16_t& nodeTree(int32_t i) { return m_tree[i]; }
    int16_t nodeTree(int32_t i) const { return m_tree[i]; }

    // Head node of arc e.
    int32_t arcHead(int32_t e) const {
        if (m_neighbours != nullptr)
            return (e & 1) ? e >> 3 : m_neighbours[(e >> 3) * 8 + ((e >> 1) & 3)];
        return ((e + 1) >> 3) + m_headOffset[(e + 1) & 7];
    }

    int32_t m_nodeCount;    // nodes added
    int32_t m_capCount;     // capacity values stored (two per addEdge)
    nodes* m_nodes;         // node array (shared by block views)
    treeParent* m_parent;   // parent per node, in the node allocation after the records
    int16_t* m_tree;        // tree tag per node, in the node allocation after the parents
    nodes* m_nodeLast;      // first free record
    nodes* m_nodeMax;       // end of the node allocation
    float* m_caps;          // capacity array (shared by block views)
    float* m_capLast;       // next free value
    float* m_capMax;        // end of the values addEdge may fill
    float m_flow;           // flow pushed by this graph's solver (plus folding taken over)
    int64_t m_pathSteps = 0;  // nodes on the augmenting paths this graph's solver pushed along
    int32_t m_activeFirst;  // active queue ends (node ids), kNoLink when empty
    int32_t m_activeLast;
    int32_t m_orphanFirst;  // orphan queue ends (node ids), kNoLink when empty
    int32_t m_orphanLast;
    int32_t m_headOffset[8];  // { -1, -1, 0, -W-1, 0, -W, 0, -W+1 }
    int32_t m_numBlocks;      // < 2: serial solver
    int32_t m_blockWidth;     // block views only
    int32_t m_blockHeight;
    int32_t m_blockRow;
    int32_t m_blockCol;
    int32_t m_gridWidth;    // W
    int32_t m_gridHeight;   // H
    int32_t* m_neighbours;  // band graphs: eight neighbour ids per node; null for grids

  private:
    // Terminal folding is accumulated in a few atomics on separate cache lines,
    // picked by node id, so that threads filling distinct rows rarely contend.
    // maxflowInit moves the sum into m_flow.
    static constexpr int kFoldStripes = 16;
    static constexpr int kFoldStride = 16;  // floats per cache line
    static constexpr int kFoldStripeShift = 10;

    void initGridTables(int width);
    void carveNodeArrays(int32_t count);
    void clearRecords(int32_t count);
    void initRecords(int32_t first, int32_t count);
    // Queue links, parents and tree tags of nodes first..first+count-1 as a
    // new node's; their terminal values stay.
    void clearSearch(int32_t first, int32_t count);
    // Stripes that nodes 0..m_nodeCount-1 can reach; only these are cleared
    // and summed, so that small graphs touch one cache line.
    int usedFoldStripes() const;
    void clearFolding();
    float takeFolding();

    // Index forms of the queue operations used by the solver.
    void pushActive(int32_t id);
    int32_t popActive();
    void pushOrphan(int32_t id);
    int32_t popOrphan();
    void augment(int32_t middleArc, int32_t sourceEnd, int32_t sinkEnd);
    // The solver's steps for either way of finding neighbours.
    struct GridTopology;
    struct TableTopology;
    template <class Topology>
    float solve(const Topology& topology);
    // eachNode(visit) calls visit(i) for the nodes whose source paths step 1
    // follows, in id order.
    template <class Topology, class Nodes>
    void pushShortPaths(const Topology& topology, const Nodes& eachNode);
    // visit(i) for every node of a block view, in id order.
    template <class Visit>
    void forEachBlockNode(Visit&& visit);
    template <class Topology>
    int64_t shortenTrees(const Topology& topology, ZORVSEGraph* const* blocks, int count);
    // maxflowInit, with the short paths pushed first when asked (the
    // serial solve).
    void startSearch(bool shortPathsFirst);
    // Roots and free nodes from the terminal values; queues the roots.
    void initTrees();
    template <class Topology>
    void adoptSourceOrphan(const Topology& topology, int32_t o);
    template <class Topology>
    void adoptSinkOrphan(const Topology& topology, int32_t o);
    template <class Topology>
    void drainOrphans(const Topology& topology);
    void adoptSourceOrphan(int32_t o);
    void adoptSinkOrphan(int32_t o);
    void sealBandSlots();

    bool m_ownsArrays;
    int32_t m_allocNodes;  // node records allocated
    int32_t m_allocCaps;   // capacity values allocated, including the padding
    // Scan-order tables of a grid: arc index of the k-th arc leaving node i
    // is 8i + m_scanArc[k]; its head is i + m_scanNode[k].
    int32_t m_scanArc[8];
    int32_t m_scanNode[8];
    std::atomic<float> m_folded[kFoldStripes * kFoldStride];
};

template <class Visit>
void ZORVSEGraph::forEachBlockNode(Visit&& visit) {
    if (m_neighbours != nullptr) {
        const int32_t end = m_blockCol + m_blockWidth < m_nodeCount ? m_blockCol + m_blockWidth
                                                                    : m_nodeCount;
        for (int32_t i = m_blockCol > 0 ? m_blockCol : 0; i < end; ++i) visit(i);
        return;
    }
    const int32_t x0 = m_blockCol * m_blockWidth, y0 = m_blockRow * m_blockHeight;
    const int32_t x1 = x0 + m_blockWidth < m_gridWidth ? x0 + m_blockWidth : m_gridWidth;
    const int32_t y1 = y0 + m_blockHeight < m_gridHeight ? y0 + m_blockHeight : m_gridHeight;
    for (int32_t y = y0; y < y1; ++y) {
        const int64_t row = static_cast<int64_t>(y) * m_gridWidth;
        for (int32_t x = x0; x < x1; ++x) {
            if (row + x >= m_nodeCount) return;
            visit(static_cast<int32_t>(row + x));
        }
    }
}

// Queue operations on node ids; inline for the solver's inner loops.
inline void ZORVSEGraph::pushActive(int32_t id) {
    nodes& n = m_nodes[id];
    if (n.nextActive != kNoLink) return;
    n.nextActive = id;
    if (m_activeLast == kNoLink)
        m_activeFirst = id;
    else
        m_nodes[m_activeLast].nextActive = id;
    m_activeLast = id;
}

inline int32_t ZORVSEGraph::popActive() {
    const int32_t id = m_activeFirst;
    if (id == kNoLink) return kNoLink;
    if (id == m_activeLast)
        m_activeFirst = m_activeLast = kNoLink;
    else
        m_activeFirst = m_nodes[id].nextActive;
    return id;
}

inline void ZORVSEGraph::pushOrphan(int32_t id) {
    nodes& n = m_nodes[id];
    m_parent[id].arc = kNoParent;
    if (n.nextOrphan != kNoLink) return;
    n.nextOrphan = id;
    if (m_orphanLast == kNoLink)
        m_orphanFirst = id;
    else
        m_nodes[m_orphanLast].nextOrphan = id;
    m_orphanLast = id;
}

inline int32_t ZORVSEGraph::popOrphan() {
    const int32_t id = m_orphanFirst;
    if (id == kNoLink) return kNoLink;
    if (id == m_orphanLast)
        m_orphanFirst = m_orphanLast = kNoLink;
    else
        m_orphanFirst = m_nodes[id].nextOrphan;
    m_nodes[id].nextOrphan = kNoLink;
    return id;
}
