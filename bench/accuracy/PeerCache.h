// The peer's figures kept in a file. cv::grabCut starts each call from the
// same generator state, so for a given photo, box and OpenCV version its error
// never changes; it is also the slow part of a run. The file holds one line
// per set, photo and box with the two peer errors, and is appended to as new
// figures are computed.
//
//   opencv  set  name  x0  y0  x1  y1  full  working     (tab-separated)
//
// Lines of another OpenCV version, or malformed ones, are ignored.
#pragma once

#include <map>
#include <string>

#include "AccuracySet.h"

struct PeerFigures {
    double full = 0, working = 0;  // error in percent; -1 when the cut failed
};

class PeerCache {
  public:
    // Reads `path` if it exists (a missing file is an empty cache).
    explicit PeerCache(std::string path);
    bool find(const std::string& set, const AccuracyEntry& entry, PeerFigures& figures) const;
    // Records the figures and appends them to the file. False when it cannot be written.
    bool add(const std::string& set, const AccuracyEntry& entry, const PeerFigures& figures);
    const std::string& path() const { return m_path; }

  private:
    static std::string key(const std::string& set, const AccuracyEntry& entry);
    std::string m_path;
    std::map<std::string, PeerFigures> m_figures;
};
