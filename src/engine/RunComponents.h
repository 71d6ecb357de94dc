// The 4-connected components of a mask held as row runs: horizontal stretches
// of one value, handed over row by row, left to right, not overlapping (gaps
// between them are allowed and belong to no component). Two runs are joined
// when they hold the same value and touch: side by side in a row, or
// overlapping in columns in consecutive rows. So two pixels are in one
// component exactly when a path of left, right, up and down steps over
// pixels of runs of their value links them.
//
// The work is linear in the number of runs and the memory a few words per
// run, however many components there are; component numbers are 32-bit.
// Runs may change value afterwards; their components are then updated
// without a new pass over every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class RunComponents {
  public:
    struct Run {
        int32_t x0, x1;  // columns [x0, x1)
        uint8_t value;
    };

    // Forgets every run; the next run starts row 0. Room for `expected` runs
    // is set aside (only what is filled is ever touched).
    void clear(size_t expected = 0);
    // The next run of the current row, right of the previous one.
    void addRun(int32_t x0, int32_t x1, uint8_t value) { m_runs.push_back({x0, x1, value}); }
    // Closes the current row; the next run starts the following row.
    void endRow() { m_rowStart.push_back(static_cast<int32_t>(m_runs.size())); }
    // Numbers the components 0 .. count-1 and counts their pixels, from the
    // runs' current values. Returns the count.
    int32_t label();
    // After label: gives every run of the flagged components (flagged[c]
    // for component c) the new value, joins them to the runs of that value
    // they touch and numbers the components again. Returns the count.
    int32_t recolour(const std::vector<uint8_t>& flagged, uint8_t value);

    int32_t rows() const { return static_cast<int32_t>(m_rowStart.size()) - 1; }
    int32_t runCount() const { return static_cast<int32_t>(m_runs.size()); }
    // The runs of row y are [rowBegin(y), rowEnd(y)) in run indices.
    int32_t rowBegin(int32_t y) const { return m_rowStart[y]; }
    int32_t rowEnd(int32_t y) const { return m_rowStart[y + 1]; }
    const Run& run(int32_t i) const { return m_runs[i]; }
    // After label: the component of run i, and per component its pixel
    // count and value.
    int32_t component(int32_t i) const { return m_component[i]; }
    const std::vector<int64_t>& sizes() const { return m_sizes; }
    const std::vector<uint8_t>& values() const { return m_values; }
    // The run of row y holding column x, or -1.
    int32_t runAt(int32_t x, int32_t y) const;

  private:
    int32_t root(int32_t i);
    void unite(int32_t a, int32_t b);
    void joinRow(int32_t y);  // with its own neighbours and with the row above
    // Joins run i to the runs of its value in row y that overlap it, from
    // run `from` on; returns where the next run right of i may start looking.
    int32_t joinOverlapping(int32_t i, int32_t y, int32_t from);
    int32_t renumber();

    std::vector<Run> m_runs;
    std::vector<int32_t> m_rowStart{0};  // first run of each row, and the end
    std::vector<int32_t> m_parent;       // union-find; a root is its set's first run
    std::vector<int32_t> m_component;
    std::vector<int64_t> m_sizes;
    std::vector<uint8_t> m_values;
};
