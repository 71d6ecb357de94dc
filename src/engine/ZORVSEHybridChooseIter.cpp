// The choice between the first and the last cut on a homogeneous background:
// the one whose object outline follows strong image gradients better.
#include <opencv2/imgproc/imgproc_c.h>

#include <cassert>
#include <limits>
#include <opencv2/imgproc.hpp>

#include "ZORVSEContentScan.h"
#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSELabels.h"

namespace {

// Outline pixels on a gradient magnitude below kWeakEdge count against the
// outline, those above kStrongEdge for it.
constexpr float kWeakEdge = 30.0f;
constexpr float kStrongEdge = 70.0f;

// The last cut is kept when the first one scores below kFirstTrusted, the
// last one above kLastTrusted, or the last one beats the first by more than kGain.
constexpr double kFirstTrusted = 0.75;
constexpr double kLastTrusted = 0.98;
constexpr double kGain = 0.2;

}  // namespace

float ZORVSEHybrid::boundaryScore(const IplImage* labels, const cv::Mat& magnitude,
                                  const BoxLabels* frame, int frameSides) {
    assert(labels != nullptr && labels->nChannels == 1);
    assert(magnitude.type() == CV_32FC1 && magnitude.cols == labels->width &&
           magnitude.rows == labels->height);
    const int w = labels->width, h = labels->height;
    const float undefined = std::numeric_limits<float>::quiet_NaN();
    if (w <= 0 || h <= 0) return undefined;

    // The inner boundary of the object: its pixels less their 3 x 3 erosion.
    IplImage* object = cvCreateImage(cvSize(w, h), IPL_DEPTH_8U, 1);
    IplImage* eroded = cvCreateImage(cvSize(w, h), IPL_DEPTH_8U, 1);
    for (int r = 0; r < h; ++r) {
        const unsigned char* in = ZORV_Row(labels, r);
        unsigned char* out = ZORV_Row(object, r);
        for (int c = 0; c < w; ++c) out[c] = isObjectLabel(in[c]) ? 255 : 0;
    }
    cvErode(object, eroded, nullptr, 1);
    cvSub(object, eroded, object);

    // Columns and rows left out: the frame lines and what lies beyond them.
    int left = -1, right = w, top = -1, bottom = h;
    if (frame != nullptr) {
        if ((frameSides & kSideLeft) != 0) left = frame->x0;
        if ((frameSides & kSideRight) != 0) right = frame->x1;
        if ((frameSides & kSideTop) != 0) top = frame->y0;
        if ((frameSides & kSideBottom) != 0) bottom = frame->y1;
    }
    int n = 0, weak = 0, strong = 0;
    for (int r = top + 1; r < bottom; ++r) {
        const unsigned char* edge = ZORV_Row(object, r);
        const float* m = magnitude.ptr<float>(r);
        for (int c = left + 1; c < right; ++c) {
            if (edge[c] != 255) continue;
            ++n;
            weak += m[c] < kWeakEdge;
            strong += m[c] > kStrongEdge;
        }
    }
    cvReleaseImage(&object);
    cvReleaseImage(&eroded);
    if (n == 0) return undefined;
    return static_cast<float>(static_cast<double>(strong - weak) / n);
}

bool ZORVSEHybrid::keepFinalCut(float firstScore, float lastScore) {
    // Each comparison with an undefined (NaN) score is false.
    return firstScore < kFirstTrusted || lastScore > kLastTrusted || lastScore - firstScore > kGain;
}

cv::Mat ZORVSEHybrid::workingGradient() const {
    assert(m_cropSrcImage != nullptr);
    IplImage* grey = cvCreateImage(cvGetSize(m_cropSrcImage), IPL_DEPTH_8U, 1);
    cvCvtColor(m_cropSrcImage, grey, CV_BGR2GRAY);
    cv::Mat magnitude = gradientMagnitude(cv::cvarrToMat(grey));
    cvReleaseImage(&grey);
    return magnitude;
}

float ZORVSEHybrid::frameFreeOutlineScore(const IplImage* labels, const BoxLabels& box,
                                          const cv::Mat& magnitude) {
    return boundaryScore(labels, magnitude, &box, ringlessSides(box));
}

void ZORVSEHybrid::chooseIter() {
    assert(m_cropSrcImage != nullptr && m_cropLabelImage != nullptr && m_iterLabels[0] != nullptr);
    const cv::Mat magnitude = workingGradient();
    const float first = boundaryScore(m_iterLabels[0], magnitude);
    const float last = boundaryScore(m_cropLabelImage, magnitude);
    if (!keepFinalCut(first, last)) cvCopy(m_iterLabels[0], m_cropLabelImage);
}
