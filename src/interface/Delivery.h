// Delivery steps shared by the requests.
#pragma once

#include <opencv2/core/core_c.h>

#include <cstdint>

// Finds the outline contours of g_resultMask (which must be set) into a fresh
// `storage`, replacing the earlier ones: `contours` is the first, and
// g_hasContours is 1 when there is one. This is the part of
// loadBlendedImageInfo that fetch_path_array depends on.
void findResultOutline();

// Finds the outline of g_resultMask (which must be set) as findResultOutline
// does and draws it into a new 8-bit image of the mask's size: 255 where the
// preview is painted. Null when the image cannot be made. The caller releases it.
IplImage* drawResultOutline();

// Paints the outline pixels (exactly 255) of `outline` onto the preview of
// the same size in opaque yellow; every other word is left as it is.
void paintOutline(const IplImage* outline, uint32_t* preview);
