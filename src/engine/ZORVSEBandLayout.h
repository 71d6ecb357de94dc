// The boundary band of a working-size result, seen at full resolution.
//
// The band is given as a working-size trimap (codes below) that is raised to
// full size by nearest neighbour. The full-size trimap itself is never made:
// full pixel (x, y) has the code of working pixel (columnOf[x], rowOf[y]),
// exactly the pixel cvResize with CV_INTER_NN would copy there.
//
// Band pixels (codes other than kTrimapExcluded) are numbered row by row, left
// to right, from 0. Full rows that map to the same working row have the same
// band columns, so they are stored once per working row. Memory therefore
// grows with the band's length per row, not with its bounding box.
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
    // The band of `trimap` (working size, codes above) on a fullWidth x
    // fullHeight picture. False when no pixel is in the band (the box is then
    // as an empty scan leaves it: 2147483647, -1, 2147483647, -1), or when
    // the band has too many pixels for 32-bit arc indices.
    bool build(const IplImage* trimap, int fullWidth, int fullHeight);

    // Bounding box of the band pixels at full size, inclusive.
    int xmin = 2147483647, xmax = -1, ymin = 2147483647, ymax = -1;

    int32_t nodeCount() const { return m_nodeCount; }
    // Full columns of the band pixels of full row y (ymin <= y <= ymax), in order.
    const std::vector<int32_t>& columns(int y) const { return m_columns[m_rowOf[y]]; }
    // Id of the first band pixel of full row y.
    int32_t rowStart(int y) const { return m_rowStart[y - ymin]; }
    // Trimap code of full pixel (x, y).
    unsigned char code(int x, int y) const {
        return ZORV_Row(m_trimap, m_rowOf[y])[m_columnOf[x]];
    }
    // Working pixel that full column x / full row y is read from.
    int columnOf(int x) const { return m_columnOf[x]; }
    int rowOf(int y) const { return m_rowOf[y]; }
    const std::vector<int32_t>& columnMap() const { return m_columnOf; }

    // The eight neighbours of the band pixels of full row y, in the flow
    // graph's scan order (left, upper-left, up, upper-right, right,
    // lower-right, down, lower-left), as ids or `none`; eight per pixel.
    void rowNeighbours(int y, int32_t none, int32_t* out) const;

  private:
    const IplImage* m_trimap = nullptr;
    std::vector<int32_t> m_columnOf, m_rowOf;
    std::vector<std::vector<int32_t>> m_columns;  // per working row
    std::vector<int32_t> m_rowStart;              // per full row of the box
    int32_t m_nodeCount = 0;
};
