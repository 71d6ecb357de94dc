// The livewire functions on small pictures of any format, with or without a
// label image (also one of the wrong format or too small), a cost image of
// any depth, seeds and points in and out of range, and any weighting factor.
// Beyond memory safety, the harness checks what the header promises: refusal
// exactly for misuse, a parent map that leads every reached pixel back to the
// seed along unblocked neighbour steps, the same map from both overloads, and
// costs that never fall along a path.
#include <opencv2/core/core_c.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "FuzzInput.h"
#include "ZORVSE_Livewire.h"

namespace {

// At most 24 x 24 = 576 pixels, which keeps checkParentMap cheap although it walks back to the
// seed from each reached pixel.
constexpr int kMaxSide = 24;

// Owns an image or a header without pixel data.
struct Image {
    IplImage* p = nullptr;
    Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image() {
        // Pixel data decides which release function fits, since makeImage may have created a
        // header alone.
        if (p == nullptr) return;
        if (p->imageData != nullptr)
            cvReleaseImage(&p);
        else
            cvReleaseImageHeader(&p);
    }
};

// The repeated entry makes three picks of seven 8-bit unsigned, the depth that colourUsable
// accepts.
int randomDepth(FuzzInput& in) {
    static const int kDepths[] = {
        IPL_DEPTH_8U,  IPL_DEPTH_8U,  IPL_DEPTH_8U, static_cast<int>(IPL_DEPTH_8S),
        IPL_DEPTH_16U, IPL_DEPTH_32F, IPL_DEPTH_64F};
    return in.pick(kDepths);
}

// An image of the given format filled with bytes from a seed; sometimes only
// a header, sometimes with a region of interest.
void makeImage(FuzzInput& in, Image& image, int w, int h, int depth, int channels, bool allowRoi) {
    // Input that has run out reads as 0, so a short input gets real pixels here.
    if (in.byte() == 0xFF) {
        image.p = cvCreateImageHeader(cvSize(w, h), depth, channels);
        return;
    }
    image.p = cvCreateImage(cvSize(w, h), depth, channels);
    FuzzRandom rng(in.u16());
    const int levels = in.range(1, 256);  // few levels give many equal-cost paths
    // imageSize counts bytes, row padding included, so the wider depths get whatever values these
    // bytes form.
    for (int k = 0; k < image.p->imageSize; ++k)
        image.p->imageData[k] = static_cast<char>(rng.next() % levels);
    if (allowRoi && in.byte() < 32) {
        // The extents depend on the corner, so the region is never empty and stays within the
        // image: with w = 10 and x = 7 its width is 1 to 3.
        const int x = in.range(0, w - 1), y = in.range(0, h - 1);
        cvSetImageROI(image.p, cvRect(x, y, in.range(1, w - x), in.range(1, h - y)));
    }
}

// Label codes 0..5 with mostly the meaningful ones.
void makeLabels(FuzzInput& in, Image& labels, int w, int h) {
    // Of the eight modes, 0 to 2 give no labels, 3 a size that may be too small, 4 one at least as
    // large as the picture, and 5 to 7 exactly its size.
    const int mode = in.byte() % 8;
    if (mode < 3) return;  // no labels
    int lw = w, lh = h;
    if (mode == 3) {
        lw = in.range(1, w + 2);
        lh = in.range(1, h + 2);
    } else if (mode == 4) {
        lw += in.range(0, 5);
        lh += in.range(0, 5);
    }
    const int depth = in.byte() < 32 ? randomDepth(in) : IPL_DEPTH_8U;
    const int channels = in.byte() < 32 ? in.range(1, 4) : 1;
    makeImage(in, labels, lw, lh, depth, channels, true);
    if (labels.p->imageData == nullptr) return;
    // The cast to unsigned matters where char is signed: a byte of -1 is taken as 255 and gives 3,
    // not a negative code.
    for (int k = 0; k < labels.p->imageSize; ++k)
        labels.p->imageData[k] =
            static_cast<char>(static_cast<unsigned char>(labels.p->imageData[k]) % 6);
}

// Half of the draws come from the table; the others are spread over 0 to 1, both ends included.
double randomAlpha(FuzzInput& in) {
    static const double kSpecial[] = {0.0,
                                      1.0,
                                      0.5,
                                      -1.0,
                                      2.0,
                                      1e308,
                                      -1e308,
                                      std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::denorm_min()};
    if (in.flag()) return in.pick(kSpecial);
    return in.u16() / 65535.0;
}

// Of 256 byte values, 16 give a wild coordinate and 16 the first one past the end; the rest lead
// to a valid one.
int randomCoordinate(FuzzInput& in, int size) {
    static const int kWild[] = {-1, INT_MIN, INT_MAX};
    const uint8_t b = in.byte();
    if (b < 16) return kWild[b % 3];
    if (b < 32) return size;
    return in.range(0, size - 1);
}

bool inside(int row, int column, const IplImage* image) {
    return row >= 0 && row < image->height && column >= 0 && column < image->width;
}

// This and labelsUsable are the harness's own statement of which input is accepted. The checks
// fail on a wrong refusal as well as on a wrong acceptance, so the two must change together with
// the functions under test.
bool colourUsable(const IplImage* image) {
    return image != nullptr && image->imageData != nullptr && image->depth == IPL_DEPTH_8U &&
           image->nChannels >= 3;
}

// Missing labels are valid, and larger ones are too; the number of channels and a region of
// interest play no part.
bool labelsUsable(const IplImage* labels, const IplImage* image) {
    return labels == nullptr || (labels->imageData != nullptr && labels->depth == IPL_DEPTH_8U &&
                                 labels->width >= image->width && labels->height >= image->height);
}

// Codes 1 and 3 form one side, 2 and 4 the other; 0 and 5 belong to neither and block nothing.
// With W = 10, id 23 is row 2, column 3, and the first channel of that pixel is read.
int sideOf(const IplImage* labels, int id, int W) {
    if (labels == nullptr) return 0;
    const int code = static_cast<unsigned char>(
        labels->imageData[(id / W) * labels->widthStep + (id % W) * labels->nChannels]);
    return code == 1 || code == 3 ? 1 : code == 2 || code == 4 ? 2 : 0;
}

// Pixel ids count row by row over the whole picture, ignoring a region of interest. An entry of -1
// marks a pixel that was not reached, which is accepted without asking why.
void checkParentMap(const std::vector<int32_t>& parent, const IplImage* image,
                    const IplImage* labels, int seed) {
    const int W = image->width, H = image->height, n = W * H;
    FUZZ_CHECK(static_cast<int>(parent.size()) == n, "%zu entries for %d pixels", parent.size(), n);
    FUZZ_CHECK(parent[seed] == seed, "seed %d has parent %d", seed, parent[seed]);
    for (int id = 0; id < n; ++id) {
        const int p = parent[id];
        if (id == seed || p == -1) continue;
        FUZZ_CHECK(p >= 0 && p < n && p != id, "pixel %d has parent %d", id, p);
        // Compared as rows and columns because consecutive ids need not touch: with W = 10, ids 9
        // and 10 lie nine columns apart.
        const int dr = std::abs(p / W - id / W), dc = std::abs(p % W - id % W);
        FUZZ_CHECK(dr <= 1 && dc <= 1, "pixel %d has parent %d, not a neighbour", id, p);
        const int a = sideOf(labels, id, W), b = sideOf(labels, p, W);
        FUZZ_CHECK(a == 0 || b == 0 || a == b, "pixel %d reached across a blocked edge", id);
        // The walk back reaches the seed without a cycle.
        int v = id, steps = 0;
        // A path without a cycle has fewer than n steps, so exceeding n proves a cycle. A -1 on
        // the way means the path breaks off before the seed.
        while (v != seed) {
            FUZZ_CHECK(++steps <= n && parent[v] >= 0, "pixel %d does not lead to the seed", id);
            v = parent[v];
        }
    }
}

// Costs of a 64-bit one-channel image without a region of interest.
void checkCosts(const IplImage* cost, const std::vector<int32_t>& parent, int W, int seed) {
    // widthStep is in bytes, so the row offset is added before the cast to double and the column
    // after it.
    auto at = [&](int id) {
        return reinterpret_cast<const double*>(cost->imageData +
                                               (id / W) * cost->widthStep)[id % W];
    };
    FUZZ_CHECK(at(seed) == 0.0, "seed cost %g", at(seed));
    for (int id = 0; id < static_cast<int>(parent.size()); ++id) {
        if (id == seed) continue;
        if (parent[id] == -1) {
            FUZZ_CHECK(at(id) == DBL_MAX, "unreached pixel %d costs %g", id, at(id));
            continue;
        }
        // Equal costs are allowed, as a step may weigh nothing.
        FUZZ_CHECK(at(id) >= at(parent[id]), "pixel %d costs %g, below its parent's %g", id, at(id),
                   at(parent[id]));
    }
}

}  // namespace

// The order of the reads from in is the format of the saved inputs: adding or moving one makes
// existing files decode to other calls.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const int w = in.range(1, kMaxSide);
    const int h = in.range(1, kMaxSide);
    const bool nullImage = in.byte() == 0xFF;
    const int depth = in.byte() < 24 ? randomDepth(in) : IPL_DEPTH_8U;
    const int channels = in.range(1, 4);
    Image image, labels, cost;
    if (!nullImage) makeImage(in, image, w, h, depth, channels, true);
    IplImage* picture = image.p;
    const bool usable = colourUsable(picture);

    // find_weight
    const int r1 = randomCoordinate(in, h), c1 = randomCoordinate(in, w);
    const int r2 = randomCoordinate(in, h), c2 = randomCoordinate(in, w);
    const double a = randomAlpha(in);
    const double weight = find_weight(picture, r1, c1, r2, c2, a);
    // DBL_MAX is the answer that stands for a refusal.
    if (!usable || !inside(r1, c1, picture) || !inside(r2, c2, picture)) {
        FUZZ_CHECK(weight == DBL_MAX, "misuse gave weight %g", weight);
    } else {
        // The weight must not depend on direction. NaN differs from itself, so two NaN results are
        // accepted separately.
        const double back = find_weight(picture, r2, c2, r1, c1, a);
        FUZZ_CHECK(weight == back || (std::isnan(weight) && std::isnan(back)),
                   "weight %g one way, %g the other", weight, back);
        // Factors outside 0 to 1 may give any weight; a NaN factor fails both comparisons and
        // skips the check too.
        if (a >= 0.0 && a <= 1.0)
            FUZZ_CHECK(std::isfinite(weight) && weight >= 0.0, "weight %g for a = %g", weight, a);
    }

    // find_parent_info, both overloads
    if (picture != nullptr) makeLabels(in, labels, w, h);
    const int row = randomCoordinate(in, h), column = randomCoordinate(in, w);
    const double alpha = randomAlpha(in);
    // usable comes first because labelsUsable reads the picture's size once there are labels, and
    // inside() reads it as well.
    const bool valid = usable && labelsUsable(labels.p, picture) && inside(row, column, picture);
    const std::vector<int32_t> parents = find_parent_info(picture, labels.p, row, column, alpha);
    FUZZ_CHECK(parents.empty() == !valid, "%zu entries, input %s", parents.size(),
               valid ? "valid" : "invalid");
    if (valid) checkParentMap(parents, picture, labels.p, row * w + column);

    // A remainder of 0 passes no cost image, 1 asks for the exact size and the format checkCosts
    // can read, and 2 or 3 for any size and format.
    const uint8_t costMode = in.byte();
    if (costMode % 4 != 0) {
        const bool exact = costMode % 4 == 1;
        const int cw = exact ? w : in.range(1, w + 3), ch = exact ? h : in.range(1, h + 3);
        makeImage(in, cost, cw, ch, exact ? IPL_DEPTH_64F : randomDepth(in),
                  exact ? 1 : in.range(1, 4), !exact);
    }
    // cvGetSize gives the size of the region of interest when one is set, so a large cost image
    // with a small region counts as too small.
    const bool costUsable = cost.p != nullptr && cost.p->imageData != nullptr &&
                            cvGetSize(cost.p).width >= w && cvGetSize(cost.p).height >= h;
    // Called without a cost image too, which this overload must refuse by returning an empty map.
    const std::vector<int32_t> withCosts =
        find_parent_info(picture, labels.p, row, column, alpha, cost.p);
    FUZZ_CHECK(withCosts.empty() == !(valid && costUsable), "%zu entries with costs",
               withCosts.size());
    if (valid && costUsable) {
        FUZZ_CHECK(withCosts == parents, "the overloads give different parent maps");
        // checkCosts reads doubles from the image's origin, so other formats and images with a
        // region are left out.
        if (cost.p->depth == IPL_DEPTH_64F && cost.p->nChannels == 1 && cost.p->roi == nullptr)
            checkCosts(cost.p, withCosts, w, row * w + column);
    }
    return 0;
}
