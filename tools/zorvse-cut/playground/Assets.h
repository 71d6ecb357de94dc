// The playground's web page, built into the binary from playground/web/.
#pragma once

#include <cstddef>
#include <string>

struct WebAsset {
    const char* path;         // "/index.html"
    const char* contentType;  // "text/html; charset=utf-8"
    const unsigned char* data;
    size_t size;
};

// The asset served at `path`, or null.
const WebAsset* findWebAsset(const std::string& path);
