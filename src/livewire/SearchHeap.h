// The path search's own indexed binary min-heap. It keeps MinPriorityQueue's
// slots and its strict comparisons (a sift never passes an equal key, and of
// two equal children the left one is taken), so that it pops entries, equal
// keys included, in exactly the order that queue would; only it works on
// plain arrays without range checks, since every slot and id it is handed
// comes from the search itself.
//
// The keys live in an array of their own, by slot: a pop's sift-down, the
// bulk of the search's time, decides its way on keys alone and reads two
// levels of them at a time, so that it waits for memory once per two levels.
// Beside each slot's entry id sits the position of entry id s - 1, the entry
// that starts out in slot s. Most entries of a search sit where they started
// or a few levels below until they are reached, so moving one down a sift
// path updates its position in a cell the path has just read.
//
// An entry's key is read through its position; a popped entry's position
// names a slot before the heap whose key is below every key, so that a
// search can test "strictly cheaper" against it without asking first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "LivewireNode.h"
#include "MinPriorityQueue.h"
#include "PixelBuffer.h"

class SearchHeap {
  public:
    struct Cell {
        int32_t id;     // entry in this slot
        int32_t where;  // slot of entry (this slot - 1), kRemoved once popped
    };
    // Bytes per entry.
    static constexpr size_t kBytesPerEntry = sizeof(Cell) + sizeof(double);

    // Room for ids 0..count-1; the entries themselves are written by
    // fillRange. Slot 0 holds the sentinel, slot -1 the popped entries' key,
    // and one slot past the heap is kept readable, so that a sift can read
    // both children of the last parent without a test first.
    explicit SearchHeap(int32_t count)
        : m_cells(static_cast<size_t>(count) + 2),
          m_keyStore(static_cast<size_t>(count) + 2 + kKeyPadding),
          m_key(alignedKeys(m_keyStore.data())),
          m_last(count) {
        m_cells[0] = Cell{MinPriorityQueue::kSentinelId, 0};
        m_cells[static_cast<size_t>(count) + 1] = m_cells[0];
        m_key[MinPriorityQueue::kRemoved] = -kNoPathCost;
        m_key[0] = MinPriorityQueue::kSentinelKey;
        m_key[count + 1] = MinPriorityQueue::kSentinelKey;
    }
    SearchHeap(const SearchHeap&) = delete;
    SearchHeap& operator=(const SearchHeap&) = delete;

    // Entries first..end-1 with `key` in the slots pushing them in id order
    // would give them while no key differs (id i in slot i + 1). The ranges
    // may be filled from several threads.
    void fillRange(int32_t first, int32_t end, double key) {
        for (int32_t id = first; id < end; ++id) {
            m_cells[static_cast<size_t>(id) + 1] = Cell{id, id + 1};
            m_key[id + 1] = key;
        }
    }

    bool empty() const { return m_last < 1; }
    // Id of the entry pop would return next.
    int32_t topId() const { return m_cells[1].id; }
    // Slot of entry id, or MinPriorityQueue::kRemoved once popped.
    int32_t position(int32_t id) const { return m_cells[static_cast<size_t>(id) + 1].where; }
    // Key in `slot`; for kRemoved, a key below every key (-kNoPathCost).
    double keyAt(int32_t slot) const { return m_key[slot]; }

    // Starts fetching what a sift-up of entry id would read first if it is
    // still in the slot it started in, as an entry not reached yet mostly
    // is; no load, so that nothing waits for memory here.
    void prefetchRise(int32_t id) const {
        const int32_t slot = id + 1;
        __builtin_prefetch(m_cells.data() + slot);
        __builtin_prefetch(m_cells.data() + slot / 2);
        __builtin_prefetch(m_key + slot);
        __builtin_prefetch(m_key + slot / 2);
    }

    // Lowers the key of the entry in `slot` and lets it rise.
    void lower(int32_t slot, double key) {
        m_key[slot] = key;
        siftUp(slot);
    }

    // Removes the entry with the smallest key and returns its id and key;
    // not on an empty heap.
    Qnode pop() {
        Cell* const cells = m_cells.data();
        const Qnode result{cells[1].id, m_key[1]};
        cells[result.id + 1].where = MinPriorityQueue::kRemoved;
        const int32_t last = m_last;
        m_last = last - 1;
        if (last > 1) siftDownFromRoot(cells[last].id, m_key[last]);
        return result;
    }

  private:
    // Keys before slot 0 (slot -1 among them) and after the heap's end, and
    // slot 0 on a cache line's start, so that a slot pair 2i, 2i + 1 and a
    // quadruple 4i..4i + 3 never straddle two lines.
    static constexpr size_t kKeyPadding = 16;
    // Ancestor levels fetched at the start of a sift-up.
    static constexpr int kRiseFetchLevels = 8;
    static double* alignedKeys(double* store) {
        const uintptr_t first = reinterpret_cast<uintptr_t>(store + 1);
        return reinterpret_cast<double*>((first + 63) & ~uintptr_t(63));
    }

    // Puts entry (id, key) into slot i and records where it is.
    void place(int32_t i, int32_t id, double key) {
        m_cells[i].id = id;
        m_key[i] = key;
        m_cells[static_cast<size_t>(id) + 1].where = i;
    }

    void siftUp(int32_t i) {
        if (i < 2) return;
        const Cell* const cells = m_cells.data();
        const double* const keys = m_key;
        const int32_t id = cells[i].id;
        const double key = keys[i];
        if (!(key < keys[i / 2])) return;
        // The ancestors' slots are known up front: fetch those of the next
        // kRiseFetchLevels levels at once. A fixed count, so that no loop
        // exit is mispredicted; the top levels, where a rise mostly ends,
        // are in the cache anyway, and above the root the fetches name
        // slot 0.
#pragma GCC unroll 16
        for (int k = 2; k < 2 + kRiseFetchLevels; ++k) {
            __builtin_prefetch(&cells[i >> k]);
            __builtin_prefetch(&keys[i >> k]);
        }
        do {
            const int32_t p = i / 2;
            place(i, cells[p].id, keys[p]);
            i = p;
        } while (i > 1 && key < keys[i / 2]);
        place(i, id, key);
    }

    // Sinks entry (id, key) from the root, which the pop has emptied: the
    // same moves as a sift-down of slot 1 holding it. While the four
    // grandchildren of a slot are in the heap, a step reads them with its
    // two children and decides two levels; the slots below are fetched a
    // step ahead.
    void siftDownFromRoot(int32_t id, double key) {
        const Cell* const cells = m_cells.data();
        const double* const keys = m_key;
        const int32_t last = m_last;
        int32_t i = 1;
        while (4 * static_cast<int64_t>(i) + 3 <= last) {
            const int32_t c = 2 * i;
            const double k0 = keys[c], k1 = keys[c + 1];
            const double* const g = keys + 2 * c;
            const double g0 = g[0], g1 = g[1], g2 = g[2], g3 = g[3];
            if (16 * static_cast<int64_t>(i) + 15 <= last) {
                __builtin_prefetch(keys + 4 * c);
                __builtin_prefetch(keys + 8 * c);
                __builtin_prefetch(keys + 8 * c + 8);
            }
            // The right child only when strictly smaller; chosen without a
            // branch, as it is unpredictable.
            const bool right = k0 > k1;
            const int32_t m = c + static_cast<int32_t>(right);
            const double km = right ? k1 : k0;
            if (!(key > km)) break;
            place(i, cells[m].id, km);
            const double h0 = right ? g2 : g0, h1 = right ? g3 : g1;
            const bool right2 = h0 > h1;
            const int32_t m2 = 2 * m + static_cast<int32_t>(right2);
            const double km2 = right2 ? h1 : h0;
            if (!(key > km2)) {
                place(m, id, key);
                return;
            }
            place(m, cells[m2].id, km2);
            i = m2;
        }
        for (;;) {
            const int64_t c64 = 2 * static_cast<int64_t>(i);
            if (c64 > last) break;
            const int32_t c = static_cast<int32_t>(c64);
            const int32_t m = c + static_cast<int32_t>((c < last) & (keys[c] > keys[c + 1]));
            if (!(key > keys[m])) break;
            place(i, cells[m].id, keys[m]);
            i = m;
        }
        place(i, id, key);
    }

    std::vector<Cell, PixelBufferAllocator<Cell>> m_cells;  // cell 0: the sentinel
    std::vector<double, PixelBufferAllocator<double>> m_keyStore;
    double* m_key;   // key of slot s at m_key[s]; slots 1..m_last: the heap
    int32_t m_last;  // last slot in use
};
