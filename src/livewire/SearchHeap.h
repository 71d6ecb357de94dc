// The path search's own indexed binary min-heap. It keeps MinPriorityQueue's
// slots and its strict comparisons (a sift never passes an equal key, and of
// two equal children the left one is taken), so that it pops entries, equal
// keys included, in exactly the order that queue would; only it works on
// plain arrays without range checks, since every slot and id it is handed
// comes from the search itself.
//
// The position index lives in the heap's own records: record s holds the
// entry in slot s and, beside it, the slot of entry id s - 1, the entry that
// starts out in slot s. Most entries of a search sit where they started or a
// few levels below until they are reached, so moving one down a sift path
// updates its position in a record the path has just read, instead of in a
// separate array far away.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "MinPriorityQueue.h"
#include "PixelBuffer.h"

class SearchHeap {
  public:
    struct Record {
        int32_t id;     // entry in this slot
        int32_t where;  // slot of entry id (this slot - 1), kRemoved once popped
        double key;     // key of the entry in this slot
    };
    using Records = std::vector<Record, PixelBufferAllocator<Record>>;

    // Room for ids 0..count-1; the entries themselves are written by
    // fillRange. One record past the heap is kept readable, so that a sift
    // can read both children of the last parent without a test first.
    explicit SearchHeap(int32_t count) : m_heap(static_cast<size_t>(count) + 2), m_last(count) {
        m_heap[0] = Record{MinPriorityQueue::kSentinelId, 0, MinPriorityQueue::kSentinelKey};
        m_heap[static_cast<size_t>(count) + 1] = m_heap[0];
    }

    // Entries first..end-1 with `key` in the slots pushing them in id order
    // would give them while no key differs (id i in slot i + 1). The ranges
    // may be filled from several threads.
    void fillRange(int32_t first, int32_t end, double key) {
        for (int32_t id = first; id < end; ++id)
            m_heap[static_cast<size_t>(id) + 1] = Record{id, id + 1, key};
    }

    bool empty() const { return m_last < 1; }
    // Id of the entry pop would return next.
    int32_t topId() const { return m_heap[1].id; }
    // Slot of entry id, or MinPriorityQueue::kRemoved once popped.
    int32_t position(int32_t id) const { return m_heap[id + 1].where; }

    // Starts fetching the heap records where a sift-up of entry id would
    // begin if it is still in the slot it started in, as an entry not reached
    // yet mostly is; no load, so that nothing waits for memory here.
    void prefetchRise(int32_t id) const {
        const Record* const heap = m_heap.data();
        const int32_t slot = id + 1;
        __builtin_prefetch(heap + slot);
        __builtin_prefetch(heap + slot / 2);
        __builtin_prefetch(heap + slot / 4);
    }

    // Lowers the key of the entry in `slot` and lets it rise.
    void lower(int32_t slot, double key) {
        m_heap[slot].key = key;
        siftUp(slot);
    }

    // Removes the entry with the smallest key and returns its id and key;
    // not on an empty heap.
    Qnode pop() {
        Record* const heap = m_heap.data();
        const Qnode result{heap[1].id, heap[1].key};
        heap[result.id + 1].where = MinPriorityQueue::kRemoved;
        if (m_last == 1) {
            m_last = 0;
            return result;
        }
        place(1, heap[m_last].id, heap[m_last].key);
        --m_last;
        siftDown(1);
        return result;
    }

  private:
    // Puts entry (id, key) into slot i and records where it is.
    void place(int32_t i, int32_t id, double key) {
        Record* const heap = m_heap.data();
        heap[i].id = id;
        heap[i].key = key;
        heap[id + 1].where = i;
    }

    void siftUp(int32_t i) {
        if (i < 2) return;
        Record* const heap = m_heap.data();
        const int32_t id = heap[i].id;
        const double key = heap[i].key;
        if (!(key < heap[i / 2].key)) return;
        // The ancestors' slots are known up front: fetch them all at once.
        for (int32_t a = i / 4; a > 1; a /= 2) __builtin_prefetch(&heap[a]);
        do {
            const int32_t p = i / 2;
            place(i, heap[p].id, heap[p].key);
            i = p;
        } while (i > 1 && key < heap[i / 2].key);
        place(i, id, key);
    }

    void siftDown(int32_t i) {
        Record* const heap = m_heap.data();
        const int32_t last = m_last;
        const int32_t id = heap[i].id;
        const double key = heap[i].key;
        for (;;) {
            const int64_t c64 = 2 * static_cast<int64_t>(i);
            if (c64 > last) break;
            const int32_t c = static_cast<int32_t>(c64);
            // The four grandchildren share one cache line; fetch it a level early.
            if (2 * c64 <= last) __builtin_prefetch(&heap[2 * c]);
            // The right child only when it is there and strictly smaller; the
            // choice is made without a branch, as it is unpredictable.
            const int32_t m =
                c + static_cast<int32_t>((c < last) & (heap[c].key > heap[c + 1].key));
            if (!(key > heap[m].key)) break;
            place(i, heap[m].id, heap[m].key);
            i = m;
        }
        place(i, id, key);
    }

    Records m_heap;  // record 0: the sentinel; slots 1..m_last: the heap
    int32_t m_last;  // last slot in use
};
