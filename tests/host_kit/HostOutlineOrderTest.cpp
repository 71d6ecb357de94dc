// The order of the outline's contours: the object's outer edges first, then
// its holes' edges, each largest first, and the count of outer edges.
#include <opencv2/imgproc/imgproc_c.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "HostKitFixture.h"

namespace {

// One contour's points as x, y pairs laid end to end. `hole` carries meaning only where
// findContours has set it; split leaves it false, as the flat form has no place for it.
struct Contour {
    std::vector<int32_t> xy;
    bool hole = false;
};

// Reads the flat form: the contour count, then for each contour its point count m, 2 * m
// coordinates and an end mark of -1. The list must be well formed, since only the counts are read
// with bounds checks.
std::vector<Contour> split(const std::vector<int32_t>& flat) {
    std::vector<Contour> out;
    size_t at = 1;
    for (int32_t c = 0; c < flat.at(0); ++c) {
        const int32_t m = flat.at(at);
        out.push_back({std::vector<int32_t>(flat.begin() + at + 1, flat.begin() + at + 1 + 2 * m)});
        // Steps over the point count, the coordinates and the end mark: in {1, 2, 5, 6, 7, 8, -1}
        // the contour at 1 has m = 2, so `at` becomes 7, the list's end.
        at += 2 + 2 * m;
    }
    return out;
}

// The area of the polygon through the points, whichever way round they run. A single point or a
// thin line gives 0, so ties are common.
double area(const Contour& c) {
    std::vector<cv::Point> p;
    for (size_t k = 0; k + 1 < c.xy.size(); k += 2) p.emplace_back(c.xy[k], c.xy[k + 1]);
    return cv::contourArea(p);
}

// The contours of `mask` (255 = object) as the library finds them, in the
// finder's order and flat form, each marked as the finder marks it.
std::vector<int32_t> findContours(const cv::Mat& mask, std::vector<Contour>& marked) {
    // A one-pixel empty frame, so that objects touching the picture's edge are traced like others.
    // It shifts everything by one, which the (-1, -1) offset in the search takes back.
    cv::Mat framed;
    cv::copyMakeBorder(mask, framed, 1, 1, 1, 1, cv::BORDER_CONSTANT, 0);
    // Only a header over the pixels of `framed`, which must outlive the search.
    IplImage image = cvIplImage(framed);
    CvMemStorage* storage = cvCreateMemStorage(0);
    CvSeq* first = nullptr;
    // The list mode links all contours, outer edges and holes alike, into one chain through
    // h_next, so the loop below meets each of them without descending.
    cvFindContours(&image, storage, &first, sizeof(CvContour), CV_RETR_LIST, CV_CHAIN_APPROX_SIMPLE,
                   cvPoint(-1, -1));
    std::vector<int32_t> flat{0};
    for (CvSeq* c = first; c != nullptr; c = c->h_next) {
        Contour contour;
        contour.hole = CV_IS_SEQ_HOLE(c);
        for (int i = 0; i < c->total; ++i) {
            const CvPoint* p = CV_GET_SEQ_ELEM(CvPoint, c, i);
            contour.xy.push_back(p->x);
            contour.xy.push_back(p->y);
        }
        ++flat[0];
        flat.push_back(c->total);
        flat.insert(flat.end(), contour.xy.begin(), contour.xy.end());
        flat.push_back(-1);
        marked.push_back(std::move(contour));
    }
    // Frees the sequences too, so the points had to be copied out before this.
    cvReleaseMemStorage(&storage);
    return flat;
}

TEST(OutlineOrder, OuterEdgesFirstThenHolesEachLargestFirst) {
    // A fixed seed gives the same masks in every run, so a mask number in a failure can be found
    // again.
    std::mt19937 rng(27);
    int holes = 0;
    for (int t = 0; t < 300; ++t) {
        const int w = 8 + static_cast<int>(rng() % 50), h = 8 + static_cast<int>(rng() % 50);
        cv::Mat mask(h, w, CV_8UC1, cv::Scalar(0));
        // Noise (specks, thin lines, pinholes), opened noise (blobs with
        // holes), or nested rings (an island inside a hole inside an object).
        const int kind = t % 3;
        if (kind < 2) {
            const unsigned share = 200 + rng() % 600;
            // One running index over the rows works because a newly allocated matrix has no gaps
            // between them.
            for (int i = 0; i < w * h; ++i) mask.data[i] = rng() % 1000 < share ? 255 : 0;
            if (kind == 1) cv::morphologyEx(mask, mask, cv::MORPH_OPEN, cv::Mat());
        } else {
            // Discs painted over each other from the largest inwards, alternately object and
            // background, each 2 to 4 pixels smaller in radius than the last.
            for (int r = std::min(w, h) / 2 - 1, on = 1; r > 0;
                 r -= 2 + static_cast<int>(rng() % 3), on ^= 1)
                cv::circle(mask, {w / 2, h / 2}, r, cv::Scalar(on ? 255 : 0), cv::FILLED);
        }
        std::vector<Contour> truth;
        // The ordering works in place on `flat`, so `truth` stays as the reference.
        std::vector<int32_t> flat = findContours(mask, truth);
        const int outer = zorvseHostOrderOutlines(flat.data(), static_cast<int>(flat.size()));
        const int expectedOuter = static_cast<int>(
            std::count_if(truth.begin(), truth.end(), [](const Contour& c) { return !c.hole; }));
        ASSERT_EQ(outer, expectedOuter) << "mask " << t;
        std::vector<Contour> ordered = split(flat);
        ASSERT_EQ(ordered.size(), truth.size()) << "mask " << t;
        for (size_t i = 0; i < ordered.size(); ++i) {
            // Each contour is the finder's, whole, and of the kind the finder says.
            const auto same = std::find_if(truth.begin(), truth.end(),
                                           [&](const Contour& c) { return c.xy == ordered[i].xy; });
            // Must stop the test here: `same` is dereferenced next.
            ASSERT_NE(same, truth.end()) << "mask " << t << ", contour " << i;
            EXPECT_EQ(same->hole, static_cast<int>(i) >= outer)
                << "mask " << t << ", contour " << i;
            holes += same->hole;
            // The first hole is not compared with the last outer edge, as it may well be larger.
            // With 2 outer edges and 2 holes, only the pairs 0, 1 and 2, 3 are compared.
            if (i > 0 && static_cast<int>(i) != outer) {
                EXPECT_GE(area(ordered[i - 1]), area(ordered[i]))
                    << "mask " << t << ", contour " << i;
            }
        }
    }
    // Without this the test could pass on masks that hardly exercise the holes' part of the order.
    EXPECT_GT(holes, 300);  // the masks had holes to order
}

TEST(OutlineOrder, MalformedListsAreRefusedAndLeftAsTheyWere) {
    struct Case {
        const char* what;
        std::vector<int32_t> flat;
    };
    // Each list breaks the flat form in one way. The huge count also overflows an int when
    // doubled, and the negative one would make a reader step backwards.
    for (const Case& c : {
             Case{"no count", {}},
             Case{"a negative contour count", {-1}},
             Case{"more contours than the list holds", {2, 1, 0, 0, -1}},
             Case{"a point count past the end", {1, 3, 0, 0, 1, 1, -1}},
             Case{"a huge point count", {1, INT_MAX, 0, 0, -1}},
             Case{"a negative point count", {1, -2, 0, 0, -1}},
             Case{"no end mark", {1, 1, 0, 0, 5}},
             Case{"values after the last contour", {1, 1, 0, 0, -1, 9}},
         }) {
        std::vector<int32_t> flat = c.flat;
        // Errors come back negated, because zero and above are counts of outer edges.
        EXPECT_EQ(zorvseHostOrderOutlines(flat.data(), static_cast<int>(flat.size())),
                  -ZORVSE_HOST_BAD_ARGUMENT)
            << c.what;
        EXPECT_EQ(flat, c.flat) << c.what;
        EXPECT_NE(std::string(zorvseHostLastError()).find("orderOutlines: "), std::string::npos)
            << c.what;
    }
    int32_t one = 0;
    EXPECT_EQ(zorvseHostOrderOutlines(&one, -1), -ZORVSE_HOST_BAD_ARGUMENT);
    EXPECT_EQ(zorvseHostOrderOutlines(nullptr, 1), -ZORVSE_HOST_BAD_ARGUMENT);
    // A list of no contours is well formed, so it gives 0 and no error.
    std::vector<int32_t> none{0};
    EXPECT_EQ(zorvseHostOrderOutlines(none.data(), 1), 0);
}

TEST_F(HostKitTest, OutlinesOfTheShownResultComeOuterEdgesFirst) {
    constexpr int W = 200, H = 160;
    load(W, H);
    EXPECT_EQ(zorvseHostOuterOutlines(), 0);  // no result yet
    // Met first by a row-by-row search: a small island above the object,
    // and a small hole above a large one.
    auto touch = [](int x, int y, int radius, int foreground) {
        // A failed assertion leaves only this lambda, not the test.
        const int32_t at[2] = {x, y};
        ASSERT_EQ(zorvseHostTouchUp(at, 2, radius, foreground), ZORVSE_HOST_OK)
            << zorvseHostLastError();
    };
    // The order matters: the holes can only be cut once the object is there. The island starts
    // near x = 166, clear of the object's edge near x = 150, so it stays a contour of its own.
    touch(100, 90, 50, 1);   // the object
    touch(170, 20, 4, 1);    // an island
    touch(100, 60, 3, 0);    // a small hole
    touch(100, 100, 12, 0);  // a large hole
    // The call without a buffer gives the length needed, and the second call must fill exactly
    // that.
    std::vector<int32_t> flat(static_cast<size_t>(zorvseHostOutlines(nullptr, 0)));
    ASSERT_EQ(zorvseHostOutlines(flat.data(), static_cast<int>(flat.size())),
              static_cast<int>(flat.size()));
    const std::vector<Contour> contours = split(flat);
    ASSERT_EQ(contours.size(), 4u);
    EXPECT_EQ(zorvseHostOuterOutlines(), 2);
    // Each contour's centre tells which it is.
    auto centre = [](const Contour& c) {
        // Wraps the points without copying them; the cast is needed for the constructor, and the
        // points are only read.
        cv::Rect box = cv::boundingRect(cv::Mat(static_cast<int>(c.xy.size() / 2), 1, CV_32SC2,
                                                const_cast<int32_t*>(c.xy.data())));
        return cv::Point(box.x + box.width / 2, box.y + box.height / 2);
    };
    // By radius: 50 before 4 for the outer edges, then 12 before 3 for the holes.
    const cv::Point expected[] = {{100, 90}, {170, 20}, {100, 100}, {100, 60}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_LE(std::abs(centre(contours[i]).x - expected[i].x), 1) << "contour " << i;
        EXPECT_LE(std::abs(centre(contours[i]).y - expected[i].y), 1) << "contour " << i;
    }
}

}  // namespace
