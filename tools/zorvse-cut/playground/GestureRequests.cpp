/*
 * Turns the JSON body of a gesture request into a checked struct or index, or into a sentence
 * saying what is wrong with it. Each parser has readObject decode the body, pulls the fields out
 * with the typed readers, and returns the first error it meets; an empty string means success
 * throughout. Numbers stay int64_t until their range check has passed and are narrowed only
 * afterwards. Keys that no parser asks for are ignored.
 */
#include "GestureRequests.h"

#include <algorithm>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

std::string sizeText(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// The body as a JSON object, or a message.
std::string readObject(const char* verb, const std::string& body, json& out) {
    if (body.empty()) return std::string(verb) + ": the body is empty; send a JSON object";
    // The third argument turns exceptions off, so malformed text comes back as a discarded value
    // instead of a throw.
    out = json::parse(body, nullptr, false);
    if (out.is_discarded()) return std::string(verb) + ": the body is not valid JSON";
    if (!out.is_object()) return std::string(verb) + ": the body must be a JSON object";
    return "";
}

// An integer field; `what` names it in the message.
std::string readInt(const char* verb, const json& object, const char* key, int64_t& out) {
    const auto it = object.find(key);
    if (it == object.end()) return std::string(verb) + ": the field \"" + key + "\" is missing";
    // Accepts 3 but refuses 3.0, which the JSON library stores as a floating-point number.
    if (!it->is_number_integer())
        return std::string(verb) + ": the field \"" + key + "\" must be an integer";
    // An unsigned value too big for int64_t turns negative here, and the callers' range checks
    // then refuse it.
    out = it->get<int64_t>();
    return "";
}

std::string readString(const char* verb, const json& object, const char* key, std::string& out) {
    const auto it = object.find(key);
    if (it == object.end()) return std::string(verb) + ": the field \"" + key + "\" is missing";
    if (!it->is_string()) return std::string(verb) + ": the field \"" + key + "\" must be a string";
    out = it->get<std::string>();
    return "";
}

// The upper bounds are exclusive: in a picture 640 wide, x = 639 passes and x = 640 does not.
bool inside(int64_t x, int64_t y, int width, int height) {
    return x >= 0 && y >= 0 && x < width && y < height;
}

std::string outsideMessage(const char* verb, int64_t x, int64_t y, int width, int height) {
    return std::string(verb) + ": the point (" + std::to_string(x) + ", " + std::to_string(y) +
           ") lies outside the " + sizeText(width, height) + " picture";
}

// "points": [[x, y], ...] with at least `least` points, all inside.
std::string readPoints(const char* verb, const json& object, size_t least, int width, int height,
                       std::vector<int32_t>& xy) {
    const auto it = object.find("points");
    if (it == object.end()) return std::string(verb) + ": the field \"points\" is missing";
    if (!it->is_array())
        return std::string(verb) + ": \"points\" must be a list of [x, y] pairs";
    if (it->size() < least)
        return std::string(verb) + ": \"points\" needs at least " + std::to_string(least) +
               (least == 1 ? " point" : " points") + ", it has " + std::to_string(it->size());
    // Drops points left from an earlier use of the vector. If a later point is refused, the ones
    // before it stay in xy, so callers may use it only after an empty return.
    xy.clear();
    xy.reserve(it->size() * 2);
    size_t i = 0;
    for (const json& p : *it) {
        // The array and size tests must come first, because indexing p is valid only once it is
        // known to be a two-element array.
        if (!p.is_array() || p.size() != 2 || !p[0].is_number_integer() ||
            !p[1].is_number_integer())
            return std::string(verb) + ": points[" + std::to_string(i) +
                   "] must be [x, y] with integer x and y";
        const int64_t x = p[0].get<int64_t>(), y = p[1].get<int64_t>();
        // Checked before the casts below: a coordinate smaller than an int width or height fits in
        // int32_t.
        if (!inside(x, y, width, height)) return outsideMessage(verb, x, y, width, height);
        xy.push_back(static_cast<int32_t>(x));
        xy.push_back(static_cast<int32_t>(y));
        ++i;
    }
    return "";
}

}  // namespace

std::string parseBoxRequest(const std::string& body, int width, int height, BoxRequest& out) {
    json object;
    std::string error = readObject("box", body, object);
    if (!error.empty()) return error;
    int64_t v[4] = {0, 0, 0, 0};
    const char* keys[4] = {"x1", "y1", "x2", "y2"};
    for (int i = 0; i < 4; ++i) {
        error = readInt("box", object, keys[i], v[i]);
        if (!error.empty()) return error;
    }
    // Steps by corner: i = 0 checks (x1, y1) and i = 2 checks (x2, y2). The corners' order is not
    // checked, so x1 may be greater than x2.
    for (int i = 0; i < 4; i += 2)
        if (!inside(v[i], v[i + 1], width, height))
            return outsideMessage("box", v[i], v[i + 1], width, height);
    out = {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
           static_cast<int>(v[3])};
    return "";
}

std::string parseOutlineRequest(const std::string& body, int width, int height,
                                OutlineRequest& out) {
    json object;
    std::string error = readObject("outline", body, object);
    if (!error.empty()) return error;
    std::string mode;
    error = readString("outline", object, "mode", mode);
    if (!error.empty()) return error;
    if (mode != "add" && mode != "remove")
        return "outline: \"mode\" must be \"add\" or \"remove\", not \"" + mode + "\"";
    // Three points are the fewest that can enclose an area. They go straight into out.xy, while
    // out.add is set only on success.
    error = readPoints("outline", object, 3, width, height, out.xy);
    if (!error.empty()) return error;
    out.add = mode == "add";
    return "";
}

// The verb only labels the messages, so requests with the same body can share this parser.
std::string parseBrushRequest(const char* verb, const std::string& body, int width, int height,
                              BrushRequest& out) {
    json object;
    std::string error = readObject(verb, body, object);
    if (!error.empty()) return error;
    std::string mode;
    error = readString(verb, object, "mode", mode);
    if (!error.empty()) return error;
    if (mode != "fg" && mode != "bg")
        return std::string(verb) + ": \"mode\" must be \"fg\" or \"bg\", not \"" + mode + "\"";
    int64_t radius = 0;
    error = readInt(verb, object, "radius", radius);
    if (!error.empty()) return error;
    // The upper limit is the picture's longer side: for 640 x 480, radii from 1 to 640 pass.
    // Checking the int64_t value keeps the later cast to int lossless.
    if (radius < 1 || radius > std::max(width, height))
        return std::string(verb) + ": \"radius\" must be between 1 and " +
               std::to_string(std::max(width, height)) + ", not " + std::to_string(radius);
    error = readPoints(verb, object, 1, width, height, out.xy);
    if (!error.empty()) return error;
    out.radius = static_cast<int>(radius);
    out.foreground = mode == "fg";
    return "";
}

std::string parseOpenRequest(const std::string& body, int count, int& index) {
    json object;
    std::string error = readObject("open", body, object);
    if (!error.empty()) return error;
    int64_t i = 0;
    error = readInt("open", object, "index", i);
    if (!error.empty()) return error;
    // With a count of 3, indexes 0 to 2 pass; on a refusal the caller's index keeps its old value.
    if (i < 0 || i >= count)
        return "open: \"index\" must name one of the " + std::to_string(count) +
               " pictures given at start (0 to " + std::to_string(count - 1) + "), not " +
               std::to_string(i);
    index = static_cast<int>(i);
    return "";
}
