/*
 * Computes a maximum flow by cutting the graph into blocks, solving the blocks on several threads,
 * then joining them pairwise until no stored border arcs are left. Cutting moves each arc pair
 * that crosses a border out of the shared capacity array into a record for its two blocks, so that
 * a block's solve stays within its own nodes. A merge puts one record's capacities back and goes
 * on solving from the trees both sides already have. Threads work on disjoint regions; the
 * bookkeeping that spans regions is done between passes on the calling thread. If memory runs out
 * while cutting, all capacities are put back and the whole graph is solved serially.
 */
#include "ParallelGC.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "ZORVSELog.h"
#include "ZORVSEMarker.h"
#include "ZORVSEPool.h"

namespace {

// Every block of a layout must start inside the grid.
bool blocksStartInside(int width, int height, int blockCount) {
    int perRow = 0, perCol = 0;
    ParallelGC::blockGrid(blockCount, &perRow, &perCol);
    const int blockWidth =
        static_cast<int>(ceilf(static_cast<float>(width) / static_cast<float>(perRow)));
    const int blockHeight =
        static_cast<int>(ceilf(static_cast<float>(height) / static_cast<float>(perCol)));
    // The widths are rounded up, so the last column can fall outside a narrow grid: eight blocks
    // lie four across, and a width of 5 gives blocks 2 wide, the last starting at 6. A width of 7
    // still works, as 6 < 7.
    return static_cast<int64_t>(perRow - 1) * blockWidth < width &&
           static_cast<int64_t>(perCol - 1) * blockHeight < height;
}

}  // namespace

// Chooses a near-square layout whose two sides multiply to exactly blockCount, with at least as
// many blocks across as down when a divisor near the root exists. The search starts just above the
// rounded-up square root and walks down to a divisor: 6 starts at 4 and gives 3 by 2. A start that
// itself divides the count is passed over: 8 skips 4, starts again at 5 and still ends at 4 by 2.
// A prime such as 5 walks down to 1, giving one column of five blocks.
void ParallelGC::blockGrid(int blockCount, int* perRow, int* perCol) {
    const int n = blockCount;
    const float s = ceilf(sqrtf(static_cast<float>(n)));
    for (int k = 1;; ++k) {
        int c = static_cast<int>(s + static_cast<float>(k));
        if (n % c == 0) {
            if (c != n) continue;
            *perRow = c;
            *perCol = 1;
            return;
        }
        while (n % c != 0) --c;
        *perRow = c;
        *perCol = (n + c - 1) / c;
        return;
    }
}

// Returns how many blocks the graph can really be cut into, at most blockCount and at least 1,
// where 1 means that there is nothing to split. For a grid the count drops one at a time until the
// layout fits, so the result may have quite another shape than the one asked for.
int ParallelGC::usableBlocks(const ZORVSEGraph& graph, int blockCount) {
    int n = std::min(blockCount, kMaxBlocks);
    if (n < 2 || graph.m_nodes == nullptr || graph.m_caps == nullptr) return 1;
    if (graph.m_neighbours != nullptr) {
        // Id ranges of at least kMinBandBlockNodes ids.
        return std::max(1, std::min(n, graph.m_nodeCount / kMinBandBlockNodes));
    }
    while (n >= 2 && !blocksStartInside(graph.m_gridWidth, graph.m_gridHeight, n)) --n;
    return std::max(n, 1);
}

// Keeps a pointer to the graph and to its node and capacity arrays, so the graph must outlive this
// object and its arrays must stay where they are. A grid's blockCount has to pass the check in
// usableBlocks, or a block beyond the edge would get a negative node count below.
ParallelGC::ParallelGC(ZORVSEGraph* graph, int blockCount)
    : m_whole(graph),
      m_blockCount(blockCount),
      m_nodes(graph->m_nodes),
      m_caps(graph->m_caps),
      m_nodeCount(graph->m_nodeCount),
      m_capCount(graph->m_capCount),
      m_gridWidth(graph->m_gridWidth),
      m_gridHeight(graph->m_gridHeight),
      m_failed(false),
      m_flowSum(0.0) {
    if (isBand()) {
        m_blocksPerRow = 1;
        m_blocksPerCol = blockCount;
        m_blockWidth = m_nodeCount / blockCount;
        m_blockHeight = 1;
        splitBandByWork();
    } else {
        blockGrid(blockCount, &m_blocksPerRow, &m_blocksPerCol);
        m_blockWidth = static_cast<int32_t>(
            ceilf(static_cast<float>(m_gridWidth) / static_cast<float>(m_blocksPerRow)));
        m_blockHeight = static_cast<int32_t>(
            ceilf(static_cast<float>(m_gridHeight) / static_cast<float>(m_blocksPerCol)));
    }
    // Everything the phases need is allocated here, so that they allocate
    // nothing but the stored arcs.
    const size_t n = static_cast<size_t>(m_blockCount);
    m_busy.assign(n, 0);
    m_boundary.assign(n * n, nullptr);
    // A grid block enters at most four records, a band block one per earlier block.
    m_pending.reserve(isBand() ? n * (n - 1) / 2 : 4 * n);
    m_args.reserve(n);
    if (isBand()) {
        m_toward.resize(n);
        // Block b only stores arcs toward blocks 0..b-1, so its list has b places and block 0 has
        // none.
        for (size_t b = 0; b < n; ++b) m_toward[b].assign(b, nullptr);
    }
    m_blocks.reserve(m_blockCount);
    for (int id = 0; id < m_blockCount; ++id) {
        if (isBand()) {
            // A band block is the id range [blockCol, blockCol + blockWidth).
            const int32_t first = m_bandStart[id];
            const int32_t count = m_bandStart[id + 1] - first;
            m_blocks.emplace_back(new ZORVSEGraph(graph, id, first, count, 1));
        } else {
            m_blocks.emplace_back(new ZORVSEGraph(graph, id / m_blocksPerRow, id % m_blocksPerRow,
                                                  m_blockWidth, m_blockHeight));
        }
    }
    m_regionBlocks.resize(n);
    m_regionNodes.assign(n, 0);
    for (int id = 0; id < m_blockCount; ++id) {
        m_regionBlocks[id].reserve(n);
        m_regionBlocks[id].push_back(m_blocks[id].get());
        const ZORVSEGraph& v = *m_blocks[id];
        int64_t count = 0;
        if (isBand()) {
            count = v.m_blockWidth;
        } else {
            // Blocks at the right and bottom edges are clipped: with 10 columns and four blocks
            // across, blocks are 3 wide and the last one, starting at 9, counts a single column.
            const int64_t x0 = int64_t{v.m_blockCol} * m_blockWidth;
            const int64_t y0 = int64_t{v.m_blockRow} * m_blockHeight;
            count = (std::min<int64_t>(x0 + m_blockWidth, m_gridWidth) - x0) *
                    (std::min<int64_t>(y0 + m_blockHeight, m_gridHeight) - y0);
        }
        m_regionNodes[id] = count;
    }
    // Starts at 1, so it serves as a mutex; enterRecord takes it around m_pending.
    sem_init(&m_lock, 0, 1);
}

ParallelGC::~ParallelGC() {
    sem_destroy(&m_lock);
    // Records still held (a failed partition, or regions never merged because
    // nothing joins them) are released here; the views own no arrays.
    std::vector<blockEdges*> held;
    // A record normally stands in two mirrored cells and in m_pending as well, so distinct
    // pointers are gathered first and each is deleted once.
    for (blockEdges* record : m_boundary)
        if (record != nullptr && std::find(held.begin(), held.end(), record) == held.end())
            held.push_back(record);
    for (blockEdges* record : m_pending)
        if (std::find(held.begin(), held.end(), record) == held.end()) held.push_back(record);
    for (blockEdges* record : held) releaseRecord(record);
}

// For a band, counts the inner block starts that are not above id. With starts 0, 100, 250 and end
// 400, only 100 and 250 are searched: id 99 gives block 0, id 100 gives 1 and id 399 gives 2.
int ParallelGC::blockOfNode(int32_t id) const {
    if (isBand())
        return static_cast<int>(
            std::upper_bound(m_bandStart.begin() + 1, m_bandStart.end() - 1, id) -
            (m_bandStart.begin() + 1));
    return std::min(id / m_blockWidth, m_blockCount - 1);
}

// ---- threads ----------------------------------------------------------------

void* ThreadAssignBlockIDs(void* arg) {
    // In the marking and partitioning phases, first and second hold the block's row and column.
    auto* a = static_cast<threadArg*>(arg);
    a->gc->AssignIDs(a->first, a->second);
    return nullptr;
}

void* ThreadPartition(void* arg) {
    auto* a = static_cast<threadArg*>(arg);
    if (a->gc->isBand())
        a->gc->partitionBand(a->index);
    else
        a->gc->PartitionGraph(a->first, a->second);
    return nullptr;
}

void* ThreadMaxFlow(void* arg) {
    auto* a = static_cast<threadArg*>(arg);
    ZORVSEGraph* block = a->gc->view(a->index);
    block->InitBlock();
    block->maxFlowSerialCall();
    return nullptr;
}

// Here first and second are the ids of the two regions to join, not a row and column. The trees
// are not set up again: the solve resumes from the nodes that MergeBlocks queued.
void* ThreadMerge(void* arg) {
    auto* a = static_cast<threadArg*>(arg);
    const int region = a->gc->MergeBlocks(a->first, a->second);
    a->gc->view(region)->maxFlowSerialCall();
    if (a->mergesAgain) a->gc->shortenAfterMerge(region);
    return nullptr;
}

// Runs entry once on each argument. The callers read the results straight afterwards, so all
// entries must have finished on return.
void ParallelGC::runThreads(void* (*entry)(void*), std::vector<threadArg>& args) {
    const int count = static_cast<int>(args.size());
    // A smaller team (a nested call, a thread limit) takes the entries in turn.
    parallelRegion(count, [&](int first, int team) {
        // With five entries and a team of two, the member starting at 0 takes 0, 2 and 4, and the
        // one starting at 1 takes 1 and 3.
        for (int t = first; t < count; t += team) entry(&args[t]);
    });
}

// ---- the four phases ----------------------------------------------------------

float ParallelGC::maxFlow() {
    ZORVSEGraph& whole = *m_whole;
    whole.prepareBlocks();
    // Flow already counted on the whole graph before the split; the blocks count theirs
    // separately, so it is added back at the end.
    const double folded = whole.m_flow;
    std::vector<threadArg>& args = m_args;
    auto blockArgs = [&]() {
        args.clear();
        for (int id = 0; id < m_blockCount; ++id)
            args.push_back({this, id, id / m_blocksPerRow, id % m_blocksPerRow, false});
    };

    // 1. Marking (grids only: a band node's block follows from its id). A
    //    grid's marking and partitioning touch only the blocks' borders, less
    //    work than starting a thread costs, so they run on this thread.
    if (!isBand()) {
        blockArgs();
        // Every block must be marked before the first one is partitioned, since partitioning
        // recognises a neighbour's nodes by their marks.
        for (threadArg& a : args) ThreadAssignBlockIDs(&a);
    }

    // 2. Partitioning. The merge order is made independent of which thread
    //    entered its records first.
    blockArgs();
    if (isBand())
        runThreads(ThreadPartition, args);
    else
        for (threadArg& a : args) ThreadPartition(&a);
    if (m_failed.load()) {
        // The serial solver needs the full graph, so the arcs taken out so far go back first. The
        // records stay in m_pending for the destructor to free.
        for (blockEdges* record : m_pending) restoreRecord(record);
        solveSerially();
        return whole.m_flow;
    }
    // The passes below take records greedily in this order. In a fully joined 2 by 2 grid the
    // first pass takes 0-1, skips all records touching either, then takes 2-3; the second pass
    // joins 0 and 2.
    std::sort(m_pending.begin(), m_pending.end(), [](const blockEdges* x, const blockEdges* y) {
        const int xa = std::min(x->blockA, x->blockB), ya = std::min(y->blockA, y->blockB);
        if (xa != ya) return xa < ya;
        return std::max(x->blockA, x->blockB) < std::max(y->blockA, y->blockB);
    });

    // 3. Block solves: each thread sets up its block's trees and solves it.
    blockArgs();
    runThreads(ThreadMaxFlow, args);
    for (int id = 0; id < m_blockCount; ++id) m_flowSum += m_blocks[id]->m_flow;

    // 4. Merging, pass by pass, until no stored record is left.
    int regions = m_blockCount;
    while (regions > 1) {
        args.clear();
        for (blockEdges* record : m_pending) {
            const int a = record->blockA, b = record->blockB;
            // A region takes part in at most one merge per pass, because two threads solving in it
            // would change the same nodes and queues.
            if (m_busy[a] || m_busy[b]) continue;
            m_busy[a] = m_busy[b] = 1;
            args.push_back({this, static_cast<int>(args.size()), a, b, false});
        }
        // With no record left, the remaining regions share no arcs; their flows are already in the
        // sum and nothing more can pass between them.
        if (args.empty()) break;
        const bool more = regions - static_cast<int>(args.size()) > 1;
        for (threadArg& merge : args) merge.mergesAgain = more;
        runThreads(ThreadMerge, args);
        for (const threadArg& merged : args) {
            // MergeBlocks zeroed this view's flow before the solve, so only what the merge added
            // is summed.
            m_flowSum += m_blocks[std::min(merged.first, merged.second)]->m_flow;
            // Must wait until the pass's threads are done: it edits m_pending and the cells of
            // regions that other merges of the same pass use.
            MakeNeighbourChanges(merged.first, merged.second);
        }
        std::fill(m_busy.begin(), m_busy.end(), 0);
        regions -= static_cast<int>(args.size());
    }

    whole.m_flow = static_cast<float>(folded + m_flowSum);
    if (m_treesBroken.load()) {
        // Never after a finished solve; should a rebuild have missed a tree
        // node, the serial solver finishes from fresh trees on the flow
        // pushed so far.
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR,
                      "maxFlow: a tree rebuild missed a node, finishing serially");
        solveSerially();
    }
    return whole.m_flow;
}

void ParallelGC::shortenAfterMerge(int region) {
    if (isBand() || ZORVSEMarker::m_exitApp.load(std::memory_order_relaxed)) return;
    ZORVSEGraph& v = *m_blocks[region];
    // The step count restarts at each merge, so it is this merge's search effort that is weighed
    // against the size of the joined region; cheap merges leave the trees as they are.
    if (v.m_pathSteps <= kShortenSteps * m_regionNodes[region]) return;
    const std::vector<ZORVSEGraph*>& blocks = m_regionBlocks[region];
    // A node the search missed (never after a solve) is put right at the end.
    if (v.shortenTrees(blocks.data(), static_cast<int>(blocks.size())) != 0)
        m_treesBroken.store(true);
}

// Solves the whole graph on this thread. No arc may still be held in a record: maxFlow either
// restores them first or gets here after the last merge has put them back.
void ParallelGC::solveSerially() {
    // maxflowInit re-initialises every tree tag, marks included.
    m_whole->maxflowInit();
    m_whole->maxFlowSerialCall();
}

void ParallelGC::AssignIDs(int blockRow, int blockCol) {
    // The mark encodes the block id, so row 1, column 2 with three blocks across gives
    // kFirstBlockMark + 5. Only the block's outline is marked, as arcs reach no further than the
    // adjoining nodes.
    const int32_t mark = kFirstBlockMark + blockRow * m_blocksPerRow + blockCol;
    const int32_t x0 = blockCol * m_blockWidth, y0 = blockRow * m_blockHeight;
    const int32_t x1 = std::min(x0 + m_blockWidth, m_gridWidth) - 1;
    const int32_t y1 = std::min(y0 + m_blockHeight, m_gridHeight) - 1;
    int16_t* const T = m_whole->m_tree;
    auto markNode = [&](int32_t x, int32_t y) {
        const int64_t id = static_cast<int64_t>(y) * m_gridWidth + x;
        if (id < m_nodeCount) T[id] = static_cast<int16_t>(mark);
    };
    for (int32_t x = x0; x <= x1; ++x) {
        markNode(x, y0);
        markNode(x, y1);
    }
    for (int32_t y = y0; y <= y1; ++y) {
        markNode(x0, y);
        markNode(x1, y);
    }
}

void ParallelGC::PartitionGraph(int blockRow, int blockCol) {
    // Each pair of touching blocks is handled from one side only: a block looks right, diagonally
    // right and straight down, and leaves the rest to its neighbours. The neighbour up and to the
    // right has a smaller id, so blockA may exceed blockB; in a 2 by 2 grid, block 2 makes the
    // record toward block 1.
    const int f = blockRow * m_blocksPerRow + blockCol;
    const int32_t x0 = blockCol * m_blockWidth, y0 = blockRow * m_blockHeight;
    const int32_t x1 = std::min(x0 + m_blockWidth, m_gridWidth) - 1;
    const int32_t y1 = std::min(y0 + m_blockHeight, m_gridHeight) - 1;
    const bool lastCol = blockCol == m_blocksPerRow - 1;
    const bool lastRow = blockRow == m_blocksPerCol - 1;

    // Removes the pairs from the nodes (x, y) for y in ya..yb and x in xa..xb
    // toward region `other`.
    auto side = [&](int other, int32_t xa, int32_t xb, int32_t ya, int32_t yb) {
        blockEdges* record = newRecord(f, other);
        if (record == nullptr) return;
        for (int32_t y = ya; y <= yb; ++y)
            for (int32_t x = xa; x <= xb; ++x) {
                const int64_t id = static_cast<int64_t>(y) * m_gridWidth + x;
                if (id >= m_nodeCount) continue;
                RemoveAndStoreEdges(m_nodes + id, record);
            }
        enterRecord(record);
    };
    if (!lastCol) {
        // Diagonal blocks touch at a single corner node, so the range is just that node.
        if (blockRow > 0) side(f - m_blocksPerRow + 1, x1, x1, y0, y0);
        side(f + 1, x1, x1, y0, y1);
        if (!lastRow) side(f + m_blocksPerRow + 1, x1, x1, y1, y1);
    }
    if (!lastRow) side(f + m_blocksPerRow, x0, x1, y1, y1);
}

int ParallelGC::RemoveAndStoreEdges(nodes* n, blockEdges* record) {
    const ZORVSEGraph& whole = *m_whole;
    const int32_t i = static_cast<int32_t>(n - m_nodes);
    const int16_t mark = static_cast<int16_t>(kFirstBlockMark + record->blockB);
    const int16_t* const T = whole.m_tree;
    int removed = 0;
    for (int k = 0; k < 8; ++k) {
        // The head's mark first: only the arcs this block removes are then read.
        const int64_t j = static_cast<int64_t>(i) + whole.scanNode(k);
        if (j < 0 || j >= m_nodeCount || T[j] != mark) continue;
        const int32_t e = 8 * i + whole.scanArc(k);
        if (m_caps[e] == kAbsentCap) continue;
        // Once stored, the pair reads as absent, so a second visit from either end would skip it.
        storePair(record, e);
        if (m_failed.load(std::memory_order_relaxed)) return removed;
        ++removed;
    }
    return removed;
}

// Takes out the arcs from this block's nodes to earlier blocks, one record per earlier block
// reached. Several blocks run this at once, each writing only its own row of m_toward and its own
// nodes' arc slots.
void ParallelGC::partitionBand(int block) {
    const int32_t* const table = m_whole->m_neighbours;
    const int32_t none = m_whole->sentinelNode();
    const ZORVSEGraph& v = *m_blocks[block];
    const int32_t first = v.m_blockCol, end = first + v.m_blockWidth;
    m_whole->sealBandRange(first, end);
    // Records toward the earlier blocks, made as they are first needed.
    std::vector<blockEdges*>& toward = m_toward[block];
    for (int32_t i = first; i < end && !m_failed.load(std::memory_order_relaxed); ++i) {
        const int32_t* slots = table + 8 * static_cast<int64_t>(i);
        for (int k = 0; k < 4; ++k) {
            const int32_t j = slots[k];
            if (j == none || j >= first) continue;
            // The arc index is even, so the sister that storePair finds with arc ^ 1 is the next
            // slot of the same node: node 10 with k = 3 gives 86 and 87.
            const int32_t e = 8 * i + 2 * k;
            if (m_caps[e] == kAbsentCap) continue;
            // As j lies before this block's first id, a is below block and the index into toward
            // is in range.
            const int a = blockOfNode(j);
            if (toward[a] == nullptr && (toward[a] = newRecord(a, block)) == nullptr) break;
            storePair(toward[a], e);
        }
    }
    // Done after a failure too, so that maxFlow finds every pair already taken out and can restore
    // it.
    for (blockEdges* record : toward)
        if (record != nullptr) enterRecord(record);
}

// ---- records ------------------------------------------------------------------

blockEdges* ParallelGC::newRecord(int a, int b) {
    blockEdges* record = new (std::nothrow) blockEdges{a, b, nullptr, nullptr};
    if (record == nullptr) m_failed.store(true);
    return record;
}

void ParallelGC::storePair(blockEdges* record, int32_t arc) {
    removedArc* r =
        new (std::nothrow) removedArc{arc, arc ^ 1, m_caps[arc], m_caps[arc ^ 1], record->head};
    // The capacities are untouched at this point, so a failed allocation loses no arc.
    if (r == nullptr) {
        m_failed.store(true);
        return;
    }
    // New arcs go in at the head, so the first one stored remains the tail; MakeNeighbourChanges
    // needs it to join two lists without walking them.
    if (record->head == nullptr) record->tail = r;
    record->head = r;
    m_caps[arc] = kAbsentCap;
    m_caps[arc ^ 1] = kAbsentCap;
}

void ParallelGC::enterRecord(blockEdges* record) {
    if (record->head == nullptr) {  // nothing joins the two: no record, the cells stay null
        delete record;
        return;
    }
    // These cells need no lock, as one block alone enters the record for a given pair; m_pending
    // is shared by all of them.
    boundary(record->blockA, record->blockB) = record;
    boundary(record->blockB, record->blockA) = record;
    sem_wait(&m_lock);
    m_pending.push_back(record);
    sem_post(&m_lock);
}

void ParallelGC::restoreRecord(blockEdges* record) {
    for (const removedArc* r = record->head; r != nullptr; r = r->next) {
        m_caps[r->arc] = r->cap;
        m_caps[r->sister] = r->sisterCap;
    }
}

void ParallelGC::releaseRecord(blockEdges* record) {
    for (removedArc* r = record->head; r != nullptr;) {
        removedArc* next = r->next;
        delete r;
        r = next;
    }
    delete record;
}

void ParallelGC::removePending(blockEdges* record) {
    // Keeps the order of the other records, on which the choice of merges depends, and does not
    // free the record.
    m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), record), m_pending.end());
}

// ---- merging ------------------------------------------------------------------

int ParallelGC::MergeBlocks(int a, int b) {
    // The lower id survives as the joined region and its view does the solving; the other view is
    // not used again.
    const int m = std::min(a, b);
    blockEdges* record = boundary(m, std::max(a, b));
    ZORVSEGraph& v = *m_blocks[m];
    const int x = std::max(a, b);
    // The merged region's blocks and size (capacity reserved: no allocation).
    m_regionBlocks[m].insert(m_regionBlocks[m].end(), m_regionBlocks[x].begin(),
                             m_regionBlocks[x].end());
    m_regionBlocks[x].clear();
    m_regionNodes[m] += m_regionNodes[x];
    m_regionNodes[x] = 0;
    v.m_pathSteps = 0;
    v.m_flow = 0.0f;
    // The queues start empty, so the search begins at the ends of the restored arcs alone. Both
    // sides were already solved, and any new path has to cross one of these arcs.
    v.m_activeFirst = v.m_activeLast = kNoLink;
    v.m_orphanFirst = v.m_orphanLast = kNoLink;
    for (removedArc* r = record->head; r != nullptr;) {
        m_caps[r->arc] = r->cap;
        m_caps[r->sister] = r->sisterCap;
        // The head of the sister is the tail of the arc, so these two calls queue both ends.
        v.AddToActiveQueue(m_nodes + v.arcHead(r->sister));
        v.AddToActiveQueue(m_nodes + v.arcHead(r->arc));
        removedArc* next = r->next;
        delete r;
        r = next;
    }
    // The arcs are freed, but the record stays registered until the pass ends; the empty list
    // keeps releaseRecord from freeing them again.
    record->head = record->tail = nullptr;
    return m;
}

// Gives all borders of the absorbed region x to the surviving region m. After joining 0 and 1, a
// record 1-2 is appended to an existing 0-2, or becomes 0-2 itself.
void ParallelGC::MakeNeighbourChanges(int a, int b) {
    const int m = std::min(a, b), x = std::max(a, b);
    blockEdges* merged = boundary(m, x);
    removePending(merged);
    releaseRecord(merged);
    // Cleared before the loop, which would otherwise meet the freed record at i = m.
    boundary(m, x) = boundary(x, m) = nullptr;
    for (int i = 0; i < m_blockCount; ++i) {
        blockEdges* record = boundary(x, i);
        if (record == nullptr) continue;
        if (record->blockA == x) record->blockA = m;
        if (record->blockB == x) record->blockB = m;
        blockEdges* kept = boundary(m, i);
        if (kept != nullptr) {
            if (kept->head == nullptr) {
                kept->head = record->head;
            } else {
                kept->tail->next = record->head;
            }
            kept->tail = record->tail;
            // The arcs now belong to kept, so the list is detached and only the empty record is
            // freed.
            record->head = record->tail = nullptr;
            removePending(record);
            releaseRecord(record);
        } else {
            boundary(m, i) = boundary(i, m) = record;
        }
        boundary(x, i) = boundary(i, x) = nullptr;
    }
}
