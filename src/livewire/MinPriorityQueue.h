// Indexed binary min-heap with decrease-key, for the livewire path search.
//
// Entry ids are tied to insertion order: the k-th entry pushed (counting
// from 0) must carry id k, because `position` is indexed by id and grows by
// one slot per push. A caller lowers an entry's key in place:
//     const int32_t s = queue.position.at(id);
//     queue.heap.at(s).key = smallerKey;
//     queue.prelocate_up(s);
// Comparisons are strict, so entries with equal keys never pass each other:
// of two equal keys the one nearer the root is popped first.
//
// Every slot or id given to the queue is range-checked and raises
// std::out_of_range; the queue does not catch it. Not thread-safe.
#pragma once

#include <cstdint>
#include <vector>

// One heap entry, copied by value.
struct Qnode {
    int32_t id;  // entry id; in the path search the pixel index row * W + column
    double key;  // priority; smaller comes first
};

class MinPriorityQueue {
  public:
    // Slot 0 holds this sentinel; pop_min returns a copy of it when the queue is empty.
    static constexpr int32_t kSentinelId = -1;
    static constexpr double kSentinelKey = -1.0;
    // position[id] of an entry that pop_min has removed.
    static constexpr int32_t kRemoved = -1;

    MinPriorityQueue();
    ~MinPriorityQueue();

    // Appends q as the next id (q.id must equal the number of earlier pushes)
    // and sifts it up.
    void push(Qnode q);

    // Removes and returns the entry with the smallest key. On an empty queue
    // writes "Empty queue" to standard output and returns the sentinel.
    Qnode pop_min();

    // Restores heap order after heap[i].key was lowered: the entry rises
    // while strictly smaller than its parent. Slot 1 and the sentinel's
    // slot 0 stay put.
    void prelocate_up(int i);
    // Restores heap order after heap[i].key was raised: the entry sinks
    // while strictly larger than its smaller child (the left one on a tie).
    void prelocate_down(int i);

    // Exchanges the two records and the position entries of their ids.
    void swap(Qnode& a, Qnode& b, std::vector<int32_t>& position);

    // Number of entries still queued (the sentinel excluded).
    int32_t size() const { return static_cast<int32_t>(heap.size()) - 1; }
    bool empty() const { return heap.size() <= 1; }

    // Reserves room for `count` pushes so that filling does not reallocate.
    void reserve(int32_t count);

    // True when every invariant below holds; for tests and debug builds.
    bool checkInvariants() const;

    // heap[0] is the sentinel (id -1, key -1.0) which never moves and never
    // takes part in comparisons; the heap proper is slots 1..size, the
    // children of slot i are 2i and 2i+1, and heap[i/2].key <= heap[i].key.
    std::vector<Qnode> heap;
    // position[id] = slot of that entry in heap, or kRemoved once popped;
    // position[heap[i].id] == i for every slot i >= 1. Never shrinks.
    std::vector<int32_t> position;

  private:
    // The same operations on slots already known to be in range.
    void siftUp(int32_t i);
    void siftDown(int32_t i);
    void checkSlot(int i) const;
};
