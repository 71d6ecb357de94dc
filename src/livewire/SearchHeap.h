// The path search's own indexed binary min-heap. It keeps MinPriorityQueue's
// slots and its strict comparisons (a sift never passes an equal key, and of
// two equal children the left one is taken), so that it pops entries, equal
// keys included, in exactly the order that queue would; only it works on
// plain arrays without range checks, since every slot and id it is handed
// comes from the search itself.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "MinPriorityQueue.h"
#include "PixelBuffer.h"

class SearchHeap {
  public:
    using Entries = std::vector<Qnode, PixelBufferAllocator<Qnode>>;
    using Slots = std::vector<int32_t, PixelBufferAllocator<int32_t>>;

    // Room for ids 0..count-1; the entries themselves are written by fillRange.
    explicit SearchHeap(int32_t count)
        : m_heap(static_cast<size_t>(count) + 1),
          m_position(static_cast<size_t>(count)),
          m_last(count) {
        m_heap[0] = Qnode{MinPriorityQueue::kSentinelId, MinPriorityQueue::kSentinelKey};
    }

    // Entries first..end-1 with `key` in the slots pushing them in id order
    // would give them while no key differs (id i in slot i + 1). The ranges
    // may be filled from several threads.
    void fillRange(int32_t first, int32_t end, double key) {
        for (int32_t id = first; id < end; ++id) {
            m_heap[static_cast<size_t>(id) + 1] = Qnode{id, key};
            m_position[id] = id + 1;
        }
    }

    bool empty() const { return m_last < 1; }
    // The entry pop would return next.
    const Qnode& top() const { return m_heap[1]; }
    // Slot of entry id, or MinPriorityQueue::kRemoved once popped.
    int32_t position(int32_t id) const { return m_position[id]; }
    const Qnode* slotAddress(int32_t slot) const { return &m_heap[slot]; }

    // Lowers the key of the entry in `slot` and lets it rise.
    void lower(int32_t slot, double key) {
        m_heap[slot].key = key;
        siftUp(slot);
    }

    // Removes and returns the entry with the smallest key; not on an empty heap.
    Qnode pop() {
        const Qnode result = m_heap[1];
        m_position[result.id] = MinPriorityQueue::kRemoved;
        if (m_last == 1) {
            m_last = 0;
            return result;
        }
        m_heap[1] = m_heap[m_last];
        --m_last;
        m_position[m_heap[1].id] = 1;
        siftDown(1);
        return result;
    }

  private:
    void siftUp(int32_t i) {
        if (i < 2) return;
        Qnode* const heap = m_heap.data();
        const Qnode moving = heap[i];
        if (!(moving.key < heap[i / 2].key)) return;
        // The ancestors' slots are known up front: fetch them all at once.
        for (int32_t a = i / 4; a > 1; a /= 2) __builtin_prefetch(&heap[a]);
        do {
            const int32_t p = i / 2;
            heap[i] = heap[p];
            m_position[heap[i].id] = i;
            i = p;
        } while (i > 1 && moving.key < heap[i / 2].key);
        heap[i] = moving;
        m_position[moving.id] = i;
    }

    void siftDown(int32_t i) {
        Qnode* const heap = m_heap.data();
        const int32_t last = m_last;
        const Qnode moving = heap[i];
        for (;;) {
            const int64_t c64 = 2 * static_cast<int64_t>(i);
            if (c64 > last) break;
            const int32_t c = static_cast<int32_t>(c64);
            // The four grandchildren share one cache line; fetch it a level early.
            if (2 * c64 <= last) __builtin_prefetch(&heap[2 * c]);
            const int32_t m = c < last && heap[c].key > heap[c + 1].key ? c + 1 : c;
            if (!(moving.key > heap[m].key)) break;
            heap[i] = heap[m];
            m_position[heap[i].id] = i;
            i = m;
        }
        heap[i] = moving;
        m_position[moving.id] = i;
    }

    Entries m_heap;    // slot 0: the sentinel; slots 1..m_last: the heap
    Slots m_position;  // slot per id, kRemoved once popped
    int32_t m_last;    // last slot in use
};
