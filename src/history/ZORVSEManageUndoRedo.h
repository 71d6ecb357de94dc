// Undo/redo history of result masks, packed as bit planes: one 32-bit word per
// pixel, bit k holding that pixel of the mask in ring slot k (1 = object).
// One history per process, sized to the original picture.
//
// Ring indices (all in 0 .. m_maxSize-1, prev/next wrap around):
//   m_bottom   oldest boundary: when m_current == m_bottom no mask is shown
//   m_current  one past the shown mask; the shown mask is slot prev(m_current)
//   m_top      one past the newest mask that can be redone
// Reachable masks are the slots from m_bottom up to (not including) m_top,
// going forwards. All three equal: empty. At most 31 masks are reachable: a
// push that makes m_current meet m_bottom moves m_bottom on by one.
//
// Masks in and out are 8-bit one-channel images of the original size; any
// non-zero input byte is stored as 1, set bits come out as 255. Returned
// images belong to the caller.
#pragma once

#include <opencv2/core/core_c.h>

#include <cstdint>
#include <functional>

class ZORVSEManageUndoRedo {
  public:
    // Column-major store: m_bitPlane[x][y] is the word of pixel (x, y).
    static uint32_t** m_bitPlane;
    static int32_t width;  // geometry the store was allocated with
    static int32_t height;
    static int32_t m_maxSize;  // number of slots: one per bit of a word (32)
    static int32_t m_bottom;
    static int32_t m_current;
    static int32_t m_top;

    // Sizes the store to the original picture and empties the ring. An earlier
    // store is released first. Throws std::bad_alloc when the store cannot be had.
    static void allocate();
    // Releases the store; indices and geometry become 0.
    static void deallocate();
    // As deallocate, but the store is handed back: the returned function
    // releases it (empty when there was none).
    static std::function<void()> takeStore();
    // Empties the ring, keeping the store.
    static void reset();

    // Writes mask into bit `slot` of every word.
    static void setMask(int slot, const IplImage* mask);
    // The mask in bit `slot`; null for a negative slot or no store. Inside a
    // segmentation request that is cancelled meanwhile, null as well.
    static IplImage* getMask(int slot);

    // Pushes mask as the shown one, dropping the redo branch. A null mask or
    // one of another size than the store is refused with an "Error" line.
    // While a HeldPush lives, the mask is kept for its commit instead.
    static void updateBitPlane(const IplImage* mask);
    static IplImage* prevMask();  // the shown mask, or null
    static IplImage* undo();      // steps back; the mask now shown, or null
    static IplImage* redo();      // steps forward; the mask now shown, or null
    static int canUndo();         // 1 when an undo would leave a mask to show
    static int canRedo();         // 1 when a redo is possible

    // The ring indices, to take a push back with withdraw.
    struct Position {
        int32_t bottom, current, top;
    };
    static Position position() { return {m_bottom, m_current, m_top}; }
    // True when a push from here would overwrite no reachable mask (there is
    // nothing to redo), so that withdraw can restore the history exactly.
    static bool pushCanBeWithdrawn() { return m_current == m_top; }
    // Takes back the pushes made since `before`, taken when
    // pushCanBeWithdrawn() held: the indices return to it, and the masks
    // reachable then are reachable again, unchanged.
    static void withdraw(const Position& before);

    // Index and geometry invariants; for tests and debug builds.
    static bool checkInvariants();

  private:
    static int prev(int c) { return (c - 1 + m_maxSize) % m_maxSize; }
    static int next(int c) { return (c + 1) % m_maxSize; }
    static bool fitsStore(const IplImage* mask);
    // True from allocate() until the first setMask: no word has been written.
    static bool m_untouched;
    // The mask of one slot as 0/255 bytes, the one last written or read: a
    // gesture reads back the mask shown, which is nearly always the one just
    // pushed or just undone to, and a copy of it costs a fraction of a pass
    // over every store word. Slot -1 while it holds no slot's mask.
    static IplImage* m_recent;
    static int32_t m_recentSlot;
    // Takes mask as slot's copy; `binary` when it holds only 0 and 255.
    static void keepRecent(int slot, const IplImage* mask, bool binary);
};
