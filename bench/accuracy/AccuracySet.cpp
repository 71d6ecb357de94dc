/*
 * Turns a box table into entries, and one entry at a time into its photo and mask. Both functions
 * stop at the first problem and describe it in error. A sample delivered with true has two
 * pictures of the table's size and a non-empty box inside them, which the cuts and the error
 * measure rely on.
 */
#include "AccuracySet.h"

#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <sstream>

bool readAccuracyEntries(const std::string& dir, const std::string& boxes,
                         std::vector<AccuracyEntry>& entries, std::string& error) {
    const std::string path = dir + "/" + boxes;
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    // rfind with position 0 tests only the start of the line, so this means "begins with name and
    // a tab".
    if (!std::getline(in, line) || line.rfind("name\t", 0) != 0) {
        error = path + ": no header line";
        return false;
    }
    entries.clear();
    int lineNo = 1;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty()) continue;
        std::istringstream fields(line);
        AccuracyEntry e;
        // Fields split at any white space, so a name cannot contain blanks; text after the seventh
        // field is ignored.
        if (!(fields >> e.name >> e.width >> e.height >> e.x0 >> e.y0 >> e.x1 >> e.y1)) {
            error = path + ":" + std::to_string(lineNo) + ": malformed row";
            return false;
        }
        entries.push_back(e);
    }
    if (entries.empty()) {
        error = path + ": no rows";
        return false;
    }
    return true;
}

bool loadAccuracySample(const std::string& dir, const AccuracyEntry& entry, AccuracySample& sample,
                        std::string& error) {
    const std::string photo = dir + "/images/" + entry.name + ".jpg";
    const std::string truth = dir + "/gt/" + entry.name + ".png";
    // The masks were drawn on the stored pixel grid: no EXIF rotation.
    sample.bgr = cv::imread(photo, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
    sample.gt = cv::imread(truth, cv::IMREAD_UNCHANGED);
    if (sample.bgr.empty() || sample.bgr.type() != CV_8UC3) {
        error = "cannot read " + photo + " as 8-bit colour";
        return false;
    }
    if (sample.gt.empty() || sample.gt.type() != CV_8UC1) {
        error = "cannot read " + truth + " as 8-bit single channel";
        return false;
    }
    const cv::Size size(entry.width, entry.height);
    if (sample.bgr.size() != size || sample.gt.size() != size) {
        error = entry.name + ": photo, mask and box table disagree on the size";
        return false;
    }
    // x1 and y1 are exclusive, so they may equal the size: in a picture 100 wide, x1 = 100 passes
    // and 101 does not.
    if (entry.x0 < 0 || entry.y0 < 0 || entry.x1 > entry.width || entry.y1 > entry.height ||
        entry.x0 >= entry.x1 || entry.y0 >= entry.y1) {
        error = entry.name + ": box outside the picture or empty";
        return false;
    }
    return true;
}
