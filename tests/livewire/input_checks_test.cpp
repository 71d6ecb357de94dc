// Misuse at the boundary: an "Error" line, an empty result, nothing touched.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "LivewireFixtures.h"
#include "LogCapture.h"
#include "ZORVSE_Livewire.h"

namespace {

constexpr int W = 7, H = 5;  // odd width: padded rows

// Expects both forms to refuse with exactly one "Error" line naming the problem.
void expectRefused(IplImage* image, IplImage* labels, int row, int column,
                   const std::string& problem) {
    Image costs = Image::costs(W, H);
    cvSet(costs.get(), cvScalar(-5));
    for (int form = 5; form <= 6; ++form) {
        LogCapture log;
        const auto parents = form == 5
                                 ? find_parent_info(image, labels, row, column, 0.5)
                                 : find_parent_info(image, labels, row, column, 0.5, costs.get());
        EXPECT_TRUE(parents.empty()) << problem;
        ASSERT_EQ(log.lines().size(), 1u) << problem;
        EXPECT_EQ(log.lines()[0], "E/Error: find_parent_info: " + problem);
    }
    EXPECT_EQ(costs.at(0, 0), -5.0) << "cost image written on refusal";
}

}  // namespace

TEST(LivewireInput, BadPicturesLabelsAndSeedsAreRefused) {
    Image colour = Image::colour(W, H);
    Image grey = Image::grey(W, H);
    Image twoChannels(W, H, IPL_DEPTH_8U, 2);
    Image deep(W, H, IPL_DEPTH_16U, 3);
    Image narrowLabels = Image::grey(W - 1, H);
    Image shortLabels = Image::grey(W, H - 1);
    Image deepLabels(W, H, IPL_DEPTH_16U, 1);
    IplImage* headerOnly = cvCreateImageHeader(cvSize(W, H), IPL_DEPTH_8U, 3);

    expectRefused(nullptr, nullptr, 0, 0, "null colour image");
    expectRefused(headerOnly, nullptr, 0, 0, "null colour image");
    expectRefused(grey.get(), nullptr, 0, 0, "colour image has fewer than 3 channels");
    expectRefused(twoChannels.get(), nullptr, 0, 0, "colour image has fewer than 3 channels");
    expectRefused(deep.get(), nullptr, 0, 0, "colour image is not 8-bit");
    expectRefused(colour.get(), narrowLabels.get(), 0, 0,
                  "label image 6x5 is smaller than the picture 7x5");
    expectRefused(colour.get(), shortLabels.get(), 0, 0,
                  "label image 7x4 is smaller than the picture 7x5");
    expectRefused(colour.get(), deepLabels.get(), 0, 0, "label image is not 8-bit");
    expectRefused(colour.get(), headerOnly, 0, 0, "label image has no pixel data");
    // A column past the end of its row would name a pixel of the next row.
    expectRefused(colour.get(), nullptr, 0, W, "seed (row 0, column 7) is outside the 7x5 picture");
    expectRefused(colour.get(), nullptr, -1, 0,
                  "seed (row -1, column 0) is outside the 7x5 picture");
    expectRefused(colour.get(), nullptr, H, 0, "seed (row 5, column 0) is outside the 7x5 picture");
    expectRefused(colour.get(), nullptr, 2, -1,
                  "seed (row 2, column -1) is outside the 7x5 picture");
    cvReleaseImageHeader(&headerOnly);
}

TEST(LivewireInput, BadCostImagesAreRefusedAndNullLabelsMeanNoLabels) {
    Image colour = Image::colour(W, H);
    Image small = Image::costs(W, H - 1);
    {
        LogCapture log;
        EXPECT_TRUE(find_parent_info(colour.get(), nullptr, 0, 0, 0.5, nullptr).empty());
        EXPECT_TRUE(log.contains("E/Error: find_parent_info: null cost image"));
    }
    {
        LogCapture log;
        EXPECT_TRUE(find_parent_info(colour.get(), nullptr, 0, 0, 0.5, small.get()).empty());
        EXPECT_TRUE(log.contains(
            "E/Error: find_parent_info: cost image 7x4 is smaller than the picture 7x5"));
    }
    {
        // A region of interest smaller than the picture is too small as well.
        Image big = Image::costs(W + 3, H + 3);
        cvSetImageROI(big.get(), cvRect(1, 1, W, H - 1));
        LogCapture log;
        EXPECT_TRUE(find_parent_info(colour.get(), nullptr, 0, 0, 0.5, big.get()).empty());
        EXPECT_FALSE(log.empty());
    }
    LogCapture log;
    const auto parents = find_parent_info(colour.get(), nullptr, 2, 3, 0.5);
    ASSERT_EQ(parents.size(), size_t(W * H));
    for (int32_t p : parents) EXPECT_NE(p, -1);
    EXPECT_TRUE(log.empty());
}

TEST(LivewireInput, FindWeightRefusesBadPicturesAndPoints) {
    Image colour = Image::colour(W, H);
    Image grey = Image::grey(W, H);
    struct Case {
        IplImage* image;
        int r1, c1, r2, c2;
        std::string line;
    };
    const Case cases[] = {
        {nullptr, 0, 0, 0, 1, "find_weight: null colour image"},
        {grey.get(), 0, 0, 0, 1, "find_weight: colour image has fewer than 3 channels"},
        {colour.get(), 0, W, 0, 1,
         "find_weight: first point (row 0, column 7) is outside the 7x5 picture"},
        {colour.get(), 0, 0, H, 0,
         "find_weight: second point (row 5, column 0) is outside the 7x5 picture"},
        {colour.get(), -1, 0, 0, 0,
         "find_weight: first point (row -1, column 0) is outside the 7x5 picture"},
    };
    for (const Case& k : cases) {
        LogCapture log;
        EXPECT_EQ(find_weight(k.image, k.r1, k.c1, k.r2, k.c2, 0.5), DBL_MAX) << k.line;
        EXPECT_TRUE(log.contains("E/Error: " + k.line)) << k.line;
    }
}

// Running out of address space is memory exhaustion like any other: on a
// 32-bit target a 144 MP search needs more state than the address space
// holds, and that must come out as std::bad_alloc, as the header promises,
// not as another exception. On 64-bit it would really allocate gigabytes.
TEST(LivewireInput, ASearchBeyondTheAddressSpaceThrowsBadAlloc) {
    if (sizeof(void*) != 4) GTEST_SKIP() << "only a 32-bit address space is too small";
    // Headers only: the search must refuse before it reads a pixel.
    unsigned char pixel[8] = {};
    IplImage* big = cvCreateImageHeader(cvSize(12000, 12000), IPL_DEPTH_8U, 3);
    IplImage* costs = cvCreateImageHeader(cvSize(12000, 12000), IPL_DEPTH_64F, 1);
    big->imageData = costs->imageData = reinterpret_cast<char*>(pixel);
    EXPECT_THROW(find_parent_info(big, nullptr, 0, 0, 0.5), std::bad_alloc);
    EXPECT_THROW(find_parent_info(big, nullptr, 0, 0, 0.5, costs), std::bad_alloc);
    cvReleaseImageHeader(&big);
    cvReleaseImageHeader(&costs);
}
