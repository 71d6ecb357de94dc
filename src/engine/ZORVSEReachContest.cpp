#include "ZORVSEReachContest.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ZORVSEImage.h"

namespace {

// The object's side starts this far behind the paint, in summed colour
// differences (8-bit RGB, Euclidean): a reached pixel leaves the reach only
// when the object's side joins it clearly more smoothly. Chosen on both
// development sets with bench/refine: 200 to 300 gain on both (250 the most
// on the COCO photos); 0 loses on both, 40 and 100 on the pets, 350 on the
// COCO photos.
constexpr int kRegionHandicap = 250;
// The largest cost of one step, rounded: the span of the bucket queue.
constexpr int kMostStep = 442;

enum Owner : uint8_t { kNone = 0, kPaint = 1, kRegion = 2 };

double squaredDistance(const uint8_t* pixel, const double* mean) {
    double d = 0;
    for (int k = 0; k < 3; ++k) {
        const double e = pixel[k] - mean[k];
        d += e * e;
    }
    return d;
}

int stepCost(const uint8_t* a, const uint8_t* b) {
    double d = 0;
    for (int k = 0; k < 3; ++k) {
        const double e = static_cast<double>(a[k]) - b[k];
        d += e * e;
    }
    return static_cast<int>(std::lround(std::sqrt(d)));
}

class Contest {
  public:
    Contest(const IplImage* previous, const IplImage* picture, const ReachContest& c)
        : m_previous(previous),
          m_picture(picture),
          m_c(c),
          m_w(c.x1 - c.x0 + 1),
          m_h(c.y1 - c.y0 + 1),
          m_owner(static_cast<size_t>(m_w) * m_h, kNone),
          m_cost(static_cast<size_t>(m_w) * m_h, -1),
          m_buckets(kMostStep + 1) {}

    // The object's side: the pixels of the wrong label whose colour, and
    // that of every 8-neighbour of the wrong label, the paint's leaves out
    // (a lone odd pixel in a textured wrong region claims nothing).
    bool seedRegion() {
        std::vector<uint8_t> unlike(m_owner.size(), 0);
        for (int y = m_c.y0; y <= m_c.y1; ++y)
            for (int x = m_c.x0; x <= m_c.x1; ++x)
                unlike[local(x, y)] = wrong(x, y) && squaredDistance(ZORV_Row(m_picture, y) + 3 * x,
                                                                     m_c.mean) > m_c.limit;
        bool any = false;
        for (int y = m_c.y0; y <= m_c.y1; ++y)
            for (int x = m_c.x0; x <= m_c.x1; ++x) {
                if (!unlike[local(x, y)] || !allUnlike(unlike, x, y)) continue;
                start(local(x, y), kRegion, kRegionHandicap);
                any = true;
            }
        return any;
    }

    void seedPaint(const std::vector<int>& seeds, int width) {
        for (int s : seeds) {
            const int x = s % width, y = s / width;
            if (x >= m_c.x0 && x <= m_c.x1 && y >= m_c.y0 && y <= m_c.y1)
                start(local(x, y), kPaint, 0);
        }
    }

    // Dial's algorithm: the buckets hold the pixels by their cost modulo the
    // span of one step.
    void run() {
        std::vector<uint8_t> done(m_owner.size(), 0);
        std::vector<int> now;
        for (int d = 0; m_pending > 0; ++d) {
            std::vector<int>& bucket = m_buckets[d % (kMostStep + 1)];
            while (!bucket.empty()) {
                // A tie goes to the paint.
                std::stable_partition(bucket.begin(), bucket.end(),
                                      [&](int i) { return m_owner[i] == kPaint; });
                now.clear();
                now.swap(bucket);
                m_pending -= now.size();
                for (int i : now) {
                    if (done[i] || m_cost[i] != d) continue;
                    done[i] = 1;
                    grow(i, d, done);
                }
            }
        }
    }

    bool paintWins(int x, int y) const { return m_owner[local(x, y)] == kPaint; }

  private:
    int local(int x, int y) const { return (y - m_c.y0) * m_w + (x - m_c.x0); }
    bool wrong(int x, int y) const { return (ZORV_Row(m_previous, y)[x] != 0) != m_c.adding; }

    bool allUnlike(const std::vector<uint8_t>& unlike, int x, int y) const {
        for (int v = std::max(m_c.y0, y - 1); v <= std::min(m_c.y1, y + 1); ++v)
            for (int u = std::max(m_c.x0, x - 1); u <= std::min(m_c.x1, x + 1); ++u)
                if (wrong(u, v) && !unlike[local(u, v)]) return false;
        return true;
    }

    void start(int i, Owner owner, int cost) {
        m_owner[i] = owner;
        m_cost[i] = cost;
        m_buckets[cost].push_back(i);
        ++m_pending;
    }

    void grow(int i, int d, const std::vector<uint8_t>& done) {
        const int x = m_c.x0 + i % m_w, y = m_c.y0 + i / m_w;
        const uint8_t* here = ZORV_Row(m_picture, y) + 3 * x;
        const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto& q : next) {
            const int u = q[0], v = q[1];
            if (u < m_c.x0 || u > m_c.x1 || v < m_c.y0 || v > m_c.y1 || !wrong(u, v)) continue;
            const int j = local(u, v);
            if (done[j]) continue;
            const int cost = d + stepCost(here, ZORV_Row(m_picture, v) + 3 * u);
            if (m_cost[j] >= 0 && m_cost[j] <= cost) continue;
            m_cost[j] = cost;
            m_owner[j] = m_owner[i];
            m_buckets[cost % (kMostStep + 1)].push_back(j);
            ++m_pending;
        }
    }

    const IplImage* m_previous;
    const IplImage* m_picture;
    ReachContest m_c;
    int m_w, m_h;
    std::vector<uint8_t> m_owner;
    std::vector<int> m_cost;
    std::vector<std::vector<int>> m_buckets;
    size_t m_pending = 0;
};

}  // namespace

std::vector<int> contestReach(const std::vector<int>& reached, const std::vector<int>& seeds,
                              const IplImage* previous, const IplImage* picture,
                              const ReachContest& contest) {
    if (reached.empty() || previous == nullptr || picture == nullptr) return reached;
    if (contest.x1 < contest.x0 || contest.y1 < contest.y0) return reached;
    Contest c(previous, picture, contest);
    if (!c.seedRegion()) return reached;
    c.seedPaint(seeds, previous->width);
    c.run();
    const int w = previous->width;
    std::vector<int> kept;
    kept.reserve(reached.size());
    for (int j : reached)
        if (c.paintWins(j % w, j / w)) kept.push_back(j);
    return kept;
}
