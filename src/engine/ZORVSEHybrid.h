// The segmentation engine: one object per picture (pHybrid), created by
// initSegmentationEngine and destroyed by deinitSegmentation. It owns the
// n-link weights of the working picture for the picture's lifetime, and the
// crops, label snapshots and flow graphs of one segmentation while it runs.
#pragma once

#include <opencv2/core/core_c.h>

#include <cstdint>

class ZORVSEGraph;

// N-link weights of one working pixel, in the graph's slot order: the arcs to
// the left, upper-left, up and upper-right neighbours (0 where absent).
struct ZORVSENlinkWeights {
    float w[4];
};

class ZORVSEHybrid {
  public:
    ZORVSEHybrid();
    ~ZORVSEHybrid();
    ZORVSEHybrid(const ZORVSEHybrid&) = delete;
    ZORVSEHybrid& operator=(const ZORVSEHybrid&) = delete;

    int32_t m_imageWidth;  // working picture size (= m_srcImage)
    int32_t m_imageHeight;
    int32_t m_boundHeight;       // rows of the working region
    int32_t m_boundWidth;        // columns of the working region
    int32_t m_boundWidthTrimap;  // boundary band box at full size
    int32_t m_boundHeightTrimap;
    IplImage* m_cropSrcImage;            // working region of m_srcImage (BGR)
    IplImage* m_cropLabelImage;          // working region of m_labelImage, rewritten by every cut
    IplImage* m_cropInitLabel;           // m_cropLabelImage before the first cut
    IplImage* m_iterLabels[3];           // m_cropLabelImage after cuts 1, 2 and 3
    double m_lambda;                     // smoothness weight multiplying the n-links
    double m_beta;                       // contrast coefficient of the n-links
    ZORVSEGraph* m_graph;                // flow graph of the working region
    ZORVSEGraph* m_trimapGraph;          // flow graph of the boundary band
    ZORVSENlinkWeights* m_nlinkWeights;  // one record per working pixel, index x + y * m_imageWidth
};
