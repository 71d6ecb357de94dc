// The order of an outline's contours: outer edges first, then the edges of
// holes, each kind largest first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorvse_host {

// Orders `flat` (the library's flat outline form) in place and returns the
// number of outer edges; -1 with `error` set for a list that does not follow
// the form, which is then left as it was.
int orderOutlines(int32_t* flat, size_t count, std::string& error);

// The outline the library kept for the result it delivered last
// (fetch_path_array), ordered; a list with no contour ({0}) when there is
// none or it does not follow the form.
std::vector<int32_t> fetchOutlines();

// The number of outer edges in an ordered list (the contours before the
// first hole).
int outerOutlines(const std::vector<int32_t>& flat);

}  // namespace zorvse_host
