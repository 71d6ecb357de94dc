// The playground's HTTP server: the page at "/" and the JSON API under
// "/api/" over one PlaygroundSession.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct ServeOptions {
    std::string host = "127.0.0.1";
    int port = 8080;                 // 0: any free port (the address printed says which)
    size_t maxUploadBytes = 64u << 20;
    std::vector<std::string> images;  // the first is loaded at start
};

// Serves until SIGINT or SIGTERM; returns the process exit code (1 when the
// first image cannot be loaded or the address cannot be bound).
int runPlayground(const ServeOptions& options);
