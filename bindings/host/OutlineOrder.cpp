// The library hands out every edge of the object, those around it and those
// around its holes, in the order its contour finder met them: small holes
// can come before the object's outline. A host that draws, exports or fills
// the outline wants the object's own edges first and needs to know which
// contours are holes. The finder keeps the background on the same side of
// every edge it follows, so an outer edge runs counter-clockwise on the
// screen (x right, y down) and a hole's edge clockwise: the sign of the
// area a contour encloses tells them apart. A contour that encloses nothing
// (a line, a single pixel) is an outer edge: a hole always encloses a pixel.
#include "OutlineOrder.h"

#include <algorithm>
#include <new>

#include "HostErrors.h"
#include "ZORVSEHost.h"
#include "ZORVSE_Lib.h"

namespace zorvse_host {
namespace {

constexpr int32_t kContourEnd = -1;

struct Contour {
    size_t at = 0;  // index of its point count in the flat list
    int32_t points = 0;
    int64_t area2 = 0;  // twice the signed area; > 0 for a hole's edge
    bool hole() const { return area2 > 0; }
    uint64_t size() const { return area2 < 0 ? 0 - static_cast<uint64_t>(area2) : area2; }
};

// Twice the signed area of the closed polygon (shoelace). Picture
// coordinates keep every product and the sum far inside 64 bits; the
// arithmetic wraps instead of overflowing for any other input.
int64_t twiceArea(const int32_t* xy, int32_t points) {
    uint64_t sum = 0;
    for (int32_t i = 0; i < points; ++i) {
        const int32_t j = i + 1 == points ? 0 : i + 1;
        sum += static_cast<uint64_t>(int64_t{xy[2 * i]} * xy[2 * j + 1]) -
               static_cast<uint64_t>(int64_t{xy[2 * j]} * xy[2 * i + 1]);
    }
    return static_cast<int64_t>(sum);
}

// The contours of a list in the flat form, or false with `error` set.
bool readContours(const int32_t* flat, size_t count, std::vector<Contour>& out,
                  std::string& error) {
    if (!flat || count < 1 || flat[0] < 0) {
        error = "the list does not start with a contour count";
        return false;
    }
    size_t at = 1;
    for (int32_t c = 0; c < flat[0]; ++c) {
        const int32_t m = at < count ? flat[at] : -1;
        if (m < 0 || (count - at - 1) / 2 < static_cast<size_t>(m) ||
            at + 1 + 2 * static_cast<size_t>(m) >= count ||
            flat[at + 1 + 2 * static_cast<size_t>(m)] != kContourEnd) {
            error = "contour " + std::to_string(c) + " of " + std::to_string(flat[0]) +
                    " does not fit the list of " + std::to_string(count) + " values";
            return false;
        }
        out.push_back({at, m, twiceArea(flat + at + 1, m)});
        at += 2 + 2 * static_cast<size_t>(m);
    }
    if (at != count) {
        error = "the list has " + std::to_string(count - at) + " values after its last contour";
        return false;
    }
    return true;
}

}  // namespace

int orderOutlines(int32_t* flat, size_t count, std::string& error) {
    std::vector<Contour> contours;
    if (!readContours(flat, count, contours, error)) return -1;
    std::stable_sort(contours.begin(), contours.end(), [](const Contour& a, const Contour& b) {
        if (a.hole() != b.hole()) return !a.hole();
        if (a.size() != b.size()) return a.size() > b.size();
        return a.points > b.points;
    });
    std::vector<int32_t> ordered;
    ordered.reserve(count);
    ordered.push_back(flat[0]);
    int outer = 0;
    for (const Contour& c : contours) {
        ordered.insert(ordered.end(), flat + c.at,
                       flat + c.at + 2 + 2 * static_cast<size_t>(c.points));
        outer += c.hole() ? 0 : 1;
    }
    std::copy(ordered.begin(), ordered.end(), flat);
    return outer;
}

std::vector<int32_t> fetchOutlines() {
    int32_t* array = nullptr;
    int32_t count = 0;
    fetch_path_array(&array, &count);
    std::vector<int32_t> out;
    if (array && count > 0) out.assign(array, array + count);
    releasePathArray(array);
    std::string malformed;
    if (out.empty() || orderOutlines(out.data(), out.size(), malformed) < 0) out.assign(1, 0);
    return out;
}

int outerOutlines(const std::vector<int32_t>& flat) {
    std::vector<Contour> contours;
    std::string error;
    if (!readContours(flat.data(), flat.size(), contours, error)) return 0;
    return static_cast<int>(std::count_if(contours.begin(), contours.end(),
                                          [](const Contour& c) { return !c.hole(); }));
}

}  // namespace zorvse_host

extern "C" int zorvseHostOrderOutlines(int32_t* flat, int count) {
    using namespace zorvse_host;
    try {
        std::string error;
        if (count < 0) error = "the count " + std::to_string(count) + " is negative";
        const int outer =
            error.empty() ? orderOutlines(flat, static_cast<size_t>(count), error) : -1;
        if (outer < 0) return -fail(ZORVSE_HOST_BAD_ARGUMENT, "orderOutlines: " + error);
        succeed();
        return outer;
    } catch (const std::bad_alloc&) {
        return -fail(ZORVSE_HOST_NO_MEMORY, "orderOutlines: out of memory");
    }
}
