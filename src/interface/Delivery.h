// Delivery steps shared by the requests.
#pragma once

// Finds the outline contours of g_resultMask (which must be set) into a fresh
// `storage`, replacing the earlier ones: `contours` is the first, and
// g_hasContours is 1 when there is one. This is the part of
// loadBlendedImageInfo that fetch_path_array depends on.
void findResultOutline();
