// Further ways to build colour models, beside the k-means++ training and the
// hard-assignment update the segmentation uses: OpenCV's k-means as the
// clustering step, a divisive variance-partition choice of five centres, and
// a pair of models from background labels alone. ZORVSEColorModel::EM (in
// ZORVSEColorModel.h) is the soft refinement of a model.
#pragma once

#include <opencv2/core/core_c.h>

#include <vector>

#include "ZORVSEColorModel.h"

// A candidate pixel ranked by its background likelihood.
struct vec4 {
    double ch0, ch1, ch2;  // the sample
    double prob;           // GMMProb under the background model
};

// Ascending likelihood.
bool order(vec4 a, vec4 b);

// Value index (0, 1 or 2) along which the last varPartition split; 0 before
// the first. Kept between calls.
extern int g_maxVarDir;

// Squared distance of two samples.
double distSq(pixelVal a, pixelVal b);
// Component-wise mean; (0, 0, 0) for no samples.
pixelVal findMean(const std::vector<pixelVal>& samples);
// Sum of the squared distances to the mean; 0 for no samples.
double findSSE(const std::vector<pixelVal>& samples);

// Splits the samples at the mean of the value with the largest variance
// (the lower index on a tie), which becomes g_maxVarDir: samples below the
// mean are appended to `lower`, the others (the mean itself included) to
// `upper`, in order. No samples: nothing is appended and g_maxVarDir stays.
void varPartition(const std::vector<pixelVal>& samples, std::vector<pixelVal>& lower,
                  std::vector<pixelVal>& upper);

// Five centres by greedy division: starting from one group of all samples,
// four times the group with the largest squared error per member (the
// earlier on a tie; empty groups are never chosen) is removed and its
// varPartition halves appended, lower first. centres[k] (five caller-owned
// rows of three) gets the mean of group k in list order.
void varParInit(const std::vector<pixelVal>& samples, double** centres);

// Trains `model` with cv::kmeans (five clusters, k-means++ centres, ten
// passes): every non-empty cluster becomes a component with weight c/n,
// mean and biased covariance; components of empty clusters are kept. Ends
// with setDeterminant(). Fewer than five samples leave the model unchanged
// (OpenCV cannot make five clusters of them).
void initModelWithKmeans(const std::vector<pixelVal>& samples, ZORVSEColorModel& model);
// Both models, the first set's first.
void initModelWithKmeans(const std::vector<pixelVal>& firstSamples,
                         const std::vector<pixelVal>& secondSamples, ZORVSEColorModel& firstModel,
                         ZORVSEColorModel& secondModel);

// Both models when only background is labelled. Pixels labelled 1 or 3 are
// background samples, every other pixel a candidate (first three values of
// each pixel, row by row). The background model is trained with
// initModelWithKmeans and refreshed, the candidates ranked by their
// likelihood under it; of m = candidates / 3, the m least likely become the
// object samples and the m most likely (the most likely first) join the
// background samples. Both models are then trained with initModel. A null
// label image leaves both sets empty; a picture or label image that does not
// fit (null picture, other sizes, labels not 8-bit single-channel) is logged
// under "Error" and changes nothing.
void initThirdInitalization(const IplImage* image, const IplImage* labels,
                            ZORVSEColorModel& fgModel, ZORVSEColorModel& bgModel);
