// The boundary band of a working-size result, laid out at full resolution.
//
// The working 0/1 mask is seen raised to full size by nearest neighbour: full
// pixel (x, y) has the label of working pixel (columnOf[x], rowOf[y]), exactly
// the pixel cvResize with CV_INTER_NN would copy there. Neither that image nor
// a full-size trimap is ever made.
//
// A full pixel is undecided when a pixel of the other label lies within a
// fixed number of picture pixels of it (a square window, clipped to the
// picture), or when it is read from a working pixel marked wide (where the
// working boundary itself is uncertain, the band keeps a whole working pixel
// either side). The pixels next to undecided ones (8-neighbours) are the
// rings, tied to the side of their upscaled label; all others are outside the
// band. Its size therefore grows with the boundary's length, not with the
// resize factor.
//
// Band pixels are numbered row by row, left to right, from 0.
#pragma once

#include <opencv2/core/core_c.h>

#include <cstdint>
#include <vector>

#include "ZORVSEImage.h"

// Trimap codes.
constexpr unsigned char kTrimapUndecided = 0;   // the cut decides
constexpr unsigned char kTrimapBackground = 1;  // ring tied to the background
constexpr unsigned char kTrimapForeground = 2;  // ring tied to the object
constexpr unsigned char kTrimapExcluded = 7;    // outside the band

// For each of dst positions, the src position cvResize with CV_INTER_NN reads
// when it scales src positions to dst.
std::vector<int32_t> nearestSourceMap(int src, int dst);

class BandLayout {
  public:
    // The band of the working-size `mask` (non-zero = object) on a fullWidth
    // x fullHeight picture, undecided within `radius` >= 1 picture pixels of
    // the upscaled boundary and wherever `wide` (working size, may be null)
    // is non-zero. False when no pixel is in the band (the box is then as an
    // empty scan leaves it: 2147483647, -1, 2147483647, -1), or when the band
    // has too many pixels for 32-bit arc indices.
    bool build(const IplImage* mask, const IplImage* wide, int fullWidth, int fullHeight,
               int radius);

    // Bounding box of the band pixels at full size, inclusive.
    int xmin = 2147483647, xmax = -1, ymin = 2147483647, ymax = -1;

    int32_t nodeCount() const { return m_nodeCount; }
    // Full columns of the band pixels of full row y (ymin <= y <= ymax), in
    // order, and their number.
    const int32_t* columns(int y) const { return m_columns.data() + rowStart(y); }
    int32_t columnCount(int y) const { return m_rowStart[y - ymin + 1] - m_rowStart[y - ymin]; }
    // Id of the first band pixel of full row y.
    int32_t rowStart(int y) const { return m_rowStart[y - ymin]; }
    // Trimap code of band pixel `node`.
    unsigned char code(int32_t node) const { return m_codes[node]; }
    // Working pixel that full column x / full row y is read from.
    int columnOf(int x) const { return m_columnOf[x]; }
    int rowOf(int y) const { return m_rowOf[y]; }
    const std::vector<int32_t>& columnMap() const { return m_columnOf; }

    // The eight neighbours of the band pixels of full row y, in the flow
    // graph's scan order (left, upper-left, up, upper-right, right,
    // lower-right, down, lower-left), as ids or `none`; eight per pixel.
    void rowNeighbours(int y, int32_t none, int32_t* out) const;

  private:
    struct Run {
        int32_t first, last;  // full columns, inclusive
    };
    // The undecided runs of every full row, in order.
    void findUndecided(const IplImage* mask, const IplImage* wide, int radius,
                       std::vector<std::vector<Run>>& rows) const;

    std::vector<int32_t> m_columnOf, m_rowOf;
    std::vector<int32_t> m_columns;   // per band pixel
    std::vector<uint8_t> m_codes;     // per band pixel
    std::vector<int32_t> m_rowStart;  // per full row of the box, and one past the last
    int32_t m_nodeCount = 0;
};
