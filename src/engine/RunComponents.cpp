#include "RunComponents.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace {

// Sets room aside for n elements when the address space allows; otherwise
// the vector grows as it is filled.
template <typename T>
void reserveIfPossible(std::vector<T>& v, size_t n) {
    try {
        v.reserve(n);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
}

}  // namespace

void RunComponents::clear(size_t expected) {
    m_runs.clear();
    reserveIfPossible(m_runs, expected);
    m_rowStart.assign(1, 0);
    m_parent.clear();
    m_component.clear();
    m_sizes.clear();
    m_values.clear();
}

// Roots are always the smallest run index of their set, so parent[i] <= i.
int32_t RunComponents::root(int32_t i) {
    while (m_parent[i] != i) {
        m_parent[i] = m_parent[m_parent[i]];
        i = m_parent[i];
    }
    return i;
}

void RunComponents::unite(int32_t a, int32_t b) {
    if (m_parent[a] == m_parent[b]) return;  // the common case: both point at one root
    a = root(a);
    b = root(b);
    if (a < b) m_parent[b] = a;
    else if (b < a) m_parent[a] = b;
}

void RunComponents::joinRow(int32_t y) {
    const int32_t begin = m_rowStart[y], end = m_rowStart[y + 1];
    for (int32_t j = begin + 1; j < end; ++j)
        if (m_runs[j - 1].x1 == m_runs[j].x0 && m_runs[j - 1].value == m_runs[j].value)
            unite(j - 1, j);
    if (y == 0) return;
    // Walk the row above and this row together, joining overlapping runs.
    int32_t i = m_rowStart[y - 1], j = begin;
    while (i < begin && j < end) {
        const Run& up = m_runs[i];
        const Run& here = m_runs[j];
        if (up.x1 <= here.x0) {
            ++i;
        } else if (here.x1 <= up.x0) {
            ++j;
        } else {
            if (up.value == here.value) unite(i, j);
            if (up.x1 < here.x1) ++i;
            else ++j;
        }
    }
}

int32_t RunComponents::label() {
    const int32_t n = runCount();
    m_parent.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) m_parent[i] = i;
    for (int32_t y = 0; y < rows(); ++y) joinRow(y);
    return renumber();
}

int32_t RunComponents::joinOverlapping(int32_t i, int32_t y, int32_t from) {
    if (y < 0 || y >= rows()) return from;
    const Run& r = m_runs[i];
    const int32_t end = m_rowStart[y + 1];
    while (from < end && m_runs[from].x1 <= r.x0) ++from;
    for (int32_t k = from; k < end && m_runs[k].x0 < r.x1; ++k)
        if (m_runs[k].value == r.value) unite(i, k);
    return from;
}

int32_t RunComponents::recolour(const std::vector<uint8_t>& flagged, uint8_t value) {
    // A run changed before its neighbour is joined to it when the neighbour
    // changes, so one sweep in run order joins every pair that now matches.
    for (int32_t y = 0; y < rows(); ++y) {
        const int32_t begin = m_rowStart[y], end = m_rowStart[y + 1];
        int32_t above = y > 0 ? m_rowStart[y - 1] : 0, below = end;
        for (int32_t i = begin; i < end; ++i) {
            if (!flagged[m_component[i]]) continue;
            Run& r = m_runs[i];
            r.value = value;
            if (i > begin && m_runs[i - 1].x1 == r.x0 && m_runs[i - 1].value == value)
                unite(i - 1, i);
            if (i + 1 < end && m_runs[i + 1].x0 == r.x1 && m_runs[i + 1].value == value)
                unite(i, i + 1);
            above = joinOverlapping(i, y - 1, above);
            below = joinOverlapping(i, y + 1, below);
        }
    }
    return renumber();
}

int32_t RunComponents::renumber() {
    // One forward sweep: a run's parent comes before it and is a root by
    // then, so each set is flattened and numbered in run order.
    const int32_t n = runCount();
    m_component.resize(static_cast<size_t>(n));
    m_sizes.clear();
    m_values.clear();
    // At most one component per run; pages that are never written cost nothing.
    reserveIfPossible(m_sizes, static_cast<size_t>(n));
    reserveIfPossible(m_values, static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const int32_t r = m_parent[m_parent[i]];
        m_parent[i] = r;
        if (r == i) {
            m_component[i] = static_cast<int32_t>(m_sizes.size());
            m_sizes.push_back(0);
            m_values.push_back(m_runs[i].value);
        } else {
            m_component[i] = m_component[r];
        }
        m_sizes[m_component[i]] += m_runs[i].x1 - m_runs[i].x0;
    }
    return static_cast<int32_t>(m_sizes.size());
}

int32_t RunComponents::runAt(int32_t x, int32_t y) const {
    if (y < 0 || y >= rows()) return -1;
    const auto first = m_runs.begin() + m_rowStart[y], last = m_runs.begin() + m_rowStart[y + 1];
    // The first run ending right of x.
    const auto it = std::upper_bound(first, last, x,
                                     [](int32_t col, const Run& r) { return col < r.x1; });
    if (it == last || it->x0 > x) return -1;
    return static_cast<int32_t>(it - m_runs.begin());
}
