/*
 * Keeps figures in a map that mirrors a text file. The constructor loads the lines that apply,
 * find reads the map alone, and add updates the map and then appends one line, so the file only
 * grows.
 */
#include "PeerCache.h"

#include <cstdio>
#include <fstream>
#include <opencv2/core/version.hpp>
#include <sstream>

PeerCache::PeerCache(std::string path) : m_path(std::move(path)) {
    std::ifstream in(m_path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string version, set;
        AccuracyEntry e;
        PeerFigures f;
        if (!(fields >> version >> set >> e.name >> e.x0 >> e.y0 >> e.x1 >> e.y1 >> f.full >>
              f.working))
            continue;
        // A later line for the same key replaces an earlier one, so the newest figures win.
        if (version == CV_VERSION) m_figures[key(set, e)] = f;
    }
}

std::string PeerCache::key(const std::string& set, const AccuracyEntry& entry) {
    // This is also the middle part of a file line, which add writes as it is; its fields must keep
    // the order the constructor reads.
    std::ostringstream k;
    k << set << '\t' << entry.name << '\t' << entry.x0 << '\t' << entry.y0 << '\t' << entry.x1
      << '\t' << entry.y1;
    return k.str();
}

bool PeerCache::find(const std::string& set, const AccuracyEntry& entry,
                     PeerFigures& figures) const {
    const auto it = m_figures.find(key(set, entry));
    if (it == m_figures.end()) return false;
    figures = it->second;
    return true;
}

bool PeerCache::add(const std::string& set, const AccuracyEntry& entry,
                    const PeerFigures& figures) {
    const std::string k = key(set, entry);
    m_figures[k] = figures;
    std::ofstream out(m_path, std::ios::app);
    if (!out) return false;
    char values[64];
    std::snprintf(values, sizeof values, "\t%.6f\t%.6f\n", figures.full, figures.working);
    out << CV_VERSION << '\t' << k << values;
    return static_cast<bool>(out);
}
