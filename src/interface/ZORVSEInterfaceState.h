// The interface layer's part of the state record, shared by its entry points.
#pragma once

#include <opencv2/core/core_c.h>

#include <atomic>
#include <cstdint>

class ZORVSEHybrid;

extern ZORVSEHybrid* pHybrid;  // the one engine object; null when Empty
extern std::atomic<int32_t>
    g_exitStatus;                // the host's exit request; may be set from another thread
extern CvMemStorage* storage;    // holds the outline contours of the last preview
extern CvSeq* contours;          // first contour of the last preview, or null
extern IplImage* g_resultMask;   // full-size result of the request in progress (0/255)
extern IplImage* g_markerImage;  // full-size 8-bit marker image of the next request
extern int32_t g_hasContours;    // 1 while the last preview's contours are unconsumed
extern bool g_newCut;  // set by beginNewCut: the next segmentation ignores the result shown

// Releases the outline storage and forgets the contours.
void releaseContourStorage();
