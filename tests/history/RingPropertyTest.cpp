// Random pushes, undos and redos against a plain model of the ring.
#include <deque>
#include <random>

#include "HistoryFixture.h"

namespace {

// The model: the reachable masks in order and the position of the shown one.
struct RingModel {
    std::deque<int> masks;  // oldest first; at most 31
    int shown = 0;          // number of masks up to and including the shown one

    void push(int id) {
        masks.resize(static_cast<size_t>(shown));
        masks.push_back(id);
        if (masks.size() > 31) masks.pop_front();
        shown = static_cast<int>(masks.size());
    }
    int current() const { return shown == 0 ? -1 : masks[static_cast<size_t>(shown - 1)]; }
    int undo() {
        if (shown > 0) --shown;
        return current();
    }
    int redo() {
        if (shown < static_cast<int>(masks.size())) ++shown;
        return current();
    }
    int canUndo() const { return shown >= 2 ? 1 : 0; }
    int canRedo() const { return shown < static_cast<int>(masks.size()) ? 1 : 0; }
};

}  // namespace

using HistoryProperty = HistoryTest;

TEST_F(HistoryProperty, RandomSequencesMatchTheRingModel) {
    std::mt19937 rng(1234);
    for (int run = 0; run < 40; ++run) {
        H::reset();
        RingModel model;
        for (int step = 0; step < 120; ++step) {
            const int op = std::uniform_int_distribution<int>(0, 9)(rng);
            if (op < 5) {
                const int id = std::uniform_int_distribution<int>(0, 63)(rng);
                push(id);
                model.push(id);
            } else if (op < 8) {
                ASSERT_EQ(idOf(H::undo()), model.undo()) << "run " << run << " step " << step;
            } else {
                ASSERT_EQ(idOf(H::redo()), model.redo()) << "run " << run << " step " << step;
            }
            ASSERT_TRUE(H::checkInvariants());
            ASSERT_EQ(idOf(H::prevMask()), model.current());
            ASSERT_EQ(H::canUndo(), model.canUndo());
            ASSERT_EQ(H::canRedo(), model.canRedo());
        }
    }
}
