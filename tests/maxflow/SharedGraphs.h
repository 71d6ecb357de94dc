// The grid max-flow instances shared between projects (NAME.g8 files in
// $ZORVSE_SHARED_DIR/graphs, format described there), as GridNetworks.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GridNetwork.h"

struct SharedGraph {
    std::string name;
    GridNetwork net;
};

// Directory of the shared instances, empty when the environment names none.
inline std::string sharedGraphsDir() {
    const char* shared = std::getenv("ZORVSE_SHARED_DIR");
    return shared == nullptr ? std::string() : std::string(shared) + "/graphs";
}

// Reads one .g8 file; false when it is missing or malformed.
inline bool readSharedGraph(const std::string& path, GridNetwork& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    char magic[4];
    uint32_t version = 0;
    int32_t w = 0, h = 0;
    bool ok = std::fread(magic, 1, 4, f) == 4 && std::memcmp(magic, "G8CF", 4) == 0 &&
              std::fread(&version, 4, 1, f) == 1 && version == 1 && std::fread(&w, 4, 1, f) == 1 &&
              std::fread(&h, 4, 1, f) == 1 && w > 0 && h > 0 && w <= 8192 && h <= 8192;
    std::vector<float> rec;
    if (ok) {
        rec.resize(static_cast<size_t>(w) * h * 10);
        ok = std::fread(rec.data(), sizeof(float), rec.size(), f) == rec.size();
    }
    std::fclose(f);
    if (!ok) return false;
    out = GridNetwork(w, h);
    for (int i = 0; i < out.size(); ++i) {
        const float* r = &rec[10 * static_cast<size_t>(i)];
        out.source[i] = r[0];
        out.sink[i] = r[1];
        for (int k = 0; k < 4; ++k) {
            out.forward[i][k] = r[2 + 2 * k];
            out.backward[i][k] = r[3 + 2 * k];
        }
    }
    return true;
}

// Every instance of the directory, by name.
inline std::vector<SharedGraph> loadSharedGraphs(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n.size() > 3 && n.compare(n.size() - 3, 3, ".g8") == 0)
                names.push_back(n.substr(0, n.size() - 3));
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::vector<SharedGraph> out;
    for (const std::string& n : names) {
        SharedGraph g{n, GridNetwork(1, 1)};
        if (readSharedGraph(dir + "/" + n + ".g8", g.net)) out.push_back(std::move(g));
    }
    return out;
}
