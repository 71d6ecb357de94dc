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
// does and draws it into a new 8-bit image: 255 where the preview is painted.
// The image covers only the object's bounding box grown by the line's reach
// (clipped to the picture), where all of the outline lies; `*at` receives its
// top-left corner on the picture. Null when the image cannot be made. The
// caller releases it.
IplImage* drawResultOutline(CvPoint* at);

// Paints the outline pixels (exactly 255) of `outline` onto the preview (of
// g_resultMask's size) in opaque yellow; every other word is left as it is.
// `outline` is an image of drawResultOutline, painted with its top-left
// corner at `at`.
void paintOutline(const IplImage* outline, CvPoint at, uint32_t* preview);
