/*
 * Scores the outlines of all three trials against one gradient of the grey crop, then lets the
 * others challenge the chosen one in index order; the first to win ends the search. Colour
 * evidence is computed only when a verdict asks for it, and the chosen trial's at most once.
 */
#include "ZORVSESmoothTrial.h"

#include <opencv2/imgproc/imgproc_c.h>

#include <opencv2/imgproc.hpp>

#include "ZORVSEContentScan.h"
#include "ZORVSEHybrid.h"

TrialVerdict judgeTrial(float score, int area, float chosenScore, int chosenArea) {
    const double a = static_cast<double>(area);
    if (a > kSmoothTrialMostArea * chosenArea) return TrialVerdict::kLoses;
    // Against a chosen score of 0.20 and area of 1000, a trial at 0.25 with 300 pixels wins here;
    // one at 0.22 with 500 goes on to the colour test. A NaN on either side fails both
    // comparisons, so the chosen trial stays.
    if (score > chosenScore + kSmoothTrialGain && a >= kSmoothTrialAreaShare * chosenArea)
        return TrialVerdict::kWins;
    if (score > chosenScore + kColourBackedGain && a >= kColourBackedAreaShare * chosenArea)
        return TrialVerdict::kAsksColour;
    return TrialVerdict::kLoses;
}

bool colourBacksTrial(double evidence, double chosenEvidence) {
    return evidence > chosenEvidence + kColourBackedEvidence;
}

int preferCleanerTrial(const IplImage* crop, IplImage* const trials[3], const int areas[3],
                       int chosen, const std::function<double(const IplImage*)>& meanEvidence) {
    if (chosen < 0 || chosen > 2) return chosen;
    IplImage* grey = cvCreateImage(cvGetSize(crop), IPL_DEPTH_8U, 1);
    if (grey == nullptr) return chosen;
    cvCvtColor(crop, grey, CV_BGR2GRAY);
    const cv::Mat magnitude = gradientMagnitude(cv::cvarrToMat(grey));
    cvReleaseImage(&grey);
    float scores[3];
    for (int k = 0; k < 3; ++k) scores[k] = ZORVSEHybrid::boundaryScore(trials[k], magnitude);
    bool evidenceKnown = false;
    double chosenEvidence = 0.0;
    for (int k = 0; k < 3; ++k) {
        if (k == chosen) continue;
        const TrialVerdict verdict = judgeTrial(scores[k], areas[k], scores[chosen], areas[chosen]);
        if (verdict == TrialVerdict::kWins) return k;
        if (verdict != TrialVerdict::kAsksColour) continue;
        if (!evidenceKnown) {
            chosenEvidence = meanEvidence(trials[chosen]);
            evidenceKnown = true;
        }
        // A trial the colours do not back is passed over, and the next one is still asked.
        if (colourBacksTrial(meanEvidence(trials[k]), chosenEvidence)) return k;
    }
    return chosen;
}
