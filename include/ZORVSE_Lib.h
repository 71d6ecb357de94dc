/*
 * libZORVSE_Lib: cut an object out of a photograph while a person points at it.
 *
 * The library keeps one picture per process. A host loads it, then sends one
 * gesture at a time and receives a mask of the object. All entry points are
 * called on the host's request thread, one at a time, except where a function
 * says otherwise. None of them throws, exits or aborts: a wrong call logs one
 * line under the tag "Error" naming the function, leaves the host's buffers
 * and the library's state untouched, and returns the usual value.
 *
 * Pixel format of host buffers: one 32-bit word per pixel, 0xAARRGGBB,
 * row-major, `width` words per row with no padding; pixel (x, y) is word
 * y * width + x. Alpha is ignored on the way in and set to 255 on the way out.
 *
 * Ownership: the host owns every buffer it passes; the library keeps no
 * pointer to one after the call returns.
 *
 * Life of a picture:
 *   deinitSegmentation(); resetSegmentationInterface();
 *   setSourceImage(w, h, pixels); initSegmentationEngine(0);
 *   per gesture: setCurrentMarkerVector(...); setMarkerImage(...); then a request;
 *   deinitSegmentation();
 */
#ifndef ZORVSE_LIB_H
#define ZORVSE_LIB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Picture and engine -------------------------------------------------- */

/*
 * Loads the source picture: `pixels` holds width * height host words (read
 * only). Any earlier picture, its engine and its history are released first.
 * The mask history is sized to the picture and emptied.
 * Misuse: a non-positive size logs "MEMORY_CRASH : setSourceImage 115"; a
 * size whose pixel count does not fit an int, or a null buffer, is refused.
 * Nothing is loaded then and the earlier state stays as it was.
 * Returns 0.
 */
int setSourceImage(int width, int height, const uint32_t* pixels);

/*
 * Creates the engine for the loaded picture and makes it Ready: chooses the
 * working size (the picture scaled down to about 76800 pixels when it is
 * larger), builds the working copy, tests whether the picture is grey and
 * computes the smoothness weights between neighbouring working pixels. Clears
 * the cancellation and homogeneous-scene flags. An earlier engine is released
 * first. The argument is not used. Requires a loaded picture (otherwise
 * refused). Returns 0.
 */
int initSegmentationEngine(int unused);

/*
 * Writes the loaded picture into `out` (width * height words of the loaded
 * picture, written), fully opaque: the low 24 bits of every word are those
 * the host passed in, the top byte is 0xFF. Refused without a picture or
 * with a null buffer; nothing is written then.
 */
void copySourceImage(uint32_t* out);

/*
 * Tears the whole state down: the picture, the working copy, the labels,
 * the history, the engine and the stored outline. Safe to call at any time
 * between requests, and repeatedly. Returns 0.
 */
int deinitSegmentation(void);

/*
 * Forgets the current stroke, the labels, the history and the stored
 * outline, and clears the cancellation flag; keeps the picture and the
 * engine. Returns 0.
 */
int resetSegmentationInterface(void);

/*
 * Releases the result mask and the marker image of the request in progress.
 * Every request calls it at its end; a host rarely needs to.
 */
void freeLocalBuffers(void);

/* ---- Gesture input ------------------------------------------------------- */

/*
 * Sets the points of the current stroke or outline: `values` holds `count`
 * int32 values x0, y0, x1, y1, ... in picture pixels (count is twice the
 * number of points; an odd last value is ignored). Each point is clamped to
 * the picture and the clamped values are written back into `values`, in
 * place. The engine joins consecutive points, and the last back to the
 * first. Requires a loaded picture. Misuse (a negative count, a null array
 * with a positive count, no picture) logs and leaves an empty stroke.
 * Returns 0.
 */
int setCurrentMarkerVector(int count, int32_t* values);

/*
 * Sets the marker image of the next request: `marks` holds width * height
 * int32 label codes (read only; the size must equal the picture's), row-major
 * with no padding. Values are narrowed to bytes, saturating (below 0 -> 0,
 * above 255 -> 255). Codes: 0 nothing/unknown, 1 background, 2 foreground,
 * 3 probable background, 4 probable foreground.
 * strokeType: 0 outline that adds, 1 outline that removes, 2 foreground
 * brush, 3 background brush; 0 and 2 add, every other value removes.
 * An earlier marker image not yet consumed by a request is replaced.
 * Misuse (a non-positive size, which logs "MEMORY_CRASH : setMarkerImage 164",
 * a size other than the picture's, a null buffer) logs and leaves no marker
 * image; the stroke type is unchanged then. Returns 0.
 */
int setMarkerImage(int width, int height, const int32_t* marks, int strokeType);

#ifdef __cplusplus
}
#endif

#endif /* ZORVSE_LIB_H */
