// Every team size gives the same result: the box cut and a removing outline
// on pictures large enough for the parallel paths (blocked working and band
// solves, every sized team) deliver the same mask and outline with one
// thread as with several.
#include <gtest/gtest.h>

#include "RequestFixture.h"
#include "Synthetic.h"
#include "ZORVSEPool.h"

namespace {

struct Outcome {
    std::vector<uint8_t> boxMask, outlineMask;
    std::vector<uint32_t> preview;
};

// Box cut, then a removing outline around the right third of the box, its
// inside marked background.
Outcome cutAndRemove(const SyntheticPicture& p) {
    Outcome o;
    o.boxMask.assign(p.pixels.size(), 7);
    EXPECT_EQ(doSegmentationBB(p.width, p.height, p.pixels.data(), p.x1, p.y1, p.x2, p.y2,
                               o.boxMask.data()),
              0);
    const int x1 = p.x2 - (p.x2 - p.x1) / 3, x2 = p.x2, y1 = p.y1, y2 = p.y2;
    std::vector<int32_t> outline = {x1, y1, x2, y1, x2, y2, x1, y2};
    setCurrentMarkerVector(static_cast<int>(outline.size()), outline.data());
    std::vector<int32_t> marks(p.pixels.size(), 0);
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) marks[static_cast<size_t>(y) * p.width + x] = 1;
    setMarkerImage(p.width, p.height, marks.data(), 1);
    o.preview = p.pixels;
    o.outlineMask.assign(p.pixels.size(), 7);
    EXPECT_EQ(processSegment(p.width, p.height, p.width, o.preview.data(), o.outlineMask.data()), 0);
    return o;
}

}  // namespace

TEST_F(RequestTest, EveryTeamSizeGivesTheSameMasksAndOutline) {
    const int before = maxThreads();
    const struct {
        int w, h;
        bool grey;
    } pictures[] = {{1920, 1080, false}, {1280, 960, true}, {600, 400, false}};
    for (const auto& c : pictures) {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << (c.grey ? " grey" : ""));
        const SyntheticPicture p = syntheticEllipse(c.w, c.h, c.grey);
        setMaxThreads(1);
        const Outcome serial = cutAndRemove(p);
        clearState();
        EXPECT_TRUE(serial.outlineMask != serial.boxMask) << "the outline must change the result";
        for (int threads : {2, 3, 8}) {
            setMaxThreads(threads);
            const Outcome team = cutAndRemove(p);
            clearState();
            EXPECT_TRUE(team.boxMask == serial.boxMask) << threads << " threads, box cut";
            EXPECT_TRUE(team.outlineMask == serial.outlineMask) << threads << " threads, removing outline";
            EXPECT_TRUE(team.preview == serial.preview) << threads << " threads, preview";
        }
    }
    setMaxThreads(before);
}
