// Consistency check of the search trees and queues, for tests and debugging.
#include <cstdio>
#include <vector>

#include "ZORVSEGraph.h"

namespace {

bool fail(std::string* why, int32_t node, const char* what) {
    if (why != nullptr) {
        char text[160];
        std::snprintf(text, sizeof text, "node %d: %s", static_cast<int>(node), what);
        *why = text;
    }
    return false;
}

}  // namespace

// Returns at the first rule that fails, with `why` filled in if it was given; on success `why` is
// left untouched. The order matters: the queue walks build the membership flags that the per-node
// checks read, and those checks prove the parent links usable before the last loop follows them.
bool ZORVSEGraph::checkInvariants(std::string* why) const {
    const int32_t n = m_nodeCount;
    if (n == 0) return true;
    if (m_nodes == nullptr || m_caps == nullptr) return fail(why, -1, "arrays missing");

    // Queue membership: walk both lists, bounded by the node count.
    std::vector<char> inActive(n, 0), inOrphans(n, 0);
    // A non-empty list ends at a node that links to itself, so kNoLink in a link field can mean
    // "not queued". The link field is passed as a member pointer, which lets one walk serve both
    // queues.
    auto walk = [&](int32_t first, int32_t last, int32_t nodes::*link, std::vector<char>& in,
                    const char* name) -> bool {
        if ((first == kNoLink) != (last == kNoLink)) return fail(why, first, name);
        int32_t v = first, steps = 0;
        while (v != kNoLink) {
            // The range test comes first because `in[v]` is read next; a node already marked means
            // that the list loops back.
            if (v < 0 || v >= n || in[v] || ++steps > n) return fail(why, v, name);
            in[v] = 1;
            const int32_t next = m_nodes[v].*link;
            if (next == v) {
                if (v != last) return fail(why, v, name);
                break;
            }
            v = next;
        }
        return true;
    };
    if (!walk(m_activeFirst, m_activeLast, &nodes::nextActive, inActive, "active queue broken"))
        return false;
    if (!walk(m_orphanFirst, m_orphanLast, &nodes::nextOrphan, inOrphans, "orphan queue broken"))
        return false;

    int32_t markedOutside = 0;
    for (int32_t i = 0; i < n; ++i) {
        const nodes& v = m_nodes[i];
        // The node being augmented from links to itself outside the queue.
        if (!inActive[i] && v.nextActive != kNoLink && (v.nextActive != i || ++markedOutside > 1))
            return fail(why, i, "active link set outside the queue");
        if (!inOrphans[i] && v.nextOrphan != kNoLink)
            return fail(why, i, "orphan link set outside the queue");
        if (inOrphans[i] && m_parent[i].arc != kNoParent)
            return fail(why, i, "queued orphan has a parent");

        const int32_t tree = m_tree[i], parent = m_parent[i].arc;
        if (tree == kFreeTree) {
            if (parent != kNoParent) return fail(why, i, "free node has a parent");
            continue;
        }
        if (tree != kSourceTree && tree != kSinkTree) return fail(why, i, "bad tree tag");
        const bool source = tree == kSourceTree;
        if (parent == kNoParent) {
            // A tree node may lack a parent only while it waits in the orphan queue, so a check
            // made between popOrphan and the adoption would fail here.
            if (!inOrphans[i]) return fail(why, i, "tree node without parent is not an orphan");
            continue;
        }
        if (parent == kParentTerminal) {
            // Source roots need a positive trCap and sink roots a negative one. The negated
            // comparison also rejects NaN.
            if (source ? !(v.trCap > 0) : !(v.trCap < 0))
                return fail(why, i, "root without terminal capacity");
            continue;
        }
        const int32_t a = parent;
        // An arc and its reverse differ only in the lowest bit, so both must lie inside the array.
        // The sum is made in 64 bits so that the largest index cannot overflow.
        if (a < 0 || static_cast<int64_t>(a) + 1 >= m_allocCaps) return fail(why, i, "bad arc");
        if (arcHead(a ^ 1) != i) return fail(why, i, "parent arc does not leave the node");
        const int32_t p = arcHead(a);
        if (p < 0 || p >= n) return fail(why, i, "parent outside the graph");
        if (m_parent[i].node != p) return fail(why, i, "parent node is not the arc's head");
        if (m_tree[p] != tree) return fail(why, i, "parent in another tree");
        // Flow runs from parent to child in the source tree and from child to parent in the sink
        // tree. With parent arc 9, a source node needs capacity left on arc 8, a sink node on arc
        // 9.
        if (source ? !(m_caps[a ^ 1] > 0) : !(m_caps[a] > 0))
            return fail(why, i, "saturated parent arc");
    }

    // Every chain ends at a terminal or at a queued orphan (no cycles).
    for (int32_t i = 0; i < n; ++i) {
        int32_t v = i, steps = 0;
        while (m_tree[v] != kFreeTree && m_parent[v].arc >= 0) {
            // A chain without a cycle visits each node at most once, so it has at most n - 1
            // links; with 3 nodes a fourth step proves a cycle.
            if (++steps > n) return fail(why, i, "parent chain has a cycle");
            v = m_parent[v].node;
        }
    }
    return true;
}
