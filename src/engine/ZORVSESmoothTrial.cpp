#include "ZORVSESmoothTrial.h"

#include <opencv2/imgproc/imgproc_c.h>

#include <opencv2/imgproc.hpp>

#include "ZORVSEContentScan.h"
#include "ZORVSEHybrid.h"

bool smoothTrialWins(float smoothScore, int smoothArea, float chosenScore, int chosenArea) {
    return smoothScore > chosenScore + kSmoothTrialGain &&
           static_cast<double>(smoothArea) >= kSmoothTrialAreaShare * chosenArea &&
           static_cast<double>(smoothArea) <= kSmoothTrialMostArea * chosenArea;
}

int preferSmoothTrial(const IplImage* crop, IplImage* const trials[3], const int areas[3],
                      int chosen) {
    if (chosen <= 0 || chosen > 2) return chosen;
    IplImage* grey = cvCreateImage(cvGetSize(crop), IPL_DEPTH_8U, 1);
    if (grey == nullptr) return chosen;
    cvCvtColor(crop, grey, CV_BGR2GRAY);
    const cv::Mat magnitude = gradientMagnitude(cv::cvarrToMat(grey));
    cvReleaseImage(&grey);
    const float smooth = ZORVSEHybrid::boundaryScore(trials[0], magnitude);
    const float current = ZORVSEHybrid::boundaryScore(trials[chosen], magnitude);
    return smoothTrialWins(smooth, areas[0], current, areas[chosen]) ? 0 : chosen;
}
