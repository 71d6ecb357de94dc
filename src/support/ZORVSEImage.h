// Guarded creation and release of OpenCV images. Every image whose size comes
// from the host or from earlier computation is made through ZORV_CreateImage,
// which checks the size first: a non-positive width or height logs
//   MEMORY_CRASH : <function> <location>
// under "Error" and creates nothing; a size whose pixel buffer would not fit
// an int index logs an "Error" line naming the function. Either way the
// result is null and the caller goes on without the image.
#pragma once

#include <opencv2/core/core_c.h>

// True when width and height are positive and a width x height image of
// `channels` bytes per pixel (rows padded to 4 bytes) fits an int-sized buffer.
bool ZORV_ImageSizeFits(int width, int height, int channels);

// The size convention: logs MEMORY_CRASH and returns false when width or
// height is not positive. Overflow is not checked here.
bool ZORV_CheckImageSize(int width, int height, const char* function, int location);

// cvCreateImage(width x height, depth, channels) behind both checks above.
// OpenCV errors and std::bad_alloc are logged under "Error" and give null.
IplImage* ZORV_CreateImage(int width, int height, int depth, int channels, const char* function,
                           int location);

// 8-bit one-channel / three-channel shorthands.
inline IplImage* ZORV_CreateMask(int width, int height, const char* function, int location) {
    return ZORV_CreateImage(width, height, IPL_DEPTH_8U, 1, function, location);
}
inline IplImage* ZORV_CreateColour(int width, int height, const char* function, int location) {
    return ZORV_CreateImage(width, height, IPL_DEPTH_8U, 3, function, location);
}

// Releases *image when set and nulls the pointer.
void ZORV_ReleaseImage(IplImage** image);

// Pixel row y of an image (rows are padded: never index y * width).
template <typename T = unsigned char>
inline T* ZORV_Row(IplImage* image, int y) {
    return reinterpret_cast<T*>(image->imageData + static_cast<ptrdiff_t>(y) * image->widthStep);
}
template <typename T = unsigned char>
inline const T* ZORV_Row(const IplImage* image, int y) {
    return reinterpret_cast<const T*>(image->imageData +
                                      static_cast<ptrdiff_t>(y) * image->widthStep);
}
