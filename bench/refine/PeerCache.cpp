/*
 * Loads the traces stored under one key into a map, answers lookups from that map, and adds new
 * traces to both map and file.
 */
#include "PeerCache.h"

#include <fstream>
#include <utility>

PeerCache::PeerCache(std::string path, std::string key)
    : path_(std::move(path)), key_(std::move(key)) {
    if (path_.empty()) return;
    std::ifstream in(path_);
    std::string line;
    const std::string prefix = key_ + '\t';
    while (std::getline(in, line)) {
        // The prefix ends in a tab, so a key ending in "rects.tsv" does not match "rects.tsv2".
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        Trace trace;
        if (decodeTrace(line.substr(prefix.size()), trace) && !trace.failed)
            traces_[trace.name] = trace;
    }
}

bool PeerCache::find(const std::string& name, Trace& trace) const {
    const auto it = traces_.find(name);
    if (it == traces_.end()) return false;
    trace = it->second;
    return true;
}

bool PeerCache::add(const Trace& trace) {
    // Keeping nothing counts as success here; a failed session is thus run again next time.
    if (path_.empty() || trace.failed) return true;
    traces_[trace.name] = trace;
    std::ofstream out(path_, std::ios::app);
    out << key_ << '\t' << encodeTrace(trace) << '\n';
    return static_cast<bool>(out);
}
