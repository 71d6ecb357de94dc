/*
 * Holds the process-wide picture state and the ways to clear it: at initialisation, between
 * gestures and at teardown. Teardown detaches the pictures first and frees them through a returned
 * callable. Sizes, the region corner and the grey flag survive all three.
 */
#include "ZORVSEMarker.h"

#include "ZORVSECancel.h"
#include "ZORVSEImage.h"

IplImage* ZORVSEMarker::m_originalImage = nullptr;
int32_t ZORVSEMarker::m_originalWidth = 0;
int32_t ZORVSEMarker::m_originalHeight = 0;
IplImage* ZORVSEMarker::m_srcImage = nullptr;
int32_t ZORVSEMarker::m_width = 0;
int32_t ZORVSEMarker::m_height = 0;
IplImage* ZORVSEMarker::m_labelImage = nullptr;
IplImage* ZORVSEMarker::m_prevResult = nullptr;
IplImage* ZORVSEMarker::m_paintMemory = nullptr;
IplImage* ZORVSEMarker::m_texHor = nullptr;
IplImage* ZORVSEMarker::m_texVer = nullptr;
int32_t ZORVSEMarker::m_xMinBBox = 0;
int32_t ZORVSEMarker::m_yMinBBox = 0;
strokeInfo ZORVSEMarker::currentStroke;
bool ZORVSEMarker::m_isGreyScale = false;
bool ZORVSEMarker::m_isHomogenous = false;
std::atomic<bool> ZORVSEMarker::m_exitApp{false};
double ZORVSEMarker::m_noiseLevel = 0.0;

float g_imageResizeFactor = 0.0f;
ZORV_Timer* g_cancelTimer = nullptr;
std::atomic<bool> g_cancellableRequest{false};

void ZORVSEMarker::initializer() {
    // Normally already null (a teardown or reset ran first); released rather
    // than forgotten so that a repeated initialisation cannot leak it.
    ZORV_ReleaseImage(&m_labelImage);
    // Discards any cancellation raised before this point.
    m_exitApp = false;
    m_noiseLevel = kDefaultNoiseLevel;
    m_isHomogenous = false;
}

void ZORVSEMarker::dellocator() {
    // The result is empty when no picture was set, and calling an empty std::function would throw.
    if (const std::function<void()> release = takePictures()) release();
    currentStroke.points.clear();
}

std::function<void()> ZORVSEMarker::takePictures() {
    std::vector<IplImage*> pictures;
    // Iterates over the members' addresses so that the loop can null the members themselves.
    for (IplImage** picture : {&m_srcImage, &m_labelImage, &m_originalImage, &m_prevResult,
                               &m_paintMemory, &m_texHor, &m_texVer}) {
        if (*picture != nullptr) pictures.push_back(*picture);
        *picture = nullptr;
    }
    if (pictures.empty()) return {};
    // Owns the detached images: they leak if it never runs. Copies share the same raw pointers, so
    // only one copy may run; mutable lets the release null its captured pointers.
    return [pictures]() mutable {
        for (IplImage*& picture : pictures) ZORV_ReleaseImage(&picture);
    };
}

// Keeps the original, the working picture and the texture maps, so they need not be rebuilt for
// the same picture.
void ZORVSEMarker::resetMarkers() {
    ZORV_ReleaseImage(&m_labelImage);
    ZORV_ReleaseImage(&m_prevResult);
    ZORV_ReleaseImage(&m_paintMemory);
    currentStroke.points.clear();
    m_exitApp = false;
    m_noiseLevel = kDefaultNoiseLevel;
    m_isHomogenous = false;
}
