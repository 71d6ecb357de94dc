/*
 * Defines the interface layer's shared globals in their empty state and releases the outline
 * storage.
 */
#include "ZORVSEInterfaceState.h"

ZORVSEHybrid* pHybrid = nullptr;
std::atomic<int32_t> g_exitStatus{0};
CvMemStorage* storage = nullptr;
CvSeq* contours = nullptr;
IplImage* g_resultMask = nullptr;
IplImage* g_markerImage = nullptr;
int32_t g_hasContours = 0;
bool g_newCut = false;

void releaseContourStorage() {
    if (storage != nullptr) cvReleaseMemStorage(&storage);
    storage = nullptr;
    // The sequence lives inside the storage, so the pointer would dangle after the release.
    contours = nullptr;
    g_hasContours = 0;
}
