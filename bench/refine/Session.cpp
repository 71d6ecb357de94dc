/*
 * Plays one session of box and clicks against a refiner, records the quality after each step, and
 * derives the benchmark's figures from that record. A trace also travels as one tab-separated
 * line; encodeTrace and decodeTrace share its field order and must change together.
 */
#include "Session.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "ErrorMeasure.h"

Trace runSession(Refiner& refiner, const AccuracySample& sample, const AccuracyEntry& entry,
                 int maxInteractions) {
    Trace trace;
    trace.name = entry.name;
    const int radius = clickRadius(sample.bgr.cols, sample.bgr.rows);
    cv::Mat result = refiner.box(sample.bgr, entry);
    for (int k = 1;; ++k) {
        if (result.empty()) {
            trace.failed = true;
            return trace;
        }
        trace.iou.push_back(objectIoU(result, sample.gt));
        trace.error.push_back(errorPercent(result, sample.gt));
        // Tested after measuring but before clicking, so the last result is scored and a full
        // trace of 20 interactions holds 19 clicks.
        if (k == maxInteractions) return trace;
        const Click click = nextClick(result, sample.gt);
        if (!click.found) return trace;
        trace.clicks.insert(trace.clicks.end(), {click.x, click.y, click.foreground ? 1 : 0});
        result = refiner.click(click, radius);
    }
}

int interactionsTo(const Trace& trace, double threshold, int maxInteractions) {
    for (size_t k = 0; k < trace.iou.size(); ++k)
        if (trace.iou[k] >= threshold) return static_cast<int>(k) + 1;
    return maxInteractions;
}

double iouAfter(const Trace& trace, int interactions) {
    if (trace.iou.empty()) return 0.0;
    // A session that ended early keeps its last IoU: with 2 values, asking for 5 reads index 1.
    // `interactions` must be at least 1.
    return trace.iou[std::min(trace.iou.size(), static_cast<size_t>(interactions)) - 1];
}

int longestStall(const Trace& trace, double errorPercent) {
    int longest = 0, run = 0;
    for (size_t k = 1; k < trace.iou.size(); ++k) {
        // IoUs of 0.8, 0.8, 0.8 with errors of 6 and a limit of 5 give a stall of 2.
        const bool stalled = trace.iou[k] == trace.iou[k - 1] && trace.error[k - 1] > errorPercent;
        run = stalled ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

std::string encodeTrace(const Trace& trace) {
    std::ostringstream out;
    out << trace.name << '\t' << (trace.failed ? 1 : 0) << '\t' << trace.iou.size();
    char value[64];
    for (size_t k = 0; k < trace.iou.size(); ++k) {
        // 17 significant digits bring each double back exactly, which the equality test in
        // longestStall relies on.
        std::snprintf(value, sizeof value, "\t%.17g\t%.17g", trace.iou[k], trace.error[k]);
        out << value;
    }
    out << '\t' << trace.clicks.size();
    for (int v : trace.clicks) out << '\t' << v;
    return out.str();
}

bool decodeTrace(const std::string& line, Trace& trace) {
    std::istringstream in(line);
    int failed = 0;
    size_t n = 0;
    trace = Trace{};
    // The count is bounded before the resize, so a damaged line cannot demand a huge allocation.
    // On false the trace may be partly filled.
    if (!std::getline(in, trace.name, '\t') || !(in >> failed >> n) || n > 1000) return false;
    trace.failed = failed != 0;
    trace.iou.resize(n);
    trace.error.resize(n);
    for (size_t k = 0; k < n; ++k)
        if (!(in >> trace.iou[k] >> trace.error[k])) return false;
    size_t clicks = 0;
    if (!(in >> clicks) || clicks > 3000) return false;
    trace.clicks.resize(clicks);
    for (int& v : trace.clicks)
        if (!(in >> v)) return false;
    return true;
}
