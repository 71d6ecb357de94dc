// The search's edge costs for small colour differences, looked up instead of
// computed: one square root per squared difference and step length, taken
// with edgeCostOfSquares, so a looked-up cost is the computed one bit for bit.
// Photographs have mostly small differences between neighbours; larger ones
// are computed as before.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "EdgeCost.h"

class EdgeCostTable {
  public:
    // The table grows with the picture up to kMostEntries per step length,
    // so that filling it stays a small part of the search.
    EdgeCostTable(double a, int64_t pixels)
        : m_entries(static_cast<int>(
              std::min<int64_t>(kMostEntries, std::max<int64_t>(kFewestEntries, pixels / 4)))),
          m_cost(2 * static_cast<size_t>(m_entries)) {
        for (int c2 = 0; c2 < m_entries; ++c2) {
            m_cost[c2] = edgeCostOfSquares(1.0, c2, a);
            m_cost[m_entries + c2] = edgeCostOfSquares(2.0, c2, a);
        }
    }

    // Offset of a step of squared length d2 (1 or 2) for cost().
    int offset(double d2) const { return d2 == 1.0 ? 0 : m_entries; }

    // The cost of a step with squared length d2 (offset(d2) given) and
    // squared colour difference c2.
    double cost(int offset, double d2, int c2, double a) const {
        return c2 < m_entries ? m_cost[offset + c2] : edgeCostOfSquares(d2, c2, a);
    }

  private:
    static constexpr int64_t kFewestEntries = 64;
    static constexpr int64_t kMostEntries = 4096;
    int m_entries;
    std::vector<double> m_cost;  // side steps, then diagonal steps
};
