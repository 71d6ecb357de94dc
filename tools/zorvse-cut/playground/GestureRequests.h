// The JSON bodies of the playground's gesture requests, read and checked
// against the picture's size before anything reaches the host kit.
//
//   box      {"x1": X, "y1": Y, "x2": X, "y2": Y}           corners inclusive
//   outline  {"mode": "add" | "remove", "points": [[x, y], ...]}
//   brush    {"mode": "fg" | "bg", "radius": R, "points": [[x, y], ...]}
//   touchup  the same as brush
//   open     {"index": N}                                    a picture given at start
//
// Coordinates are integers in picture pixels and must lie inside the
// picture: a point outside is refused with a message, not clamped, so that a
// client that maps its pointer wrongly hears about it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BoxRequest {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct OutlineRequest {
    std::vector<int32_t> xy;  // x0, y0, x1, y1, ...
    bool add = true;
};

struct BrushRequest {
    std::vector<int32_t> xy;
    int radius = 0;
    bool foreground = true;
};

// Each parser returns "" on success, else one sentence naming the verb and
// what is wrong with the body ("box: the body is not JSON: ...").
std::string parseBoxRequest(const std::string& body, int width, int height, BoxRequest& out);
std::string parseOutlineRequest(const std::string& body, int width, int height,
                                OutlineRequest& out);
std::string parseBrushRequest(const char* verb, const std::string& body, int width, int height,
                              BrushRequest& out);
std::string parseOpenRequest(const std::string& body, int count, int& index);
