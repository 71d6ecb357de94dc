#include "ZORVSEStrokeReach.h"

#include <opencv2/imgproc/imgproc_c.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ZORVSEImage.h"
#include "ZORVSELabels.h"
#include "ZORVSEReachContest.h"
#include "ZORVSEReachTightening.h"
#include "ZORVSEReachWidening.h"

namespace {

// A pixel goes with the painted ones when its colour lies within this
// distance (8-bit RGB, Euclidean) of their mean, widened by kSpreadFactor
// times their own spread about it.
constexpr double kColourTolerance = 16.0;
constexpr double kSpreadFactor = 2.0;
// A step between neighbours whose squared colour difference is more than
// this many times the picture's mean is an edge the reach does not cross.
constexpr double kEdgeFactor = 3.0;
// The reach may change at most this share of the shown object's pixels
// (removing) or add this share of it (adding); beyond, it is asked again
// with the tolerances scaled by the next factor, and at the last it stays a
// local touch. Chosen on the development sets with bench/refine (0.4 / 1.0
// and 0.15 / 0.4 do worse on the COCO photos). An adding reach runs through
// the background, which goes on past the missed part as far as the colours
// allow: it gets the smaller share (0.2, 0.4 and 0.6 do worse on the COCO
// photos with the reach's band loosened).
constexpr double kMostRemoved = 0.25;
constexpr double kMostAdded = 0.3;
constexpr double kStrictness[] = {1.0, 0.7, 0.5};
// The reach stays within this share of the picture's longer side of the
// painted pixels' box, on every side.
constexpr double kReachShare = 0.25;
// The stroke is a local touch when a pixel that already has the brush's label
// lies within this many working pixels of a painted one, at least kNearMin.
// The distance scales with the brush (the radius of a disc of the painted
// area): a brush is near the boundary when its own width away from it.
constexpr int kNearMin = 2;
// The margin the engine leaves around a brush's probable labels for its
// working region: the loosened pixels stay inside it.
constexpr int kLooseMargin = 10;
// A brush near the boundary reaches along the edge only, over the pixels no
// farther from the brush's own label than its nearness distance: the width
// of the error strip it landed in (twice that, or a loosened band beside the
// strip, do worse on the COCO photos).
constexpr int kStripFactor = 1;
// Along the edge the reach stays within this share of the picture's longer
// side of the painted pixels' box. A long strip costs the cut a long band at
// full size: the far reach's 0.25 gains a few clicks on the COCO photos but
// takes a background brush along a 12 MP rim half as long again; 0.05 loses
// more on both sets.
constexpr double kStripReachShare = 0.1;

struct Painted {
    std::vector<int> seeds;  // painted pixels the previous result disagrees with
    int count = 0;           // every painted pixel
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};

Painted findPainted(const IplImage* marks, const IplImage* previous, uint8_t painted, bool adding) {
    Painted p;
    for (int y = 0; y < marks->height; ++y) {
        const uint8_t* l = ZORV_Row(marks, y);
        const uint8_t* prev = ZORV_Row(previous, y);
        for (int x = 0; x < marks->width; ++x) {
            if (l[x] != painted) continue;
            ++p.count;
            p.x0 = std::min(p.x0, x);
            p.y0 = std::min(p.y0, y);
            p.x1 = std::max(p.x1, x);
            p.y1 = std::max(p.y1, y);
            if ((prev[x] != 0) != adding) p.seeds.push_back(y * marks->width + x);
        }
    }
    return p;
}

// Whether a pixel the previous result already gives the brush's label lies
// within `margin` (chessboard distance) of a painted pixel.
bool nearBoundary(const IplImage* marks, const IplImage* previous, const Painted& p,
                  uint8_t painted, bool adding, int margin) {
    const int w = marks->width, h = marks->height;
    const int bx0 = std::max(0, p.x0 - margin), by0 = std::max(0, p.y0 - margin);
    const int bx1 = std::min(w - 1, p.x1 + margin), by1 = std::min(h - 1, p.y1 + margin);
    for (int y = by0; y <= by1; ++y) {
        const uint8_t* prev = ZORV_Row(previous, y);
        for (int x = bx0; x <= bx1; ++x) {
            if ((prev[x] != 0) != adding) continue;  // still wrong there
            const int ya = std::max(0, y - margin), yb = std::min(h - 1, y + margin);
            const int xa = std::max(0, x - margin), xb = std::min(w - 1, x + margin);
            for (int v = ya; v <= yb; ++v) {
                const uint8_t* l = ZORV_Row(marks, v);
                for (int u = xa; u <= xb; ++u)
                    if (l[u] == painted) return true;
            }
        }
    }
    return false;
}

struct Colour {
    double c[3] = {0, 0, 0};
};

double squaredStep(const uint8_t* a, const uint8_t* b) {
    double d = 0;
    for (int k = 0; k < 3; ++k) {
        const double e = static_cast<double>(a[k]) - b[k];
        d += e * e;
    }
    return d;
}

// Mean squared colour step between 4-neighbours inside the box: the
// picture's usual contrast, which an edge stands out of.
double meanSquaredStep(const IplImage* picture, int x0, int y0, int x1, int y1) {
    double sum = 0;
    long long n = 0;
    for (int y = y0; y <= y1; ++y) {
        const uint8_t* row = ZORV_Row(picture, y);
        const uint8_t* below = y < y1 ? ZORV_Row(picture, y + 1) : nullptr;
        for (int x = x0; x <= x1; ++x) {
            if (x < x1) {
                sum += squaredStep(row + 3 * x, row + 3 * x + 3);
                ++n;
            }
            if (below != nullptr) {
                sum += squaredStep(row + 3 * x, below + 3 * x);
                ++n;
            }
        }
    }
    return n > 0 ? sum / static_cast<double>(n) : 0.0;
}

double squaredDistance(const uint8_t* pixel, const Colour& mean) {
    double d = 0;
    for (int k = 0; k < 3; ++k) {
        const double e = pixel[k] - mean.c[k];
        d += e * e;
    }
    return d;
}

// Around the reach, within a margin of its pixels, the pixels the previous
// result gave the wrong label are no longer fixed to it: the cut weighs them
// with the reached ones, so that the wrong region's parts the colours did not
// take in go with it or stay, as the picture says. Only a band along the
// reach is loosened, not its box: a long reach beside the right region (a
// shadow along a wing) would otherwise open all of it to the cut.
void loosenAround(IplImage* labels, const std::vector<int>& reached, bool adding) {
    const int w = labels->width, h = labels->height;
    IplImage* near = ZORV_CreateMask(w, h, "loosenAround", 0);
    if (near == nullptr) return;
    cvZero(near);
    for (int i : reached) ZORV_Row(near, i / w)[i % w] = 255;
    IplConvKernel* square = cvCreateStructuringElementEx(2 * kLooseMargin + 1, 2 * kLooseMargin + 1,
                                                         kLooseMargin, kLooseMargin, CV_SHAPE_RECT);
    cvDilate(near, near, square, 1);
    cvReleaseStructuringElement(&square);
    const uint8_t fixedWrong = adding ? LABEL_BG : LABEL_FG;
    const uint8_t loose = adding ? LABEL_PR_BG : LABEL_PR_FG;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = ZORV_Row(labels, y);
        const uint8_t* n = ZORV_Row(near, y);
        for (int x = 0; x < w; ++x)
            if (n[x] != 0 && row[x] == fixedWrong) row[x] = loose;
    }
    ZORV_ReleaseImage(&near);
}

struct Area {
    int x0, y0, x1, y1;  // inclusive
};

// The pixels of the area within `margin` (chessboard distance) of one the
// previous result gives the brush's label: the strip along the shown
// boundary that a brush near it may reach.
class EdgeStrip {
  public:
    EdgeStrip(const IplImage* previous, bool adding, int margin, const Area& area)
        : m_x0(std::max(0, area.x0 - margin)), m_y0(std::max(0, area.y0 - margin)) {
        const int x1 = std::min(previous->width - 1, area.x1 + margin);
        const int y1 = std::min(previous->height - 1, area.y1 + margin);
        m_mask = ZORV_CreateMask(x1 - m_x0 + 1, y1 - m_y0 + 1, "EdgeStrip", 0);
        if (m_mask == nullptr) return;
        for (int y = m_y0; y <= y1; ++y) {
            const uint8_t* prev = ZORV_Row(previous, y);
            uint8_t* s = ZORV_Row(m_mask, y - m_y0);
            for (int x = m_x0; x <= x1; ++x) s[x - m_x0] = (prev[x] != 0) == adding ? 255 : 0;
        }
        IplConvKernel* square = cvCreateStructuringElementEx(2 * margin + 1, 2 * margin + 1, margin,
                                                             margin, CV_SHAPE_RECT);
        cvDilate(m_mask, m_mask, square, 1);
        cvReleaseStructuringElement(&square);
    }
    ~EdgeStrip() { ZORV_ReleaseImage(&m_mask); }
    EdgeStrip(const EdgeStrip&) = delete;
    EdgeStrip& operator=(const EdgeStrip&) = delete;

    bool made() const { return m_mask != nullptr; }
    // (x, y) in picture coordinates, inside the area.
    bool contains(int x, int y) const { return ZORV_Row(m_mask, y - m_y0)[x - m_x0] != 0; }

  private:
    int m_x0, m_y0;
    IplImage* m_mask = nullptr;
};

// The 4-connected pixels from the seeds, inside the area (and inside the
// strip when there is one), that the previous result gives the wrong label,
// whose colour lies within sqrt(limit) of the paint's mean and that are
// reached without a step above sqrt(edge). The seeds themselves are not
// listed.
std::vector<int> flood(const IplImage* previous, const IplImage* picture, const IplImage* marks,
                       const std::vector<int>& seeds, const Area& area, const Colour& mean,
                       double limit, double edge, bool adding, uint8_t painted,
                       const EdgeStrip* strip) {
    const int w = previous->width, h = previous->height;
    std::vector<uint8_t> seen(static_cast<size_t>(w) * h, 0);
    std::vector<int> queue(seeds);
    for (int s : queue) seen[s] = 1;
    for (size_t head = 0; head < queue.size(); ++head) {
        const int i = queue[head], x = i % w, y = i / w;
        const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto& q : next) {
            const int u = q[0], v = q[1];
            if (u < area.x0 || u > area.x1 || v < area.y0 || v > area.y1) continue;
            const int j = v * w + u;
            if (seen[j]) continue;
            seen[j] = 1;
            if ((ZORV_Row(previous, v)[u] != 0) == adding) continue;   // right already
            if (ZORV_Row(marks, v)[u] == painted) continue;            // painted, and right
            if (strip != nullptr && !strip->contains(u, v)) continue;  // off the edge
            const uint8_t* colour = ZORV_Row(picture, v) + 3 * u;
            if (squaredDistance(colour, mean) > limit) continue;
            if (squaredStep(colour, ZORV_Row(picture, y) + 3 * x) > edge) continue;
            queue.push_back(j);
        }
    }
    queue.erase(queue.begin(), queue.begin() + static_cast<ptrdiff_t>(seeds.size()));
    return queue;
}

}  // namespace

int widenStrokeReach(IplImage* labels, const IplImage* marks, const IplImage* previous,
                     const IplImage* picture, int32_t strokeType) {
    if (strokeType != STROKE_BRUSH_FG && strokeType != STROKE_BRUSH_BG) return 0;
    if (labels == nullptr || marks == nullptr || previous == nullptr || picture == nullptr)
        return 0;
    const int w = labels->width, h = labels->height;
    if (marks->width != w || marks->height != h || previous->width != w || previous->height != h ||
        picture->width != w || picture->height != h || picture->nChannels != 3)
        return 0;
    const bool adding = strokeType == STROKE_BRUSH_FG;
    const uint8_t painted = adding ? LABEL_FG : LABEL_BG;
    const uint8_t probable = adding ? LABEL_PR_FG : LABEL_PR_BG;

    const Painted p = findPainted(marks, previous, painted, adding);
    if (p.seeds.empty()) return 0;
    const int radius = static_cast<int>(std::sqrt(p.count / 3.14159265));
    const int nearness = std::max(kNearMin, radius);
    const bool alongEdge = nearBoundary(marks, previous, p, painted, adding, nearness);

    Colour mean;
    for (int s : p.seeds)
        for (int k = 0; k < 3; ++k) mean.c[k] += ZORV_Row(picture, s / w)[3 * (s % w) + k];
    for (double& c : mean.c) c /= static_cast<double>(p.seeds.size());
    double spread = 0;
    for (int s : p.seeds) spread += squaredDistance(ZORV_Row(picture, s / w) + 3 * (s % w), mean);
    spread = std::sqrt(spread / static_cast<double>(p.seeds.size()));
    const int reach =
        static_cast<int>((alongEdge ? kStripReachShare : kReachShare) * std::max(w, h));
    const Area area{std::max(0, p.x0 - reach), std::max(0, p.y0 - reach),
                    std::min(w - 1, p.x1 + reach), std::min(h - 1, p.y1 + reach)};
    // A brush near the boundary landed in a strip along the edge: it fixes
    // the strip as far as it runs, and no more of the region beside it.
    std::unique_ptr<EdgeStrip> strip;
    if (alongEdge) {
        strip = std::make_unique<EdgeStrip>(previous, adding, kStripFactor * nearness, area);
        if (!strip->made()) return 0;
    }
    const double step = meanSquaredStep(picture, area.x0, area.y0, area.x1, area.y1);
    // A reach larger than its share of the shown object took in what the
    // picture barely tells apart from the paint (a white counter and the
    // white sink on it): the colours and edges are asked again, stricter.
    int64_t objects = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* prev = ZORV_Row(previous, y);
        for (int x = 0; x < w; ++x) objects += prev[x] != 0;
    }
    const double cap = (adding ? kMostAdded : kMostRemoved) * static_cast<double>(objects);
    const auto toleranceAt = [&](double strictness) {
        return strictness * (kColourTolerance + kSpreadFactor * spread);
    };
    const auto floodAt = [&](double strictness) {
        const double tolerance = toleranceAt(strictness);
        return flood(previous, picture, marks, p.seeds, area, mean, tolerance * tolerance,
                     strictness * strictness * kEdgeFactor * step, adding, painted, strip.get());
    };
    // A removing reach keeps only what the paint joins more smoothly than
    // the object's other colours do (ZORVSEReachContest.h). An adding
    // reach runs through the background, whose other colours say nothing
    // of where the missed part ends: there the contest loses on the COCO
    // photos.
    const auto contested = [&](const std::vector<int>& found, double strictness) {
        if (adding) return found;
        const double tolerance = toleranceAt(strictness);
        ReachContest contest{area.x0, area.y0, area.x1, area.y1, {}, tolerance * tolerance,
                             adding};
        std::copy(std::begin(mean.c), std::end(mean.c), contest.mean);
        return contestReach(found, p.seeds, previous, picture, contest);
    };
    std::vector<int> reached;
    RefusedFlood refused;
    for (double strictness : kStrictness) {
        const std::vector<int> found = floodAt(strictness);
        reached = contested(found, strictness);
        const bool trimmed = trimmedAtTheRim(found.size(), reached.size(), p.count);
        // A tighter removing reach that shrank less than its tolerance still
        // runs into the object (ZORVSEReachTightening.h).
        if (!adding && tighterReachKeepsLeak(refused, found.size(), strictness)) {
            refused = RefusedFlood{found.size(), strictness, true};
            reached.clear();
            continue;
        }
        if (static_cast<double>(reached.size()) <= cap) {
            // A far reach at the first strictness may have stopped inside
            // its region (ZORVSEReachWidening.h).
            if (strictness == kStrictness[0] && !alongEdge && !found.empty() &&
                reached.size() == found.size()) {
                const std::vector<int> wider = floodAt(kWiderReach * strictness);
                if (takeWiderReach(found.size(), wider.size(), cap))
                    reached = contested(wider, kWiderReach * strictness);
            }
            break;
        }
        refused = RefusedFlood{found.size(), strictness, trimmed};
        reached.clear();
    }
    int added = 0;
    for (int j : reached) {
        uint8_t& label = ZORV_Row(labels, j / w)[j % w];
        if (label == painted) continue;
        if (label != probable) ++added;
        label = probable;
    }
    reached.insert(reached.end(), p.seeds.begin(), p.seeds.end());
    // Along the edge the reached strip is all the cut may change: opening the
    // right region beside it would move the boundary away from the click.
    if (added > 0 && !alongEdge) loosenAround(labels, reached, adding);
    return added;
}

namespace {

// The nearest working pixel of each full-size one along a side of `full`
// pixels sampled from `working` ones, as nearest-neighbour resizing picks it.
std::vector<int> nearestSource(int full, int working) {
    const double step = 1.0 / (static_cast<double>(full) / working);
    std::vector<int> source(static_cast<size_t>(full));
    for (int i = 0; i < full; ++i)
        source[i] = std::min(working - 1, static_cast<int>(std::floor(i * step)));
    return source;
}

}  // namespace

void markReach(IplImage* fullMarks, const IplImage* labels, const IplImage* marks) {
    if (fullMarks == nullptr || labels == nullptr || marks == nullptr) return;
    const int w = labels->width, h = labels->height;
    if (marks->width != w || marks->height != h) return;
    // Working pixels the marks left at 0 but the reach made probable, and
    // their box: only the full-size pixels sampled from it can change.
    IplImage* reach = ZORV_CreateMask(w, h, "markReach", 0);
    if (reach == nullptr) return;
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const uint8_t* l = ZORV_Row(labels, y);
        const uint8_t* m = ZORV_Row(marks, y);
        uint8_t* r = ZORV_Row(reach, y);
        for (int x = 0; x < w; ++x) {
            r[x] = m[x] == LABEL_UNKNOWN && (l[x] == LABEL_PR_BG || l[x] == LABEL_PR_FG) ? l[x] : 0;
            if (r[x] == 0) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    const std::vector<int> columns = nearestSource(fullMarks->width, w);
    const std::vector<int> rows = nearestSource(fullMarks->height, h);
    for (int y = 0; y < fullMarks->height && x1 >= 0; ++y) {
        if (rows[y] < y0 || rows[y] > y1) continue;
        const uint8_t* r = ZORV_Row(reach, rows[y]);
        uint8_t* out = ZORV_Row(fullMarks, y);
        for (int x = 0; x < fullMarks->width; ++x) {
            if (columns[x] < x0 || columns[x] > x1) continue;
            const uint8_t code = r[columns[x]];
            if (out[x] == LABEL_UNKNOWN && code != 0) out[x] = code;
        }
    }
    ZORV_ReleaseImage(&reach);
}
