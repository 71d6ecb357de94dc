// One simulated session on one photo: the box, then a click at a time until
// 20 interactions (the box counting as one) or nothing is left wrong.
#pragma once

#include <string>
#include <vector>

#include "AccuracySet.h"
#include "Refiners.h"

struct Trace {
    std::string name;
    bool failed = false;
    // After interaction k + 1 (the box is interaction 1): IoU and error %.
    std::vector<double> iou, error;
    // The clicks, in order: x, y and 1 for a foreground brush, 0 for background.
    std::vector<int> clicks;
};

constexpr int kMaxInteractions = 20;

Trace runSession(Refiner& refiner, const AccuracySample& sample, const AccuracyEntry& entry,
                 int maxInteractions);

// Interactions until the IoU reaches `threshold`; maxInteractions when never.
int interactionsTo(const Trace& trace, double threshold, int maxInteractions);
// IoU after `interactions` (the last one when the session ended earlier).
double iouAfter(const Trace& trace, int interactions);
// The longest run of clicks in a row that left the IoU unchanged while the
// error before them was above `errorPercent`.
int longestStall(const Trace& trace, double errorPercent);

// One line of text and back, for the worker processes and the peer cache.
std::string encodeTrace(const Trace& trace);
bool decodeTrace(const std::string& line, Trace& trace);
