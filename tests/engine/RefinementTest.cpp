// The full-resolution boundary refinement: the trimap, the band's layout and
// its graph, which must cut exactly as the graph over the band's whole
// bounding box would.
#include <opencv2/imgproc/imgproc_c.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "../common/LogCapture.h"
#include "EngineFixture.h"
#include "ZORVSEBandLayout.h"
#include "ZORVSEGraph.h"

namespace {

// A working-size 0/1 mask with a few random ellipses.
Image randomBlobs(int w, int h, std::mt19937& rng) {
    Image mask = makeImage(w, h, 1, 0);
    std::uniform_int_distribution<int> count(1, 4), cx(0, w - 1), cy(0, h - 1), axis(1, w / 4);
    for (int n = count(rng); n > 0; --n)
        cvEllipse(mask.get(), cvPoint(cx(rng), cy(rng)), cvSize(axis(rng), axis(rng)), 0, 0, 360,
                  cvScalarAll(1), -1, 8, 0);
    return mask;
}

// The full-size trimap of the refinement, straight from its definition: on
// the working mask upscaled by nearest neighbour, undecided where the square
// window of the band's radius holds both labels or where the pixel is read
// from a wide working pixel; rings (the side of their label) next to
// undecided pixels; the rest outside.
Image fullTrimap(const IplImage* mask, const IplImage* wide, int W, int H, int radius) {
    Image up = makeImage(W, H, 1), wideUp = makeImage(W, H, 1, 0);
    cvResize(mask, up.get(), CV_INTER_NN);
    if (wide != nullptr) cvResize(wide, wideUp.get(), CV_INTER_NN);
    // Object pixels in the rectangle [0, x) x [0, y).
    std::vector<int64_t> sum(static_cast<size_t>(W + 1) * (H + 1), 0);
    const auto at = [&](int x, int y) -> int64_t& { return sum[static_cast<size_t>(y) * (W + 1) + x]; };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            at(x + 1, y + 1) = at(x, y + 1) + at(x + 1, y) - at(x, y) + (*up.at(x, y) != 0);
    Image undecided = makeImage(W, H, 1, 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int x0 = std::max(0, x - radius), x1 = std::min(W, x + radius + 1);
            const int y0 = std::max(0, y - radius), y1 = std::min(H, y + radius + 1);
            const int64_t ones = at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0);
            *undecided.at(x, y) = (ones > 0 && ones < int64_t{x1 - x0} * (y1 - y0)) || *wideUp.at(x, y);
        }
    Image codes = makeImage(W, H, 1, kTrimapExcluded);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (*undecided.at(x, y)) {
                *codes.at(x, y) = kTrimapUndecided;
                continue;
            }
            bool ring = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < W && ny < H && *undecided.at(nx, ny)) ring = true;
                }
            if (ring) *codes.at(x, y) = *up.at(x, y) ? kTrimapForeground : kTrimapBackground;
        }
    return codes;
}

// The refinement's cut as the graph over the band's whole bounding box, built
// straight from its definition: every box pixel a node, pixels outside the
// band without links. The full-size 0/255 result.
Image boxGraphResult(ZORVSEHybrid& engine, const IplImage* mask) {
    const int W = ZORVSEMarker::m_originalWidth, H = ZORVSEMarker::m_originalHeight;
    Image wide(engine.uncertainBoundary(mask));
    Image full = fullTrimap(mask, wide.get(), W, H, ZORVSEHybrid::kBandRadius);
    Image labels = makeImage(W, H, 1);
    cvResize(ZORVSEMarker::m_labelImage, labels.get(), CV_INTER_NN);
    int xmin = W, xmax = -1, ymin = H, ymax = -1;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (*full.at(x, y) != kTrimapExcluded) {
                xmin = std::min(xmin, x), xmax = std::max(xmax, x);
                ymin = std::min(ymin, y), ymax = std::max(ymax, y);
            }
    EXPECT_GE(xmax, 0) << "the reference needs a band";
    const int w = xmax - xmin + 1, h = ymax - ymin + 1;
    Image colour(engine.cropImageTrimap(ZORVSEMarker::m_originalImage, w, h, ymin, xmin));
    Image codes(engine.cropImageTrimap(full.get(), w, h, ymin, xmin));
    Image texHor, texVer;
    if (ZORVSEMarker::m_isGreyScale) {
        Image hor = makeImage(W, H, 1), ver = makeImage(W, H, 1);
        cvResize(ZORVSEMarker::m_texHor, hor.get(), CV_INTER_NN);
        cvResize(ZORVSEMarker::m_texVer, ver.get(), CV_INTER_NN);
        texHor = Image(engine.cropImageTrimap(hor.get(), w, h, ymin, xmin));
        texVer = Image(engine.cropImageTrimap(ver.get(), w, h, ymin, xmin));
    }

    ZORVSEGraph graph(w * h, 8 * w * h, w, h, 0);
    graph.reset();
    graph.addNode(w * h);
    float table[256];
    for (int k = 0; k < 256; ++k) table[k] = std::exp(static_cast<float>(-engine.m_beta * k * k));
    const float d = static_cast<float>(engine.m_lambda * 0.7071067932881648);
    // Straight and diagonal link capacities between box pixels (x, y) and (nx, ny).
    const auto link = [&](int x, int y, int nx, int ny) {
        const unsigned char* c = colour.at(x, y);
        const unsigned char* q = colour.at(nx, ny);
        const float t0 = table[std::abs(c[0] - q[0])], t1 = table[std::abs(c[1] - q[1])],
                    t2 = table[std::abs(c[2] - q[2])];
        return nx == x || ny == y ? static_cast<float>(double(t0) * t1 * engine.m_lambda * t2)
                                  : t0 * t1 * d * t2;
    };
    const int dx[8] = {-1, -1, 0, 1, 1, 1, 0, -1}, dy[8] = {0, -1, -1, -1, 0, 1, 1, 1};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Undecided pixels take their t-links from the models, plus their
            // links to ring pixels towards the ring's side (a ring, tied with
            // 1000, never moves); ring and outside pixels carry nothing.
            const int node = y * w + x, t = *codes.at(x, y);
            const unsigned char* c = colour.at(x, y);
            if (t == kTrimapUndecided) {
                pixelVal s{double(c[0]), double(c[1]), double(c[2])};
                if (ZORVSEMarker::m_isGreyScale) s = {double(c[0]), double(*texHor.at(x, y)),
                                                      double(*texVer.at(x, y))};
                float source = -static_cast<float>(std::log(engine.m_bgModel.GMMProb(s)));
                float sink = -static_cast<float>(std::log(engine.m_fgModel.GMMProb(s)));
                for (int k = 0; k < 8; ++k) {
                    const int nx = x + dx[k], ny = y + dy[k];
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const int nt = *codes.at(nx, ny);
                    if (nt == kTrimapForeground) source += link(x, y, nx, ny);
                    if (nt == kTrimapBackground) sink += link(x, y, nx, ny);
                }
                graph.addtWeights(node, source, sink);
            }
            for (int k = 0; k < 4; ++k) {
                const int nx = x + dx[k], ny = y + dy[k];
                const bool outside = nx < 0 || ny < 0 || nx >= w;
                const bool absent =
                    outside || t != kTrimapUndecided || *codes.at(nx, ny) != kTrimapUndecided;
                const float cap = absent ? 0.0f : link(x, y, nx, ny);
                graph.addEdge(node, 0, cap, cap, absent);
            }
        }
    graph.maxFlow();
    Image result = makeImage(W, H, 1);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) *result.at(x, y) = isObjectLabel(*labels.at(x, y)) ? 255 : 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (*codes.at(x, y) != kTrimapUndecided) {
                // Ring and outside nodes carry nothing and stay out of both trees.
                EXPECT_EQ(graph.m_nodes[y * w + x].trCap, 0.0f);
                EXPECT_EQ(graph.nodeTree(y * w + x), kFreeTree);
            }
            if (*codes.at(x, y) != kTrimapUndecided) continue;
            *result.at(xmin + x, ymin + y) = graph.getTreeofNode(y * w + x) == 1 ? 0 : 255;
        }
    return result;
}

// The 0/1 mask of the object labels.
Image objectOf(const IplImage* labels) {
    Image mask = makeImage(labels->width, labels->height, 1, 0);
    for (int y = 0; y < labels->height; ++y)
        for (int x = 0; x < labels->width; ++x)
            *mask.at(x, y) = isObjectLabel(ZORV_Row(labels, y)[x]) ? 1 : 0;
    return mask;
}

int differences(const IplImage* a, const IplImage* b) {
    int n = 0;
    for (int y = 0; y < a->height; ++y)
        for (int x = 0; x < a->width; ++x) n += ZORV_Row(a, y)[x] != ZORV_Row(b, y)[x];
    return n;
}

class Refinement : public EngineTest {
  protected:
    // A picture above the working size, cut once so that the models, beta,
    // lambda and labels are those of a real segmentation.
    void segmentScene(int w, int h, bool grey) {
        scene_ = makeScene(w, h, grey, true);
        load(scene_.picture.get());
        engine->setLabelImage(setBoxGesture(scene_.x1, scene_.y1, scene_.x2, scene_.y2));
        Image result(engine->segment());
        ASSERT_NE(result.get(), nullptr);
    }
    Scene scene_;
};

}  // namespace

TEST(WorkingTrimap, CodesFollowTheDistanceToTheBoundary) {
    // One object pixel: within 1 pixel undecided, 2-3 away background ring.
    Image dot = makeImage(11, 11, 1, 0);
    *dot.at(5, 5) = 1;
    Image codes(ZORVSEHybrid::makeWorkingTrimap(dot.get()));
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x) {
            const int d = std::max(std::abs(x - 5), std::abs(y - 5));
            const int expected = d <= 1 ? kTrimapUndecided : d <= 3 ? kTrimapBackground : kTrimapExcluded;
            ASSERT_EQ(*codes.at(x, y), expected) << x << ", " << y;
        }
    // A large square (columns and rows 10..29): inside, d pixels from its edge.
    Image square = makeImage(40, 40, 1, 0);
    cvSetImageROI(square.get(), cvRect(10, 10, 20, 20));
    cvSet(square.get(), cvScalarAll(1));
    cvResetImageROI(square.get());
    Image band(ZORVSEHybrid::makeWorkingTrimap(square.get()));
    const struct {
        int x, code;
    } row20[] = {{5, kTrimapExcluded},   {6, kTrimapExcluded},   {7, kTrimapBackground},
                 {8, kTrimapBackground}, {9, kTrimapUndecided},  {10, kTrimapUndecided},
                 {11, kTrimapForeground}, {12, kTrimapForeground}, {13, kTrimapExcluded}};
    for (const auto& c : row20) EXPECT_EQ(*band.at(c.x, 20), c.code) << "column " << c.x;
}

TEST(BandLayoutMaps, AreThePixelsNearestNeighbourResizingCopies) {
    const struct {
        int ws, hs, W, H;
    } sizes[] = {{37, 23, 101, 67}, {320, 240, 640, 480}, {369, 207, 1920, 1080},
                 {339, 226, 4243, 2829}};
    std::mt19937 rng(5);
    for (const auto& s : sizes) {
        Image small = makeImage(s.ws, s.hs, 1);
        for (int y = 0; y < s.hs; ++y)
            for (int x = 0; x < s.ws; ++x) *small.at(x, y) = static_cast<unsigned char>(rng());
        Image big = makeImage(s.W, s.H, 1);
        cvResize(small.get(), big.get(), CV_INTER_NN);
        const std::vector<int32_t> cols = nearestSourceMap(s.ws, s.W), rows = nearestSourceMap(s.hs, s.H);
        for (int y = 0; y < s.H; ++y)
            for (int x = 0; x < s.W; ++x)
                ASSERT_EQ(*big.at(x, y), *small.at(cols[x], rows[y])) << s.W << " x " << s.H;
    }
}

TEST_F(Refinement, EmptyMaskFallsBackToAnEmptyFullSizeMask) {
    segmentScene(640, 480, false);
    Image mask = makeImage(engine->m_imageWidth, engine->m_imageHeight, 1, 0);
    LogCapture log;
    Image result(engine->intelligentUpscaling(mask.get()));
    EXPECT_TRUE(log.contains("E/Error: Failed: xmin:2147483647, xmax:-1, ymin:2147483647, ymax:-1"));
    ASSERT_NE(result.get(), nullptr);
    EXPECT_EQ(result.get()->width, 640);
    EXPECT_EQ(result.get()->height, 480);
    EXPECT_EQ(countValue(result.get(), 0), 640 * 480);
    EXPECT_EQ(engine->m_boundWidthTrimap, 0);
    EXPECT_EQ(engine->m_boundHeightTrimap, 0);
}

TEST_F(Refinement, OnePixelMaskGivesTheBandOfItsUpscaledNeighbourhood) {
    segmentScene(640, 480, false);  // factor 2
    Image mask = makeImage(engine->m_imageWidth, engine->m_imageHeight, 1, 0);
    *mask.at(100, 80) = 1;
    LogCapture log;
    Image result(engine->intelligentUpscaling(mask.get()));
    // Full 200..201 x 160..161 are the object: undecided within the band's
    // radius (4), and a ring around that, make the band 195..206 x 155..166
    // (the working pixels around the dot, even where wide, lie inside it).
    EXPECT_TRUE(log.contains("I/Info: Passed: xmin:195, xmax:206, ymin:155, ymax:166"));
    EXPECT_TRUE(log.contains("I/Info: m_boundWidthTrimap:12, m_boundHeightTrimap:12"));
    ASSERT_NE(result.get(), nullptr);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const bool nearDot = x >= 195 && x <= 206 && y >= 155 && y <= 166;
            if (!nearDot && *result.at(x, y) != 0) {
                // Away from the band the upscaled labels stand.
                const unsigned char label = ZORV_Row(ZORVSEMarker::m_labelImage, y / 2)[x / 2];
                ASSERT_TRUE(isObjectLabel(label)) << x << ", " << y;
            }
        }
}

TEST_F(Refinement, BandGraphCutsAsTheGraphOverTheWholeBoxOnRandomMasks) {
    const struct {
        int w, h;
        bool grey;
    } cases[] = {{640, 480, false}, {500, 300, false}, {640, 480, true}, {1280, 960, false}};
    std::mt19937 rng(11);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << (c.grey ? " grey" : ""));
        segmentScene(c.w, c.h, c.grey);
        ASSERT_EQ(ZORVSEMarker::m_isGreyScale, c.grey);
        for (int round = 0; round < 4; ++round) {
            // Random blobs (their edges mostly uncertain, the band wide) and
            // the cut's own object (its edge certain, the band narrow).
            Image mask = round < 3 ? randomBlobs(engine->m_imageWidth, engine->m_imageHeight, rng)
                                   : objectOf(ZORVSEMarker::m_labelImage);
            const Image expected = boxGraphResult(*engine, mask.get());
            Image ours(engine->intelligentUpscaling(mask.get()));
            ASSERT_NE(ours.get(), nullptr);
            EXPECT_GT(engine->m_stageTimes.bandNodes, 0);
            EXPECT_EQ(differences(ours.get(), expected.get()), 0) << "round " << round;
        }
    }
}

TEST_F(Refinement, CancelledWhileTheBandIsBuiltGivesUpWithoutFailure) {
    segmentScene(640, 480, false);  // factor 2
    Image mask = makeImage(engine->m_imageWidth, engine->m_imageHeight, 1, 0);
    cvRectangle(mask.get(), cvPoint(100, 60), cvPoint(200, 160), cvScalarAll(1), -1, 8, 0);
    ZORVSEMarker::m_exitApp = true;
    LogCapture log;
    Image result(engine->intelligentUpscaling(mask.get()));
    ZORVSEMarker::m_exitApp = false;
    // The nearest-neighbour mask (which the driver then drops), no failure logged.
    ASSERT_NE(result.get(), nullptr);
    EXPECT_FALSE(log.hasPrefix("E/Error: Failed"));
    EXPECT_EQ(engine->m_trimapGraph, nullptr);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(*result.at(x, y), *mask.at(x / 2, y / 2)) << x << ", " << y;
}
