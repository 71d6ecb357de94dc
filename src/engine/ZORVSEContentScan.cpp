/*
 * Narrows a picture to the rectangle where the gradient magnitude varies, then moves its edges out
 * again by grey level. findContentRect drives this: repeated scans shrink the rectangle,
 * growContent follows gentle change outward, and snapContent shifts each edge up to a nearby jump
 * in mean grey. keepFlatMargins works on a rectangle already found and gives back the margins that
 * are not flat. Grey image and magnitude must have the same size, as one rectangle indexes both.
 */
#include "ZORVSEContentScan.h"

#include <cmath>
#include <cstdlib>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace {

// A line of the magnitude has content when its mean absolute step is above this.
constexpr float kContentStep = 5.0f;
// Number of content-scan passes; the last one is followed by the refinement.
constexpr int kScanPasses = 3;
// Growing passes from one grey line to the next while their mean absolute
// difference lies in [kSameLine, kStrongEdge].
constexpr float kSameLine = 0.5f;
constexpr float kStrongEdge = 40.0f;
// Snapping looks this many lines outward, for a jump of mean grey level above kJump.
constexpr int kSnapLines = 5;
constexpr double kJump = 10.0;

bool growStepPasses(float d) {
    return d >= kSameLine && d <= kStrongEdge;
}

// Mean |G(r, a) - G(r, b)| over the rectangle's rows.
float columnDifference(const cv::Mat& grey, const cv::Rect& rect, int a, int b) {
    int sum = 0;
    for (int r = rect.y; r < rect.y + rect.height; ++r) {
        const unsigned char* row = grey.ptr<unsigned char>(r);
        sum += std::abs(row[a] - row[b]);
    }
    return static_cast<float>(sum) / static_cast<float>(rect.height);
}

// Mean |G(a, c) - G(b, c)| over the rectangle's columns.
float rowDifference(const cv::Mat& grey, const cv::Rect& rect, int a, int b) {
    const unsigned char* ra = grey.ptr<unsigned char>(a);
    const unsigned char* rb = grey.ptr<unsigned char>(b);
    int sum = 0;
    for (int c = rect.x; c < rect.x + rect.width; ++c) sum += std::abs(ra[c] - rb[c]);
    return static_cast<float>(sum) / static_cast<float>(rect.width);
}

// Mean grey level of column c over the rectangle's rows.
double columnMean(const cv::Mat& grey, const cv::Rect& rect, int c) {
    long sum = 0;
    for (int r = rect.y; r < rect.y + rect.height; ++r) sum += grey.ptr<unsigned char>(r)[c];
    return static_cast<double>(sum) / rect.height;
}

// Mean grey level of row r over the rectangle's columns.
double rowMean(const cv::Mat& grey, const cv::Rect& rect, int r) {
    const unsigned char* row = grey.ptr<unsigned char>(r);
    long sum = 0;
    for (int c = rect.x; c < rect.x + rect.width; ++c) sum += row[c];
    return static_cast<double>(sum) / rect.width;
}

// Works on means, so opposite differences cancel: two columns that differ by +30 and -30 in
// equally many rows have a columnDifference of 30 but no jump.
bool isJump(double a, double b) {
    return std::fabs(a - b) > kJump;
}

}  // namespace

cv::Mat gradientMagnitude(const cv::Mat& grey) {
    cv::Mat gx, gy, magnitude;
    // Float output keeps negative derivatives, which 8-bit output would clip to 0, and scanContent
    // reads the magnitude as float.
    cv::Sobel(grey, gx, CV_32F, 1, 0, 3, 1.0, 0.0, cv::BORDER_DEFAULT);
    cv::Sobel(grey, gy, CV_32F, 0, 1, 3, 1.0, 0.0, cv::BORDER_DEFAULT);
    cv::magnitude(gx, gy, magnitude);
    return magnitude;
}

bool isValidRect(const cv::Rect& rect, int cols, int rows) {
    return rect.x >= 0 && rect.y >= 0 && rect.x < cols && rect.y < rows && rect.width > 0 &&
           rect.height > 0 && rect.x + rect.width <= cols && rect.y + rect.height <= rows;
}

void scanContent(const cv::Mat& magnitude, cv::Rect& rect) {
    // A view, which OpenCV refuses for a rectangle outside the matrix, so rect must be valid on
    // entry. Both scans cover all of it, whatever the other finds.
    const cv::Mat e = magnitude(rect);
    const int cols = e.cols, rows = e.rows;

    // Rows: mean step along the row, in single precision (cols - 1 steps over cols).
    int top = rows, bottom = -1;
    if (cols >= 2) {
        const float inverse = 1.0f / static_cast<float>(cols);
        for (int r = 0; r < rows; ++r) {
            const float* row = e.ptr<float>(r);
            float sum = 0.0f;
            for (int c = 0; c + 1 < cols; ++c) sum += std::fabs(row[c] - row[c + 1]);
            if (inverse * sum > kContentStep) {
                if (top == rows) top = r;
                bottom = r;
            }
        }
    }

    // Columns: mean step down the column, accumulated row by row.
    std::vector<float> sums(static_cast<size_t>(cols), 0.0f);
    for (int r = 0; r + 1 < rows; ++r) {
        const float* row = e.ptr<float>(r);
        const float* next = e.ptr<float>(r + 1);
        for (int c = 0; c < cols; ++c) sums[c] += std::fabs(row[c] - next[c]);
    }
    const float inverse = 1.0f / static_cast<float>(rows);
    int left = cols, right = -1;
    for (int c = 0; c < cols; ++c) {
        if (inverse * sums[c] > kContentStep) {
            if (left == cols) left = c;
            right = c;
        }
    }

    // left and top count from the old corner, hence the addition. Without content in 10 rows, top
    // is 10 and bottom -1, so the height becomes -10 and isValidRect rejects it.
    rect.x += left;
    rect.y += top;
    rect.width = right - left + 1;
    rect.height = bottom - top + 1;
}

// Each test compares a line with its direct neighbour, not with the starting edge, so a gradual
// shade can carry an edge to the border.
void growContent(const cv::Mat& grey, cv::Rect& rect) {
    const int cols = grey.cols, rows = grey.rows;
    const int right = rect.x + rect.width - 1, bottom = rect.y + rect.height - 1;
    // Columns, over the rectangle's rows.
    while (rect.x > 0 && growStepPasses(columnDifference(grey, rect, rect.x, rect.x - 1))) {
        --rect.x;
        ++rect.width;
    }
    for (int c = right; c < cols - 1; ++c) {
        if (!growStepPasses(columnDifference(grey, rect, c, c + 1))) break;
        ++rect.width;
    }
    // Rows, over the grown columns.
    while (rect.y > 0 && growStepPasses(rowDifference(grey, rect, rect.y, rect.y - 1))) {
        --rect.y;
        ++rect.height;
    }
    for (int r = bottom; r < rows - 1; ++r) {
        if (!growStepPasses(rowDifference(grey, rect, r, r + 1))) break;
        ++rect.height;
    }
}

void snapContent(const cv::Mat& grey, cv::Rect& rect) {
    const int cols = grey.cols, rows = grey.rows;
    // The guard keeps the farthest column read, x - 5, inside the matrix. With x = 20 and the
    // first jump between columns 18 and 17, i stops at 2 and the edge lands on 18, the inner side.
    if (rect.x > kSnapLines) {
        int i = 0;
        while (i < kSnapLines &&
               !isJump(columnMean(grey, rect, rect.x - i), columnMean(grey, rect, rect.x - 1 - i)))
            ++i;
        rect.x -= i;
        rect.width += i;
    }
    // The right end is exclusive: with 100 columns, ends up to 94 get through, so the last column
    // read is 98.
    if (rect.x + rect.width <= cols - 1 - kSnapLines) {
        const int e = rect.x + rect.width;
        int i = 0;
        while (i < kSnapLines &&
               !isJump(columnMean(grey, rect, e - 1 + i), columnMean(grey, rect, e + i)))
            ++i;
        rect.width += i;
    }
    // Rows, with their means over the snapped columns.
    if (rect.y > kSnapLines) {
        int i = 0;
        while (i < kSnapLines &&
               !isJump(rowMean(grey, rect, rect.y - i), rowMean(grey, rect, rect.y - 1 - i)))
            ++i;
        rect.y -= i;
        rect.height += i;
    }
    if (rect.y + rect.height <= rows - 1 - kSnapLines) {
        const int e = rect.y + rect.height;
        int i = 0;
        while (i < kSnapLines &&
               !isJump(rowMean(grey, rect, e - 1 + i), rowMean(grey, rect, e + i)))
            ++i;
        rect.height += i;
    }
}

double greySpread(const cv::Mat& grey, const cv::Rect& strip) {
    // An empty strip thus counts as flat in keepFlatMargins, and a side already at the border
    // stays there.
    if (strip.width <= 0 || strip.height <= 0) return 0.0;
    cv::Scalar mean, deviation;
    cv::meanStdDev(grey(strip), mean, deviation);
    return deviation[0];
}

// Corners belong to two strips, since left and right span all rows and top and bottom all columns;
// detail in one corner can therefore make both margins count as not flat.
Margins marginsOf(const cv::Rect& content, int cols, int rows) {
    const int right = content.x + content.width, bottom = content.y + content.height;
    return {cv::Rect(0, 0, content.x, rows), cv::Rect(0, 0, cols, content.y),
            cv::Rect(right, 0, cols - right, rows), cv::Rect(0, bottom, cols, rows - bottom)};
}

Margins keepFlatMargins(const cv::Mat& grey, cv::Rect& content) {
    Margins rough = marginsOf(content, grey.cols, grey.rows);
    // All four strips are measured against the original rectangle before a side moves. A flat one
    // is emptied, which tells the lines below to keep that side.
    for (cv::Rect* margin : {&rough.left, &rough.top, &rough.right, &rough.bottom})
        if (greySpread(grey, *margin) <= kFlatMarginSpread) *margin = cv::Rect();
    // If only the left margin is not flat, content (10, 5, 80, 70) in a 100 x 80 picture becomes
    // (0, 5, 90, 70).
    const int x0 = rough.left.empty() ? content.x : 0;
    const int y0 = rough.top.empty() ? content.y : 0;
    const int x1 = rough.right.empty() ? content.x + content.width : grey.cols;
    const int y1 = rough.bottom.empty() ? content.y + content.height : grey.rows;
    content = cv::Rect(x0, y0, x1 - x0, y1 - y0);
    return rough;
}

bool findContentRect(const cv::Mat& grey, const cv::Mat& magnitude, cv::Rect& rect) {
    const int cols = magnitude.cols, rows = magnitude.rows;
    rect = cv::Rect(0, 0, cols, rows);
    // Each pass averages over the lines as shortened by the one before, so an edge row whose steps
    // lay mostly in columns now cut off can drop out next time.
    for (int pass = 0; pass < kScanPasses; ++pass) {
        scanContent(magnitude, rect);
        if (!isValidRect(rect, cols, rows)) return false;
    }
    growContent(grey, rect);
    if (!isValidRect(rect, cols, rows)) return false;
    snapContent(grey, rect);
    return isValidRect(rect, cols, rows);
}
