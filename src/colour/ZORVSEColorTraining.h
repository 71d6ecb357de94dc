// Training of the two colour models from the working-region labels: sample
// collection, training from scratch (k-means++ seeding and k-means) and the
// one-step re-estimation that refines a model from a new labelling.
//
// None of these refreshes m_inverseCovariance: after training, the caller
// runs setInverseCovariance() on the model before evaluating it.
#pragma once

#include <opencv2/core/core_c.h>

#include <vector>

#include "ZORVSEColorModel.h"

// The sample every set is padded with so that it holds at least five.
constexpr pixelVal kFillerSample = {10.0, 20.0, 30.0};
constexpr size_t kMinTrainingSamples = 5;

// Empties both sets (keeping their capacity) and refills them from the
// pixels of `image` (8-bit, 3 channels), in raster order: labels 1 and 3 go
// to `bg`, 2 and 4 to `fg`, anything else to neither. A sample is the pixel's
// three channels or, when ZORVSEMarker::m_isGreyScale is set, (channel 0,
// m_texHor, m_texVer), the texture maps being read at the pixel's position
// offset by (m_xMinBBox, m_yMinBBox): `image` is the working region cut out
// of the picture the maps cover. Each set is then padded with kFillerSample
// up to five samples. Without a label image both sets are five fillers.
// A picture, label image or texture map that does not fit is logged under
// "Error" and treated as no label image.
void extractTrainingData(const IplImage* image, const IplImage* labels, std::vector<pixelVal>& fg,
                         std::vector<pixelVal>& bg);

// Appends to `samples` the samples (as extractTrainingData builds them) of
// the pixels `pixels` of `image` (indices y * width + x), each pixel adding
// `share` of a sample: a sample is taken whenever the running total reaches
// a whole number, so 0.75 takes three pixels of every four. Indices outside
// the picture, or a picture that cannot be sampled, add nothing.
void appendPixelSamples(const IplImage* image, const std::vector<int>& pixels, double share,
                        std::vector<pixelVal>& samples);

// Trains `model` from scratch: k-means (tolerance 0, at most 10 passes) over
// the samples, then each non-empty cluster becomes a component with its
// weight, mean and biased covariance; components of empty clusters keep their
// previous values. Ends with setDeterminant(). Fewer than five samples leave
// the model untouched. Re-seeds the process-wide rand generator.
void initModelWithKmeansZORV(const std::vector<pixelVal>& samples, ZORVSEColorModel& model);

// initModelWithKmeansZORV(samples, model); the count is not used.
void initModel(const std::vector<pixelVal>& samples, ZORVSEColorModel& model, int iterations);
// Both models, foreground first.
void initModel(const std::vector<pixelVal>& fgSamples, const std::vector<pixelVal>& bgSamples,
               ZORVSEColorModel& fgModel, ZORVSEColorModel& bgModel, int iterations);

// One hard-assignment step: every sample goes to the component under which it
// is most likely (assignCluster, evaluated on a team of the pool), then every
// component that received samples is re-estimated from them; the others keep
// their parameters and weight. Ends with setDeterminant(). The model must
// hold a current inverse covariance on entry. When the label buffer cannot
// be allocated the failure is logged and the model is left unchanged.
void updateModel(const std::vector<pixelVal>& samples, ZORVSEColorModel& model);
// updateModel(fgSamples, fgModel), then updateModel(bgSamples, bgModel).
void updateModel(const std::vector<pixelVal>& fgSamples, const std::vector<pixelVal>& bgSamples,
                 ZORVSEColorModel& fgModel, ZORVSEColorModel& bgModel);
