// The process-wide state record: one picture per process at a time. Every
// subsystem reads it; the public interface creates and tears it down.
// All members are zero or null when the library is loaded.
#pragma once

#include <opencv2/core/core_c.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "ZORVSELabels.h"
#include "ZORVSETimer.h"

struct strokeInfo {
    std::vector<int32_t> points;  // x0, y0, x1, y1, ... in original-image pixels, clamped
    int32_t strokeType = 0;       // a StrokeType value
};

class ZORVSEMarker {
  public:
    static IplImage* m_originalImage;  // full-size 8-bit BGR copy of the host's picture
    static int32_t m_originalWidth;    // its size; never reset
    static int32_t m_originalHeight;
    static IplImage* m_srcImage;  // working-size 8-bit BGR picture
    static int32_t m_width;       // working size
    static int32_t m_height;
    static IplImage* m_labelImage;  // working-size label codes of the current gesture
    static IplImage* m_prevResult;  // full-size newest history mask (0/255), or null
    // Full-size codes 1 / 2 the brushes since the last other gesture painted
    // (ZORVSEPaintMemory.h), or null.
    static IplImage* m_paintMemory;
    static IplImage* m_texHor;  // texture maps of a grey picture, working size
    static IplImage* m_texVer;
    static int32_t m_xMinBBox;  // top-left corner of the working region (working pixels)
    static int32_t m_yMinBBox;
    static strokeInfo currentStroke;
    static bool m_isGreyScale;           // the working picture was judged grey
    static bool m_isHomogenous;          // homogeneous-background mode of the engine
    static std::atomic<bool> m_exitApp;  // cancellation flag; may be set from another thread
    static double m_noiseLevel;          // covariance regularisation step; 0.1 between model phases
    // The regularisation step outside the homogeneous-background moment.
    static constexpr double kDefaultNoiseLevel = 0.1;

    // Drops m_labelImage; clears m_exitApp and m_isHomogenous; m_noiseLevel = 0.1.
    static void initializer();
    // Releases every picture of the record that is set and empties the stroke
    // points (their capacity is kept).
    static void dellocator();
    // Takes every picture of the record out of it (the pointers become null)
    // and returns what releases them (empty when none was set).
    static std::function<void()> takePictures();
    // Releases the label image, previous result and paint memory, empties the stroke points,
    // clears the flags, m_noiseLevel = 0.1. strokeType keeps its value.
    static void resetMarkers();
    static void allocator() {}
};

// Ratio original size / working size; 1.0 when the picture is used as it is.
extern float g_imageResizeFactor;
// Timer of the running segmentation (created and destroyed by the engine).
extern ZORV_Timer* g_cancelTimer;
