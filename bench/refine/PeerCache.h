// The peer's sessions never change for a fixed photo, box and protocol, and
// take most of a run's time: they are kept in a text file, one trace a line
// under a key naming the set, its box table and the protocol.
#pragma once

#include <map>
#include <string>

#include "Session.h"

class PeerCache {
  public:
    // An empty path keeps nothing.
    PeerCache(std::string path, std::string key);
    bool find(const std::string& name, Trace& trace) const;
    // Keeps the trace and appends it to the file; false when it cannot be written.
    bool add(const Trace& trace);

  private:
    std::string path_, key_;
    std::map<std::string, Trace> traces_;
};
