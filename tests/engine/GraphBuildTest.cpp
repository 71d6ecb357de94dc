// The working graph of a cut: t-links from labels and models, n-links from
// the weights of the working picture, confined to the working region.
#include "EngineFixture.h"
#include "ZORVSEColorTraining.h"
#include "ZORVSEGraph.h"

namespace {

// Checks the capacities that constructGraphZORV() gives the graph of a rectangular region, and the
// labels written back after the cut. prepare() sets up by hand what the graph needs: region, graph
// space, cropped picture, labels and models. A test then sets m_lambda, builds the graph and,
// where it needs a cut, calls maxFlow() and updateLabelImage() in that order. The constant is the
// capacity stored where a node has no neighbour in the region.
constexpr float kAbsent = -2.0f;

class GraphBuild : public EngineTest {
  protected:
    // Region (x0, y0, w, h) of the loaded picture, labels all `fill`, models
    // trained on the region's colours.
    void prepare(int x0, int y0, int w, int h, int fill) {
        // The region's origin is static in ZORVSEMarker while its size belongs to the engine. Both
        // must be set before cropImage(), which takes only the picture as argument.
        ZORVSEMarker::m_xMinBBox = x0;
        ZORVSEMarker::m_yMinBBox = y0;
        engine->m_boundWidth = w;
        engine->m_boundHeight = h;
        ASSERT_NE(engine->graphSpaceAllocator(), nullptr);
        engine->m_cropSrcImage = engine->cropImage(ZORVSEMarker::m_srcImage);
        engine->m_cropLabelImage = cvCreateImage(cvSize(w, h), IPL_DEPTH_8U, 1);
        cvSet(engine->m_cropLabelImage, cvScalarAll(fill));
        std::vector<pixelVal> samples;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The crop is indexed from its own corner, but the texture images below cover the
                // whole working picture and need x0 and y0 added.
                const unsigned char* c = ZORV_Row(engine->m_cropSrcImage, y) + 3 * x;
                if (ZORVSEMarker::m_isGreyScale)
                    samples.push_back({double(c[0]),
                                       double(ZORV_Row(ZORVSEMarker::m_texHor, y + y0)[x + x0]),
                                       double(ZORV_Row(ZORVSEMarker::m_texVer, y + y0)[x + x0])});
                else
                    samples.push_back({double(c[0]), double(c[1]), double(c[2])});
            }
        while (samples.size() < 5) samples.push_back(kFillerSample);
        // Both models learn from the same samples, so soft labels start without a preference
        // between object and background.
        initModel(samples, engine->m_fgModel, 10);
        initModel(samples, engine->m_bgModel, 10);
        engine->m_fgModel.setInverseCovariance();
        engine->m_bgModel.setInverseCovariance();
    }
    void TearDown() override {
        // The engine is used without a null check, so each test here must have called load(). The
        // base TearDown() clears it once more, so clearMemory() has to bear repeated calls.
        engine->clearMemory();
        EngineTest::TearDown();
    }
    const nodes& node(int i) const { return engine->m_graph->m_nodes[i]; }
    float cap(int node, int slot, int dir) const {
        // Each node has eight floats, four neighbour slots with two directions each. Node 2, slot
        // 3, direction 1 is at 8 * 2 + 2 * 3 + 1 = 23.
        return engine->m_graph->m_caps[8 * node + 2 * slot + dir];
    }
};

TEST_F(GraphBuild, HardLabelsTieNodesToTheirTerminal) {
    Image picture =
        makePicture(40, 30, [](int x, int y, int c) { return (x * 9 + y * 5 + c * 40) % 256; });
    load(picture.get());
    prepare(5, 5, 20, 10, LABEL_PR_FG);
    ZORV_Row(engine->m_cropLabelImage, 2)[3] = LABEL_BG;
    ZORV_Row(engine->m_cropLabelImage, 4)[7] = LABEL_FG;
    engine->m_lambda = 50.0;
    engine->constructGraphZORV();
    // Nodes are numbered row by row within the region: row 2, column 3 of a region 20 wide is node
    // 43. The sign gives the side, negative for background and positive for object.
    EXPECT_EQ(node(2 * 20 + 3).trCap, -1000.0f);
    EXPECT_EQ(node(4 * 20 + 7).trCap, 1000.0f);
    // Equal models: a soft label has (almost) no preference.
    EXPECT_NEAR(node(0).trCap, 0.0f, 1e-3f);
}

TEST_F(GraphBuild, NlinksAreScaledWeightsAndStayInsideTheRegion) {
    Image picture =
        makePicture(40, 30, [](int x, int y, int c) { return (x * 9 + y * 5 + c * 40) % 256; });
    load(picture.get());
    // The region ends at the right edge of the working picture.
    const int x0 = 25, y0 = 4, w = 15, h = 6;
    prepare(x0, y0, w, h, LABEL_PR_FG);
    engine->m_lambda = 13.0;
    engine->constructGraphZORV();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int i = y * w + x;
            // Weights are indexed over the 40-pixel-wide picture, nodes over the region. For x =
            // 2, y = 1 the node is 17 and the weight entry is 5 * 40 + 27 = 227.
            const float* weights = engine->m_nlinkWeights[(y + y0) * 40 + x + x0].w;
            // The slots are left, upper left, up and upper right, so the first row and the left
            // column lack arcs, and the last column lacks the upper right one.
            const bool present[4] = {x >= 1, x >= 1 && y >= 1, y >= 1, y >= 1 && x <= w - 2};
            for (int slot = 0; slot < 4; ++slot) {
                // The product is formed in double and then narrowed, as the comparison below is
                // exact.
                const float expected =
                    present[slot] ? static_cast<float>(double(weights[slot]) * 13.0) : kAbsent;
                ASSERT_EQ(cap(i, slot, 0), expected) << x << "," << y << " slot " << slot;
                ASSERT_EQ(cap(i, slot, 1), expected);
            }
        }
    // The left column of the region has weights in the picture, but no arcs.
    EXPECT_GT(engine->m_nlinkWeights[y0 * 40 + x0].w[0], 0.0f);
}

TEST_F(GraphBuild, OnePixelRegionHasNoArcs) {
    Image picture = makePicture(9, 9, [](int x, int y, int c) { return x * 20 + y + c; });
    load(picture.get());
    // The single pixel yields one sample, which prepare() pads to five with kFillerSample before
    // training.
    prepare(4, 4, 1, 1, LABEL_FG);
    engine->m_lambda = 50.0;
    engine->constructGraphZORV();
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(cap(0, slot, 0), kAbsent);
    EXPECT_EQ(node(0).trCap, 1000.0f);
    engine->m_graph->maxFlow();
    // With no arcs the terminal link alone decides; the return value counts the pixels on the
    // object side.
    EXPECT_EQ(engine->updateLabelImage(), 1);
}

// Background densities 5e-5 (in log) above the object's: a grey picture's
// nodes get no preference, a colour picture's a small one.
TEST_F(GraphBuild, GreyTieLeavesTheNodeFree) {
    for (bool grey : {true, false}) {
        Image picture = makePicture(20, 20, [&](int x, int y, int c) {
            return (x * 13 + y * 7) % 200 + (grey ? 0 : 20 * c);
        });
        load(picture.get());
        ASSERT_EQ(ZORVSEMarker::m_isGreyScale, grey);
        prepare(0, 0, 20, 20, LABEL_UNKNOWN);
        // Scaling every weight by 1.00005 raises the log density by about 0.00005 at each pixel,
        // whatever its colour.
        for (double& w : engine->m_bgModel.m_weight) w *= 1.00005;
        engine->m_lambda = 15.0;
        engine->constructGraphZORV();
        int free = 0;
        // Compared with exactly zero, since a colour node's small preference must still count as
        // one.
        for (int i = 0; i < 400; ++i) free += node(i).trCap == 0.0f;
        EXPECT_EQ(free, grey ? 400 : 0);
        engine->clearMemory();
    }
}

TEST_F(GraphBuild, CutIsWrittenBackAndHardLabelsStay) {
    // Left half dark, right half bright; hard labels in each half.
    Image picture =
        makePicture(41, 21, [](int x, int, int c) { return x < 20 ? 30 + c : 220 - c; });
    load(picture.get());
    prepare(0, 0, 41, 21, LABEL_UNKNOWN);
    // The cut's result is read through this same pointer, since updateLabelImage() writes into the
    // image in place.
    IplImage* labels = engine->m_cropLabelImage;
    for (int y = 0; y < 21; ++y) {
        ZORV_Row(labels, y)[0] = LABEL_FG;
        ZORV_Row(labels, y)[40] = LABEL_BG;
    }
    // Models: object dark, background bright.
    std::vector<pixelVal> dark(5, pixelVal{30, 31, 32}), bright(5, pixelVal{220, 219, 218});
    dark[0] = {28, 30, 33};
    bright[0] = {222, 218, 217};
    // These replace the equal models from prepare(), so colour now decides every pixel outside the
    // two hard columns.
    initModel(dark, engine->m_fgModel, 10);
    initModel(bright, engine->m_bgModel, 10);
    engine->m_fgModel.setInverseCovariance();
    engine->m_bgModel.setInverseCovariance();
    engine->m_lambda = 8.0;
    engine->constructGraphZORV();
    engine->m_graph->maxFlow();
    // The 420 object pixels include the 21 hard ones in column 0.
    EXPECT_EQ(engine->updateLabelImage(), 20 * 21);
    for (int y = 0; y < 21; ++y) {
        EXPECT_EQ(ZORV_Row(labels, y)[0], LABEL_FG);
        EXPECT_EQ(ZORV_Row(labels, y)[10], LABEL_PR_FG);
        EXPECT_EQ(ZORV_Row(labels, y)[30], LABEL_PR_BG);
        EXPECT_EQ(ZORV_Row(labels, y)[40], LABEL_BG);
    }
}

}  // namespace
