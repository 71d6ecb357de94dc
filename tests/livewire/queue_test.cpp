// The indexed min-heap: pop order, the empty pop, decrease-key, ties and
// range checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <vector>

#include "MinPriorityQueue.h"

namespace {

// Ids are the indices into keys, so {5, 3, 4} gives id 1 the key 3. Slot 0 belongs to the sentinel
// and the root is slot 1.
MinPriorityQueue queueOf(const std::vector<double>& keys) {
    MinPriorityQueue q;
    for (size_t id = 0; id < keys.size(); ++id) q.push(Qnode{int32_t(id), keys[id]});
    EXPECT_TRUE(q.checkInvariants());
    return q;
}

// Drains the caller's queue. Testing empty() first keeps the loop clear of the empty pop, which
// prints a message.
std::vector<int32_t> popAll(MinPriorityQueue& q) {
    std::vector<int32_t> ids;
    while (!q.empty()) ids.push_back(q.pop_min().id);
    return ids;
}

}  // namespace

TEST(MinPriorityQueue, PopsSmallestFirstThenReportsEmptyOnStdout) {
    MinPriorityQueue q = queueOf({5, 3, 4});
    EXPECT_EQ(q.pop_min().id, 1);
    EXPECT_EQ(q.pop_min().id, 2);
    const Qnode last = q.pop_min();
    EXPECT_EQ(last.id, 0);
    EXPECT_EQ(last.key, 5.0);

    // Capturing starts after the real pops, so the text compared is the output of the empty pop
    // alone.
    testing::internal::CaptureStdout();
    const Qnode none = q.pop_min();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Empty queue\n");
    // The id is what marks an empty result, since entries can have negative keys of their own.
    EXPECT_EQ(none.id, -1);
    EXPECT_EQ(none.key, -1.0);
    EXPECT_TRUE(q.checkInvariants());
}

TEST(MinPriorityQueue, PoppedIdsAreMarkedRemoved) {
    MinPriorityQueue q = queueOf({5, 3, 4});
    EXPECT_EQ(q.pop_min().id, 1);
    EXPECT_EQ(q.position.at(1), MinPriorityQueue::kRemoved);
    // Only a live slot is required, not a particular one: the entries left must be at 1 or above
    // because slot 0 is the sentinel's.
    EXPECT_GE(q.position.at(0), 1);
    EXPECT_GE(q.position.at(2), 1);
    ASSERT_EQ(q.position.size(), 3u);  // never shrinks
}

TEST(MinPriorityQueue, DecreaseKeyOfDeepestEntryMakesItTheRoot) {
    // Rising keys are already in heap order, so id i stays in slot i + 1 and id 6 is in slot 7.
    MinPriorityQueue q = queueOf({1, 2, 3, 4, 5, 6, 7});
    const int32_t deepest = 6;
    const int32_t slot = q.position.at(deepest);
    ASSERT_EQ(slot, 7);
    q.heap.at(slot).key = 0.5;
    // Writing the key does not reorder anything, so this call must follow it. The entry climbs
    // from slot 7 past slot 3 with key 3 and slot 1 with key 1, since 0.5 is below both.
    q.prelocate_up(slot);
    EXPECT_EQ(q.position.at(deepest), 1);
    EXPECT_TRUE(q.checkInvariants());
    EXPECT_EQ(q.pop_min().id, deepest);
    EXPECT_EQ(popAll(q), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
}

TEST(MinPriorityQueue, EqualKeysNeverExchange) {
    // Pushing equal keys moves nothing: every id stays in its insertion slot.
    MinPriorityQueue q = queueOf({2, 2, 2, 2, 2});
    for (int32_t id = 0; id < 5; ++id) EXPECT_EQ(q.position[id], id + 1);
    // The root goes first; the last entry then takes slot 1 and stays there,
    // because its children are not strictly smaller.
    EXPECT_EQ(popAll(q), (std::vector<int32_t>{0, 4, 3, 2, 1}));

    // A lowered key equal to its parent's does not rise past it.
    MinPriorityQueue r = queueOf({1, 3, 3});
    r.heap.at(3).key = 1;
    r.prelocate_up(3);
    EXPECT_EQ(r.position.at(2), 3);
    EXPECT_EQ(r.pop_min().id, 0);
}

TEST(MinPriorityQueue, SiftDownPrefersTheLeftChildOnTies) {
    MinPriorityQueue q = queueOf({0, 1, 1});
    // Raising the root's key to 9 leaves it above both children, ids 1 and 2 in slots 2 and 3 with
    // key 1 each, so the sift has to choose between equals.
    q.heap.at(1).key = 9;
    q.prelocate_down(1);
    EXPECT_EQ(q.heap[1].id, 1);  // left child rose
    EXPECT_EQ(q.heap[2].id, 0);
    EXPECT_TRUE(q.checkInvariants());
}

TEST(MinPriorityQueue, OutOfRangeSlotsAndIdsThrow) {
    MinPriorityQueue q = queueOf({1, 2});
    // Two entries and the sentinel occupy slots 0 to 2, which makes 3 the first slot out of range.
    EXPECT_THROW(q.prelocate_up(3), std::out_of_range);
    EXPECT_THROW(q.prelocate_up(-1), std::out_of_range);
    EXPECT_THROW(q.prelocate_down(7), std::out_of_range);
    Qnode stranger{42, 0.0};
    // Only ids 0 and 1 have positions, so id 42 must be rejected before either record changes; the
    // invariant check that follows would reveal a half-finished swap.
    EXPECT_THROW(q.swap(q.heap[1], stranger, q.position), std::out_of_range);
    EXPECT_TRUE(q.checkInvariants());
    // The sentinel's slot is in range and stays put.
    q.prelocate_up(0);
    q.prelocate_down(0);
    EXPECT_TRUE(q.checkInvariants());
}

TEST(MinPriorityQueue, SwapExchangesRecordsAndPositions) {
    MinPriorityQueue q = queueOf({1, 2, 3});
    // swap ignores keys, so key 3 ends up at the root above key 1. The heap order is broken on
    // purpose, which is why the invariants are not checked here.
    q.swap(q.heap[1], q.heap[3], q.position);
    EXPECT_EQ(q.heap[1].id, 2);
    EXPECT_EQ(q.heap[3].id, 0);
    EXPECT_EQ(q.position[2], 1);
    EXPECT_EQ(q.position[0], 3);
}

TEST(MinPriorityQueue, RandomPushesAndDecreaseKeysPopInKeyOrder) {
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        const int n = 1 + int(rng() % 200);
        std::vector<double> keys(n);
        for (double& k : keys) k = double(rng() % 20);  // many ties
        MinPriorityQueue q = queueOf(keys);
        // Ids are drawn with repetition, so some entries are lowered several times and others not
        // at all.
        for (int i = 0; i < n; ++i) {
            const int32_t id = int32_t(rng() % n);
            // The slot has to be looked up afresh each time, because earlier climbs move other
            // entries too.
            const int32_t slot = q.position[id];
            // The reduction is 0 to 4, so a key may stay equal or fall below zero; prelocate_up
            // suits both as the key never grows.
            const double lower = keys[id] - double(rng() % 5);
            q.heap.at(slot).key = lower;
            q.prelocate_up(slot);
            keys[id] = lower;
        }
        ASSERT_TRUE(q.checkInvariants());
        // Lower than any reachable key: 200 reductions of at most 4 cannot go below -800.
        double previous = -1e300;
        std::vector<bool> seen(n, false);
        while (!q.empty()) {
            const Qnode u = q.pop_min();
            ASSERT_GE(u.key, previous);
            // The popped key must match the bookkeeping here; a stale position would have lowered
            // some other entry's key.
            ASSERT_EQ(u.key, keys[u.id]);
            ASSERT_FALSE(seen[u.id]);
            seen[u.id] = true;
            previous = u.key;
        }
        ASSERT_TRUE(q.checkInvariants());
        // With the check for repeated ids above, this proves that each id was popped exactly once
        // and none was lost.
        ASSERT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }));
    }
}
