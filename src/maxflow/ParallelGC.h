// Block-parallel max-flow: the same minimum cut as the serial solver, found by
// solving blocks of the graph on their own threads and merging neighbouring
// regions pairwise until one is left.
//
//   1. Marking: every block writes a mark of its id into the tree tag of its
//      border nodes (grid graphs; see kFirstBlockMark).
//   2. Partitioning: every arc pair that joins two blocks is taken out of the
//      capacity array (both values become kAbsentCap) and stored in the
//      record of that pair of blocks. Each pair is removed exactly once, by
//      the block to its left or above (grid) or by the later block (band).
//      The records are then put in order of their pair of blocks, so that
//      the merges, and the result, do not depend on thread timing.
//   3. Block solves: each block's shortest paths are pushed and its trees
//      initialised from the terminal capacities left (InitBlock), and it is
//      solved by the serial solver on a block view, all on the block's own
//      thread.
//      The removed arcs are walls, so no search leaves its block.
//   4. Merging, in passes: every stored record whose two regions are both
//      free this pass is merged on its own thread (MergeBlocks: its arcs are
//      restored, their end nodes activated, and the serial solver continues
//      from the trees already there). After the pass the records of the
//      vanished region are renamed or joined (MakeNeighbourChanges). A region
//      is named by its smallest block id. The phase ends when no record is
//      left: regions with no arc between them keep their own solutions.
//      A grid region whose merge pushed along long paths (more than
//      kShortenSteps path nodes per region node) and that merges again has
//      its trees rebuilt breadth first on the same thread
//      (ZORVSEGraph::shortenTrees): the next merge's paths then start from
//      the shortest chains instead of winding ones. Band regions keep their
//      trees (their paths are short; the search did not pay there).
//
// Block layout of a grid graph for N blocks: c columns of blocks by r rows,
// from the first accepted c = (int)(ceilf(sqrtf(N)) + k), k = 1, 2, ...:
// when N mod c = 0 it is accepted only as c = N (one row); otherwise c steps
// down to a divisor of N and r = ceil(N / c). N = 2..16 give 2x1, 3x1, 2x2,
// 1x5, 3x2, 1x7, 4x2, 3x3, 5x2, 1x11, 4x3, 1x13, 2x7, 5x3, 4x4 (columns x
// rows). Blocks are ceilf(W / c) wide and ceilf(H / r) high, clipped to the
// grid. When the last block column or row would start outside the grid (a
// small grid), N is reduced until every block starts inside it; below two
// blocks the serial solver runs. N is also capped at kMaxBlocks.
//
// Band graphs (ZORVSEGraph's NeighbourTable kind) are cut into N ranges of
// consecutive node ids of equal estimated work (ZORVSEBandSplit.cpp: the
// undecided nodes weigh more), each of at least kMinBandBlockNodes ids. As
// the band is numbered row by row of its bounding box, a range is a strip of
// box rows. Bands shorter than N * kMinBandBlockNodes reduce N.
//
// The result: the labelling (getTreeofNode) is the serial solver's: the sink
// side is exactly the nodes that reach the sink in the residual graph. The
// returned flow is the folded terminal flow plus everything the block and
// merge solves pushed, summed in double: the value of the final flow, which
// is the cut's. The serial solver sums in float and can differ from it by
// about 1e-5 relative on photo graphs.
//
// Threads: every phase that has real work (the block solves, each merge pass
// and a band graph's partitioning, a scan of its ids) runs one entry per
// thread on a team of the library's pool: the engine's own loops just
// before a solve leave the pool's workers waiting, and the solve takes them
// instead of starting threads of its own beside them. Each block's thread sets up its
// block's trees (InitBlock) before solving it. A grid's marking and
// partitioning touch only the blocks' borders, less work than a team costs,
// and run on the calling thread. m_lock (a POSIX semaphore) guards
// m_pending. Once the cancel flag is set every later solve returns at once
// and the phases still run to their end, restoring every stored arc. Storage
// is allocated on the calling thread or with nothrow allocation; when it runs
// out, every stored arc is put back and the serial solver solves the whole
// graph.
#pragma once

#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "ZORVSEGraph.h"

// One removed arc pair: arc and its sister (arc ^ 1) with their capacities.
struct removedArc {
    int32_t arc;
    int32_t sister;
    float cap;
    float sisterCap;
    removedArc* next;
};

// The stored arcs between two regions (blockA < blockB once named).
struct blockEdges {
    int32_t blockA;
    int32_t blockB;
    removedArc* head;  // singly linked, newest first
    removedArc* tail;  // last of the list, for appending another record's list
};

class ParallelGC;

// Argument of one thread: (block row, block column) while marking and
// partitioning, the two region ids of a merge.
struct threadArg {
    ParallelGC* gc;
    int index;
    int first;
    int second;
    bool mergesAgain;  // a merge: other regions are left after this pass
};

void* ThreadAssignBlockIDs(void* arg);
void* ThreadPartition(void* arg);
void* ThreadMaxFlow(void* arg);
void* ThreadMerge(void* arg);

class ParallelGC {
  public:
    // Tree-tag marks of block ids are offset past the tree values, so that an
    // unmarked node (free, or of a tree) is never taken for a block's node.
    static constexpr int32_t kFirstBlockMark = 3;
    static constexpr int kMaxBlocks = 256;
    static constexpr int32_t kMinBandBlockNodes = 64;
    // Path nodes per region node above which a merged grid region's trees
    // are rebuilt before its next merge (see above).
    static constexpr int64_t kShortenSteps = 16;

    // Block count the graph can take: blockCount reduced until every block
    // starts inside the graph (and capped at kMaxBlocks); < 2 means serial.
    static int usableBlocks(const ZORVSEGraph& graph, int blockCount);
    // Columns and rows of blocks for blockCount blocks (layout above).
    static void blockGrid(int blockCount, int* perRow, int* perCol);

    // blockCount as usableBlocks gives it (>= 2).
    ParallelGC(ZORVSEGraph* graph, int blockCount);
    ~ParallelGC();
    ParallelGC(const ParallelGC&) = delete;
    ParallelGC& operator=(const ParallelGC&) = delete;

    // Runs the four phases; returns the value of the final flow.
    float maxFlow();

    // Phase steps (see above). RemoveAndStoreEdges returns the pairs removed;
    // MergeBlocks the region the merged pair becomes.
    void AssignIDs(int blockRow, int blockCol);
    void PartitionGraph(int blockRow, int blockCol);
    int RemoveAndStoreEdges(nodes* n, blockEdges* record);
    int MergeBlocks(int a, int b);
    void MakeNeighbourChanges(int a, int b);

    ZORVSEGraph* view(int id) { return m_blocks[id].get(); }
    // After a merge's solve: rebuilds the region's trees when its paths
    // were long (see above).
    void shortenAfterMerge(int region);

  private:
    friend void* ThreadPartition(void* arg);
    bool isBand() const { return m_whole->m_neighbours != nullptr; }
    int blockOfNode(int32_t id) const;
    void partitionBand(int block);
    // Band: fills m_bandStart with the blocks' first ids (ZORVSEBandSplit.cpp).
    void splitBandByWork();
    int64_t bandUnits(int32_t id) const;  // estimated work of band node id
    // New record {a, b} entered into m_boundary and m_pending (under m_lock)
    // once it holds arcs; null when storage ran out (m_failed is then set).
    blockEdges* newRecord(int a, int b);
    void enterRecord(blockEdges* record);
    void storePair(blockEdges* record, int32_t arc);
    void releaseRecord(blockEdges* record);
    blockEdges*& boundary(int a, int b) { return m_boundary[a * m_blockCount + b]; }
    void restoreRecord(blockEdges* record);
    void removePending(blockEdges* record);
    // Runs every entry, one per thread of a team (or of POSIX threads, see
    // above) and returns when all are done. A smaller team (a nested call, a
    // thread limit) takes the entries in turn; a POSIX thread that cannot
    // start has its entry run on the calling thread.
    void runThreads(void* (*entry)(void*), std::vector<threadArg>& args);
    void solveSerially();

    ZORVSEGraph* m_whole;
    int32_t m_blockCount;
    std::vector<std::unique_ptr<ZORVSEGraph>> m_blocks;  // block views, index = block id
    std::vector<blockEdges*>
        m_boundary;  // [a * N + b] = [b * N + a]: record of regions a, b, or null
    std::vector<unsigned char> m_busy;  // 1 = the region merges in the current pass
    // Block views and node count of each region (index = region id; empty
    // once merged into another). Each list has room for every block, so that
    // the merges' threads never allocate.
    std::vector<std::vector<ZORVSEGraph*>> m_regionBlocks;
    std::vector<int64_t> m_regionNodes;
    std::atomic<bool> m_treesBroken{false};  // a rebuild missed a tree node (see maxFlow)
    nodes* m_nodes;
    float* m_caps;
    int32_t m_nodeCount;
    int32_t m_capCount;
    int32_t m_gridWidth;
    int32_t m_gridHeight;
    int32_t m_blocksPerRow;
    int32_t m_blocksPerCol;
    int32_t m_blockWidth;   // grid: columns per block; band: ids per equal block
    int32_t m_blockHeight;  // grid: rows per block
    sem_t m_lock;
    std::vector<blockEdges*> m_pending;  // stored records not yet merged, in order of entry
    std::vector<threadArg> m_args;
    std::vector<int32_t> m_bandStart;  // band: first id of each block, then m_nodeCount
    std::vector<std::vector<blockEdges*>> m_toward;  // band: per block, records toward earlier ones
    std::atomic<bool> m_failed;                      // storage ran out while partitioning
    double m_flowSum;                                // flow pushed by the finished solves
};
