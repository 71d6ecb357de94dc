#include "MinPriorityQueue.h"

#include <cassert>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "PixelBuffer.h"

MinPriorityQueue::MinPriorityQueue() : heap{Qnode{kSentinelId, kSentinelKey}} {}

MinPriorityQueue::~MinPriorityQueue() = default;

void MinPriorityQueue::reserve(int32_t count) {
    if (count <= 0) return;
    heap.reserve(static_cast<size_t>(count) + 1);
    position.reserve(static_cast<size_t>(count));
    ZORV_AdviseHugePages(heap.data(), heap.capacity() * sizeof(Qnode));
    ZORV_AdviseHugePages(position.data(), position.capacity() * sizeof(int32_t));
}

void MinPriorityQueue::checkSlot(int i) const {
    if (i < 0 || static_cast<size_t>(i) >= heap.size())
        throw std::out_of_range("MinPriorityQueue: slot " + std::to_string(i) + " out of range");
}

void MinPriorityQueue::push(Qnode q) {
    heap.push_back(q);
    const int32_t slot = static_cast<int32_t>(heap.size()) - 1;
    position.push_back(slot);
    // Most pushes carry a key no smaller than their parent's and stay put.
    if (slot >= 2 && q.key < heap[slot / 2].key) siftUp(slot);
}

Qnode MinPriorityQueue::pop_min() {
    if (empty()) {
        // Standard output, not the log: the message belongs to the queue's own contract.
        std::fputs("Empty queue\n", stdout);
        std::fflush(stdout);
        return heap[0];
    }
    const Qnode result = heap[1];
    position.at(result.id) = kRemoved;
    if (heap.size() == 2) {
        heap.pop_back();
        return result;
    }
    heap[1] = heap.back();
    heap.pop_back();
    position.at(heap[1].id) = 1;
    siftDown(1);
    return result;
}

void MinPriorityQueue::prelocate_up(int i) {
    checkSlot(i);
    siftUp(i);
}

void MinPriorityQueue::prelocate_down(int i) {
    checkSlot(i);
    siftDown(i);
}

void MinPriorityQueue::swap(Qnode& a, Qnode& b, std::vector<int32_t>& position) {
    int32_t& pa = position.at(a.id);
    int32_t& pb = position.at(b.id);
    const Qnode t = a;
    a = b;
    b = t;
    const int32_t tp = pa;
    pa = pb;
    pb = tp;
}

// Moves slot i towards the root while it is strictly smaller than its
// parent, shifting the parents it passes one level down. Heap order holds
// everywhere else, so each parent it passes is no larger than the entry
// that comes down to replace it.
void MinPriorityQueue::siftUp(int32_t i) {
    assert(i >= 0 && static_cast<size_t>(i) < heap.size());
    if (i < 2) return;
    const Qnode moving = heap[i];
    if (!(moving.key < heap[i / 2].key)) return;
    // The ancestors' slots are known up front: fetch them all at once rather
    // than one cache miss per level.
    for (int32_t a = i / 4; a > 1; a /= 2) __builtin_prefetch(&heap[a]);
    do {
        const int32_t p = i / 2;
        heap[i] = heap[p];
        position.at(heap[i].id) = i;
        i = p;
    } while (i > 1 && moving.key < heap[i / 2].key);
    heap[i] = moving;
    position.at(moving.id) = i;
}

// Moves slot i towards the leaves while it is strictly larger than its
// smaller child; of two equal children the left one is taken.
void MinPriorityQueue::siftDown(int32_t i) {
    assert(i >= 0 && static_cast<size_t>(i) < heap.size());
    if (i < 1) return;  // the sentinel has no place in the order
    const int32_t last = static_cast<int32_t>(heap.size()) - 1;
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
        position.at(heap[i].id) = i;
        i = m;
    }
    heap[i] = moving;
    position.at(moving.id) = i;
}

bool MinPriorityQueue::checkInvariants() const {
    if (heap.empty() || heap[0].id != kSentinelId || heap[0].key != kSentinelKey) return false;
    for (size_t i = 1; i < heap.size(); ++i) {
        const int32_t id = heap[i].id;
        if (id < 0 || static_cast<size_t>(id) >= position.size()) return false;
        if (position[id] != static_cast<int32_t>(i)) return false;
        if (i >= 2 && heap[i / 2].key > heap[i].key) return false;
    }
    size_t queued = 0;
    for (size_t id = 0; id < position.size(); ++id) {
        const int32_t s = position[id];
        if (s == kRemoved) continue;
        if (s < 1 || static_cast<size_t>(s) >= heap.size() ||
            heap[s].id != static_cast<int32_t>(id))
            return false;
        ++queued;
    }
    return queued == heap.size() - 1;
}
