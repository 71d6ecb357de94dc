// The flow graph of the boundary band at full resolution. Its nodes are the
// band's pixels only (BandLayout's numbering), with the neighbours that lie in
// the band: the cut is the one of the band's whole bounding box, whose other
// pixels would carry no arc and no terminal capacity.
//
// The rings are tied to their side far harder (1000) than all the links of a
// pixel can pull (at most 6.83 times the smoothness weight, which is at most
// 50), so no minimum cut ever moves a ring pixel. A ring's link to an
// undecided pixel is therefore that pixel's terminal capacity towards the
// ring's side, and the ring pixels themselves are left out of the flow: the
// cut of the undecided pixels is the same, and the solver never pushes flow
// through them.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ZORVSEBandLayout.h"
#include "ZORVSEGraph.h"
#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSELabels.h"
#include "ZORVSEMarker.h"
#include "ZORVSEMemory.h"
#include "ZORVSEOutlineLean.h"
#include "ZORVSETeam.h"

namespace {

// Terminal capacity that ties the rings to their side, and the largest
// smoothness weight: no minimum cut can move a ring pixel.
constexpr double kRingLink = 1000.0;
constexpr double kMaxLambda = 50.0;
// Diagonal neighbours are sqrt(2) apart (the working graph's factor).
constexpr double kDiagonalFactor = 0.7071067932881648;
constexpr int kTableSize = 256;

// Band graphs from this many nodes on are solved in blocks of node ids (box
// rows), one block per available core up to kMaxBandBlocks: there the
// block-parallel solver gives the serial cut in well under the serial time
// (about 2x on 2 cores, 3-4x on 8 for the bands of 2 and 12 MP pictures).
// A brush's band at 12 MP has only about 50 000 nodes but is as hard as a
// box's: 50-80 ms serially, 25-30 ms in blocks. Smaller bands solve in a
// few milliseconds; threads would not pay.
constexpr int32_t kParallelBandNodes = 20000;
constexpr int kMaxBandBlocks = 8;

int bandSolverBlocks(int32_t nodes) {
    if (nodes < kParallelBandNodes) return 0;
    return std::min(maxThreads(), kMaxBandBlocks);
}

// Offsets of the eight neighbours in the neighbour table's order (left,
// upper-left, up, upper-right, right, lower-right, down, lower-left); the
// first four are a node's own arc slots.
constexpr int kSlotDx[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
constexpr int kSlotDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};

inline const unsigned char* pixelAt(const IplImage* image, int x, int y) {
    return ZORV_Row(image, y) + 3 * x;
}

// The capacity of the link between pixels c and q: straight or diagonal.
inline float linkCap(const float* table, const unsigned char* c, const unsigned char* q,
                     bool straight, double lambda, float diagonal) {
    const float t0 = table[std::abs(c[0] - q[0])];
    const float t1 = table[std::abs(c[1] - q[1])];
    const float t2 = table[std::abs(c[2] - q[2])];
    return straight ? static_cast<float>(static_cast<double>(t0) * t1 * lambda * t2)
                    : t0 * t1 * diagonal * t2;
}

// The terminal capacities of the samples seen last, by sample: neighbouring
// band pixels often share their colour, and each pair costs ten
// exponentials. Values are exactly those of the models; one cache a thread.
class TerminalCache {
  public:
    TerminalCache(const ZORVSEColorModel& fg, const ZORVSEColorModel& bg) : m_fg(fg), m_bg(bg) {}

    // (capSource, capSink) of the sample of three bytes.
    void get(unsigned char a, unsigned char b, unsigned char c, float* capSource, float* capSink) {
        const uint32_t key = kFilled | a | (uint32_t{b} << 8) | (uint32_t{c} << 16);
        Entry& e = m_entries[((key * 2654435761u) >> 20) & (kEntries - 1)];
        if (e.key != key) {
            pixelVal s;
            s.ch0 = a;
            s.ch1 = b;
            s.ch2 = c;
            e.key = key;
            e.capSource = -static_cast<float>(std::log(m_bg.GMMProb(s)));
            e.capSink = -static_cast<float>(std::log(m_fg.GMMProb(s)));
        }
        *capSource = e.capSource;
        *capSink = e.capSink;
    }

  private:
    static constexpr uint32_t kFilled = 1u << 24;
    static constexpr int kEntries = 4096;
    struct Entry {
        uint32_t key = 0;  // the sample's bytes and kFilled; 0 while empty
        float capSource = 0, capSink = 0;
    };
    const ZORVSEColorModel& m_fg;
    const ZORVSEColorModel& m_bg;
    Entry m_entries[kEntries];
};

}  // namespace

int ZORVSEHybrid::constructGraphTrimapZORV(const BandLayout& band) {
    const int32_t n = band.nodeCount();
    m_trimapGraph = new ZORVSEGraph(n, ZORVSEGraph::NeighbourTable{}, bandSolverBlocks(n));
    ZORVSEGraph* graph = m_trimapGraph;
    if (graph->m_nodes == nullptr || graph->m_caps == nullptr || graph->neighbourTable() == nullptr)
        return 1;
    graph->reset();
    graph->addNode(n);

    float* table = static_cast<float*>(
        ZORV_Malloc_Msg(kTableSize * sizeof(float), "constructGraphTrimapZORV", 2385));
    if (table == nullptr) return 1;
    for (int k = 0; k < kTableSize; ++k) table[k] = std::exp(static_cast<float>(-m_beta * k * k));

    const IplImage* picture = ZORVSEMarker::m_originalImage;
    const bool grey = ZORVSEMarker::m_isGreyScale;
    const IplImage* texHor = ZORVSEMarker::m_texHor;
    const IplImage* texVer = ZORVSEMarker::m_texVer;
    const ZORVSEColorModel& fg = m_fgModel;
    const ZORVSEColorModel& bg = m_bgModel;
    const double lambda = m_lambda;
    assert(lambda <= kMaxLambda && (4.0 + 4.0 * kDiagonalFactor) * kMaxLambda < kRingLink);
    const float diagonal = static_cast<float>(lambda * kDiagonalFactor);
    const int32_t none = graph->sentinelNode();
    int32_t* neighbours = graph->neighbourTable();
    // An outline's band leans towards its line, read from the gesture's marks.
    // The lean was set per working pixel; a picture pixel is smaller, and the
    // band as many more of them wide.
    const IplImage* marks = m_gestureMarks;
    const float lean = m_outlineLean * static_cast<float>(ZORVSEMarker::m_srcImage->width) /
                       static_cast<float>(ZORVSEMarker::m_originalWidth);
    const bool leaning = lean > 0.0f && marks != nullptr &&
                         marks->width == ZORVSEMarker::m_originalWidth &&
                         marks->height == ZORVSEMarker::m_originalHeight;

    // Rows carry very different numbers of band pixels (a row along the
    // object's top edge is band from end to end): rows are handed out in
    // small batches. Each thread keeps a cache of its own.
    const int team = teamFor(n, kGrainHeavy);
    std::vector<std::unique_ptr<TerminalCache>> caches(static_cast<size_t>(team));
    parallelForDynamic(team, band.ymin, band.ymax + 1, 8, [&](int y) {
        std::unique_ptr<TerminalCache>& terminals = caches[static_cast<size_t>(threadIndex())];
        if (!terminals) terminals.reset(new TerminalCache(fg, bg));
        // A cancelled segmentation builds nothing more; the graph is not solved.
        if (ZORVSEMarker::m_exitApp.load(std::memory_order_relaxed)) return;
        const int32_t* cols = band.columns(y);
        const int32_t base = band.rowStart(y), count = band.columnCount(y);
        int32_t* rowTable = neighbours + 8 * static_cast<int64_t>(base);
        band.rowNeighbours(y, none, rowTable);
        for (int32_t k = 0; k < count; ++k) {
            const int x = cols[k];
            const int32_t node = base + k;
            const unsigned char* c = pixelAt(picture, x, y);
            float* pairs = graph->arcPairs(node);
            const int32_t* slots = rowTable + 8 * k;
            if (band.code(node) != kTrimapUndecided) {
                // A ring pixel: its links to the undecided pixels are folded
                // into theirs; it joins no arc.
                for (int s = 0; s < 4; ++s) pairs[2 * s] = pairs[2 * s + 1] = kAbsentCap;
                continue;
            }
            // The sample: the colour, or in grey mode the grey value and the textures.
            unsigned char second = c[1], third = c[2];
            if (grey) {
                const int wx = band.columnOf(x), wy = band.rowOf(y);
                second = ZORV_Row(texHor, wy)[wx];
                third = ZORV_Row(texVer, wy)[wx];
            }
            float capSource, capSink;
            terminals->get(c[0], second, third, &capSource, &capSink);
            if (leaning) leanTowardsLine(lean, ZORV_Row(marks, y)[x], capSource, capSink);
            // Links to the eight neighbours: arcs to the undecided ones on the
            // left and above (both ways alike); a link to a ring pixel is
            // that ring's side pulling on this pixel, a terminal capacity.
            for (int s = 0; s < 8; ++s) {
                const int32_t q = slots[s];
                const bool arc = q != none && band.code(q) == kTrimapUndecided;
                if (s < 4 && !arc) pairs[2 * s] = pairs[2 * s + 1] = kAbsentCap;
                if (q == none || (s >= 4 && arc)) continue;
                const float cap =
                    linkCap(table, c, pixelAt(picture, x + kSlotDx[s], y + kSlotDy[s]), s % 2 == 0,
                            lambda, diagonal);
                if (arc)
                    pairs[2 * s] = pairs[2 * s + 1] = cap;
                else if (band.code(q) == kTrimapForeground)
                    capSource += cap;
                else
                    capSink += cap;
            }
            graph->addtWeights(node, capSource, capSink);
        }
    });
    graph->fillArcPairs(n);
    ZORV_Free_Msg(table, "constructGraphTrimapZORV", 2631);
    return ZORVSEMarker::m_exitApp.load() ? kBandCancelled : 0;
}
