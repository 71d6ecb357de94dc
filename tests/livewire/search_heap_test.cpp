// The search's own heap against the indexed min-heap it stands in for: the
// same pops, equal keys included, through a search's pattern of use.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "LivewireNode.h"
#include "MinPriorityQueue.h"
#include "SearchHeap.h"

namespace {

// Every id pushed with the unreached key, then a Dijkstra-like run: each pop
// lowers a few queued entries, reached or not, to keys drawn from a small
// set above the popped key (many ties), now and then below it.
void runBoth(int n, std::mt19937& rng) {
    MinPriorityQueue reference;
    SearchHeap heap(n);
    for (int32_t id = 0; id < n; ++id) reference.push(Qnode{id, kNoPathCost});
    heap.fillRange(0, n, kNoPathCost);
    std::vector<double> key(n, kNoPathCost);

    const auto lower = [&](int32_t id, double k) {
        const int32_t slot = reference.position[id];
        ASSERT_EQ(heap.position(id), slot) << "id " << id;
        if (slot < 0 || !(k < key[id])) return;
        reference.heap.at(slot).key = k;
        reference.prelocate_up(slot);
        heap.lower(slot, k);
        key[id] = k;
    };
    lower(int32_t(rng() % n), 0.0);
    while (!reference.empty()) {
        const Qnode expected = reference.pop_min();
        ASSERT_FALSE(heap.empty());
        const Qnode got = heap.pop();
        ASSERT_EQ(got.id, expected.id) << "n " << n;
        ASSERT_EQ(got.key, expected.key) << "n " << n;
        EXPECT_EQ(heap.position(got.id), MinPriorityQueue::kRemoved);
        EXPECT_LT(heap.keyAt(heap.position(got.id)), -1e300);
        if (got.key == kNoPathCost) continue;
        const int relaxations = int(rng() % 9);
        for (int r = 0; r < relaxations; ++r) {
            const double step = rng() % 8 == 0 ? -double(rng() % 3) : double(rng() % 4);
            lower(int32_t(rng() % n), got.key + step);
        }
    }
    EXPECT_TRUE(heap.empty());
}

}  // namespace

TEST(SearchHeap, PopsLikeTheIndexedHeapTiesIncluded) {
    std::mt19937 rng(3);
    for (int n = 1; n <= 70; ++n) runBoth(n, rng);
    for (int n : {255, 256, 257, 1023, 4099, 20000}) runBoth(n, rng);
}
