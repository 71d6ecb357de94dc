// The flow graph of a cut: contrast-sensitive n-links of the working picture
// (computed once per picture) and, per cut, the t-links from the labels and
// colour models.
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "ZORVSEGraph.h"
#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSELabels.h"
#include "ZORVSEMarker.h"
#include "ZORVSEMemory.h"
#include "ZORVSEOutlineLean.h"
#include "ZORVSETeam.h"

namespace {

// Diagonal neighbours are sqrt(2) apart: their weight is scaled by (slightly
// above) 1/sqrt(2).
constexpr double kDiagonalFactor = 0.7071067932881648;
// A contrast sum at or below this is a flat picture: beta = 0.
constexpr double kFlatContrast = 2.220446049250313e-16;
// exp(-beta * d^2) for every channel difference d of 8-bit samples.
constexpr int kTableSize = 256;

enum Slot { kLeft = 0, kUpperLeft = 1, kUp = 2, kUpperRight = 3 };

inline const unsigned char* pixel(const IplImage* image, int x, int y) {
    return ZORV_Row(image, y) + 3 * x;
}

inline int squaredDistance(const unsigned char* p, const unsigned char* q) {
    int s = 0;
    for (int k = 0; k < 3; ++k) s += (p[k] - q[k]) * (p[k] - q[k]);
    return s;
}

// Sum of the squared colour distances over every unordered pair of
// 8-connected neighbours. Each thread sums its rows and adds once.
int64_t contrastSum(const IplImage* image) {
    const int w = image->width, h = image->height;
    std::atomic<int64_t> total{0};
    parallelRegion(teamFor(int64_t{w} * h, kGrainCheap), [&](int t, int threads) {
        int64_t partial = 0;
        forBlock(t, threads, 0, h, [&](int y) {
            for (int x = 0; x < w; ++x) {
                const unsigned char* p = pixel(image, x, y);
                if (x >= 1) partial += squaredDistance(p, pixel(image, x - 1, y));
                if (y >= 1) {
                    if (x >= 1) partial += squaredDistance(p, pixel(image, x - 1, y - 1));
                    partial += squaredDistance(p, pixel(image, x, y - 1));
                    if (x <= w - 2) partial += squaredDistance(p, pixel(image, x + 1, y - 1));
                }
            }
        });
        total.fetch_add(partial, std::memory_order_relaxed);
    });
    return total.load();
}

// f(p, q) = T[|dc0|] T[|dc1|] T[|dc2|], multiplied in single precision.
inline float straightWeight(const float* table, const unsigned char* p, const unsigned char* q) {
    return table[std::abs(p[0] - q[0])] * table[std::abs(p[1] - q[1])] *
           table[std::abs(p[2] - q[2])];
}

// The diagonal factor times f(p, q), multiplied in double.
inline float diagonalWeight(const float* table, const unsigned char* p, const unsigned char* q) {
    return static_cast<float>(kDiagonalFactor * table[std::abs(p[0] - q[0])] *
                              table[std::abs(p[1] - q[1])] * table[std::abs(p[2] - q[2])]);
}

// The record of pixel (x, y) of a w-column picture; absent neighbours give 0.
void fillRecord(const IplImage* image, const float* table, int x, int y, ZORVSENlinkWeights* r) {
    const int w = image->width;
    const unsigned char* p = pixel(image, x, y);
    r->w[kLeft] = x >= 1 ? straightWeight(table, p, pixel(image, x - 1, y)) : 0.0f;
    r->w[kUpperLeft] =
        (x >= 1 && y >= 1) ? diagonalWeight(table, p, pixel(image, x - 1, y - 1)) : 0.0f;
    r->w[kUp] = y >= 1 ? straightWeight(table, p, pixel(image, x, y - 1)) : 0.0f;
    r->w[kUpperRight] =
        (y >= 1 && x <= w - 2) ? diagonalWeight(table, p, pixel(image, x + 1, y - 1)) : 0.0f;
}

}  // namespace

void ZORVSEHybrid::computeNlinks() {
    const IplImage* image = ZORVSEMarker::m_srcImage;
    assert(image != nullptr && image->nChannels == 3);
    const int w = image->width, h = image->height;
    if (m_nlinkWeights != nullptr) ZORV_Free_Msg(m_nlinkWeights, "computeNlinks", 503);
    m_nlinkWeights = nullptr;

    // 1-2. beta = pairs / (2 * contrast sum): the mean contrast sets the scale.
    const int64_t sum = contrastSum(image);
    const double pairs = 4.0 * w * h - 3.0 * w - 3.0 * h + 2.0;
    const double contrast = static_cast<double>(sum);
    m_beta = contrast <= kFlatContrast ? 0.0 : pairs * (0.5 / contrast);

    const size_t records = static_cast<size_t>(w) * h;
    m_nlinkWeights = static_cast<ZORVSENlinkWeights*>(ZORV_Malloc_Msg(
        static_cast<unsigned>(records * sizeof(ZORVSENlinkWeights)), "computeNlinks", 503));
    float* table =
        static_cast<float*>(ZORV_Malloc_Msg(kTableSize * sizeof(float), "computeNlinks", 509));
    if (m_nlinkWeights == nullptr || table == nullptr) {
        // Without weights no cut can be built; segment refuses to run.
        if (m_nlinkWeights != nullptr) ZORV_Free_Msg(m_nlinkWeights, "computeNlinks", 503);
        if (table != nullptr) ZORV_Free_Msg(table, "computeNlinks", 651);
        m_nlinkWeights = nullptr;
        return;
    }

    // 3. The contrast table.
    const double beta = m_beta;
    for (int k = 0; k < kTableSize; ++k)
        table[k] = std::exp(static_cast<float>(static_cast<double>(k) * k * -beta));

    // 4. Borders on this thread (row 0, first and last column), then the interior.
    ZORVSENlinkWeights* weights = m_nlinkWeights;
    for (int x = 0; x < w; ++x) fillRecord(image, table, x, 0, &weights[x]);
    for (int y = 1; y < h; ++y) {
        fillRecord(image, table, 0, y, &weights[static_cast<size_t>(y) * w]);
        fillRecord(image, table, w - 1, y, &weights[static_cast<size_t>(y) * w + w - 1]);
    }
    parallelFor(teamFor(int64_t{w} * h, kGrainCheap / 4), 1, h, [&](int y) {
        ZORVSENlinkWeights* row = weights + static_cast<size_t>(y) * w;
        const unsigned char* p = pixel(image, 0, y);
        const unsigned char* up = pixel(image, 0, y - 1);
        for (int x = 1; x <= w - 2; ++x) {
            const unsigned char* c = p + 3 * x;
            const unsigned char* u = up + 3 * x;
            row[x].w[kLeft] = straightWeight(table, c, c - 3);
            row[x].w[kUpperLeft] = diagonalWeight(table, c, u - 3);
            row[x].w[kUp] = straightWeight(table, c, u);
            row[x].w[kUpperRight] = diagonalWeight(table, c, u + 3);
        }
    });
    ZORV_Free_Msg(table, "computeNlinks", 651);
}

namespace {

// Terminal capacity that ties a hard label to its side.
constexpr float kHardLink = 1000.0f;
// In grey mode, densities this close (in log) give the node no preference.
constexpr float kGreyTie = 1e-4f;

}  // namespace

int ZORVSEHybrid::constructGraphZORV() {
    return constructGraphZORV_Whole_Image();
}

pixelVal ZORVSEHybrid::cropSample(int x, int y) const {
    const unsigned char* c = ZORV_Row(m_cropSrcImage, y) + 3 * x;
    pixelVal s;
    s.ch0 = c[0];
    if (ZORVSEMarker::m_isGreyScale) {
        const int x0 = ZORVSEMarker::m_xMinBBox, y0 = ZORVSEMarker::m_yMinBBox;
        s.ch1 = ZORV_Row(ZORVSEMarker::m_texHor, y + y0)[x + x0];
        s.ch2 = ZORV_Row(ZORVSEMarker::m_texVer, y + y0)[x + x0];
    } else {
        s.ch1 = c[1];
        s.ch2 = c[2];
    }
    return s;
}

ZORVSEHybrid::TerminalLinks ZORVSEHybrid::terminalLinks(int x, int y) const {
    const unsigned char label = ZORV_Row(m_cropLabelImage, y)[x];
    if (label == LABEL_BG) return {0.0f, kHardLink};
    if (label == LABEL_FG) return {kHardLink, 0.0f};
    const pixelVal s = cropSample(x, y);
    const bool grey = ZORVSEMarker::m_isGreyScale;
    const double pb = std::log(m_bgModel.GMMProb(s));
    const double pf = std::log(m_fgModel.GMMProb(s));
    float capSink = static_cast<float>(-pf);
    float capSource = static_cast<float>(-pb);
    if (grey && static_cast<float>(std::fabs(pf - pb)) < kGreyTie) capSource = capSink;
    if (m_outlineLean > 0.0f)
        leanTowardsLine(m_outlineLean, ZORV_Row(m_cropInitLabel, y)[x], capSource, capSink);
    return {capSource, capSink};
}

int ZORVSEHybrid::constructGraphZORV_Whole_Image() {
    assert(m_graph != nullptr && m_cropSrcImage != nullptr && m_cropLabelImage != nullptr);
    assert(m_nlinkWeights != nullptr);
    assert(!ZORVSEMarker::m_isGreyScale ||
           (ZORVSEMarker::m_texHor != nullptr && ZORVSEMarker::m_texVer != nullptr));
    const int W = m_boundWidth, H = m_boundHeight;
    const int x0 = ZORVSEMarker::m_xMinBBox, y0 = ZORVSEMarker::m_yMinBBox;
    assert(x0 + W <= m_imageWidth && y0 + H <= m_imageHeight);
    ZORVSEGraph* graph = m_graph;
    graph->reset();
    graph->addNode(W * H);
    m_links.resize(static_cast<size_t>(W) * H);

    // 1. T-links: hard labels to their terminal, the rest from the models,
    // kept for a later re-solve (see updateGraph).
    TerminalLinks* unscaled = m_links.data();
    parallelFor(teamFor(int64_t{W} * H, kGrainMixture), 0, H, [&](int y) {
        for (int x = 0; x < W; ++x) {
            const int node = y * W + x;
            const TerminalLinks links = terminalLinks(x, y);
            unscaled[node] = links;
            graph->addtWeights(node, links.source, links.sink);
        }
    });

    // 2. N-links, four slots per node, written in place row by row; arcs stay
    // inside the region.
    const double lambda = m_lambda;
    parallelFor(teamFor(int64_t{W} * H, kGrainCheap / 4), 0, H, [&](int y) {
        const ZORVSENlinkWeights* records =
            m_nlinkWeights + static_cast<size_t>(y + y0) * m_imageWidth + x0;
        for (int x = 0; x < W; ++x) {
            float* pairs = graph->arcPairs(y * W + x);
            const float* w = records[x].w;
            const bool present[4] = {x >= 1, x >= 1 && y >= 1, y >= 1, y >= 1 && x <= W - 2};
            for (int slot = 0; slot < 4; ++slot) {
                const float c = static_cast<float>(static_cast<double>(w[slot]) * lambda);
                pairs[2 * slot] = pairs[2 * slot + 1] = present[slot] ? c : kAbsentCap;
            }
        }
    });
    graph->fillArcPairs(W * H);
    m_graphLambda = lambda;
    m_unaryScale = 1.0f;
    m_terminalsStale = false;
    return 0;
}

void ZORVSEHybrid::updateGraph() {
    assert(m_graph != nullptr && m_graphLambda > 0.0);
    const int W = m_boundWidth, H = m_boundHeight;
    const int x0 = ZORVSEMarker::m_xMinBBox, y0 = ZORVSEMarker::m_yMinBBox;
    ZORVSEGraph* graph = m_graph;
    graph->prepareResolve();

    // The n-links only ever grow: a lower weight is had by scaling the
    // terminal values up instead (the same cut, at a larger energy).
    const double lambda = m_lambda;
    const double raise = lambda > m_graphLambda ? lambda - m_graphLambda : 0.0;
    if (raise > 0.0) {
        parallelFor(teamFor(int64_t{W} * H, kGrainCheap), 0, H, [&](int y) {
            const ZORVSENlinkWeights* records =
                m_nlinkWeights + static_cast<size_t>(y + y0) * m_imageWidth + x0;
            for (int x = 0; x < W; ++x) {
                float* caps = graph->arcPairs(y * W + x);
                for (int slot = 0; slot < 4; ++slot) {
                    if (caps[2 * slot] == kAbsentCap) continue;
                    const float c =
                        static_cast<float>(static_cast<double>(records[x].w[slot]) * raise);
                    caps[2 * slot] += c;
                    caps[2 * slot + 1] += c;
                }
            }
        });
        m_graphLambda = lambda;
    }
    const float scale = static_cast<float>(m_graphLambda / lambda);
    if (!m_terminalsStale && scale == m_unaryScale) return;

    // The terminal values move by their change: the flow already pushed
    // stays valid (an excess or a deficit it leaves is the same cut with a
    // constant added to both terminal links of the node). Hard links scale
    // with the rest; they stay far above any node's n-links. The value set
    // before is the kept links at the scale before (at 1 exactly the built
    // source - sink).
    TerminalLinks* unscaled = m_links.data();
    const bool stale = m_terminalsStale;
    const float before = m_unaryScale;
    auto net = [](const TerminalLinks& links, float factor) {
        return links.source * factor - links.sink * factor;
    };
    parallelFor(teamFor(int64_t{W} * H, stale ? kGrainMixture : kGrainCheap), 0, H, [&](int y) {
        for (int x = 0; x < W; ++x) {
            const int node = y * W + x;
            const float was = net(unscaled[node], before);
            if (stale) unscaled[node] = terminalLinks(x, y);
            const float change = net(unscaled[node], scale) - was;
            if (change != 0.0f) graph->shiftTerminal(node, change);
        }
    });
    m_unaryScale = scale;
    m_terminalsStale = false;
}
