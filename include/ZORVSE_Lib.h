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
 * only). Any earlier picture, its engine and its history are released first,
 * and an exit request (exitSegmentation) recorded for it is dropped with it.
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
 * the history, the engine, the stored outline and a marker image not yet
 * consumed by a request. Safe to call at any time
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
 * Requires a loaded picture. Misuse (a non-positive size, which logs
 * "MEMORY_CRASH : setMarkerImage 164", no picture, a size other than the
 * picture's, a null buffer) logs and leaves no marker image; the stroke type
 * is unchanged then. Returns 0.
 */
int setMarkerImage(int width, int height, const int32_t* marks, int strokeType);

/* ---- Segmentation requests ----------------------------------------------- */

/*
 * Runs one interactive step on the gesture set by setCurrentMarkerVector and
 * setMarkerImage, refining the result currently shown (the newest history
 * entry; after beginNewCut, as if none were shown), and delivers the outcome:
 *   - `mask` (width * height bytes of the loaded picture, written) receives
 *     the new result in the host mask format of loadMaskImageInfo;
 *   - `preview` (width * height host words of the loaded picture, read and
 *     written) normally holds the picture; the new outline is painted on it
 *     as by loadBlendedImageInfo, and its points can be fetched afterwards
 *     with fetch_path_array.
 * The three leading integers are not used. Requires the Ready state (a
 * picture and an engine). A request that runs consumes the marker image.
 * Outcomes:
 *   - no marker image set since the last request: `preview` receives the
 *     plain picture (as copySourceImage), `mask` is untouched;
 *   - cancelled or over the 10 s limit: `preview` receives the plain
 *     picture, `mask` is untouched, the history is unchanged;
 *   - cancelled while the host has asked to exit: the whole state is torn
 *     down as by deinitSegmentation and -1 is returned.
 * Misuse (a null buffer, no engine) is refused: nothing is written and the
 * marker image stays set for a corrected call.
 * Returns 0, or -1 when the request tore the state down.
 */
int processSegment(int width, int height, int stride, uint32_t* preview, uint8_t* mask);

/*
 * Makes the next segmentation a new cut that keeps the history: the next
 * processSegment that has a marker image ignores the result shown, as the
 * first gesture on a picture does (outside the marks everything is
 * background, and the new result is not merged with the one shown), but it
 * pushes its result on the history like any gesture, so that undo returns to
 * the result shown before it. A host calls it before the request of a new
 * box, instead of resetSegmentationInterface, so that a box that is cancelled
 * or runs over the time limit leaves the result shown and the history as
 * they were, and a completed one can be undone.
 * It holds for the next request only: that request ends it whatever its
 * outcome (a result, a cancellation, the time limit, no marker image), and
 * so does every other request (cutOutImage, undo, redo, doSegmentationBB),
 * resetSegmentationInterface, setSourceImage and deinitSegmentation. A
 * request refused for misuse leaves it set for the corrected call. Calling it
 * twice is calling it once.
 * Requires the Ready state; without it the call is refused with an "Error"
 * line and nothing changes. This entry point is an addition to the classic
 * set: a host that never calls it sees no difference. Returns 0.
 */
int beginNewCut(void);

/*
 * Cuts out the object inside a rectangle in one call: loads the picture
 * `pixels` (width * height host words, read only) in place of any earlier
 * one, starting a fresh, empty history, and segments the rectangle with
 * corners (x1, y1) and (x2, y2), both inclusive, in picture pixels.
 * `mask` (width * height bytes, written) receives the result in the host
 * mask format of loadMaskImageInfo; the outline can then be fetched with
 * fetch_path_array. Afterwards the state is Ready for this picture with a
 * one-entry history, so further gestures can refine the result.
 * Rectangle rules: corners given the other way round are swapped into
 * order; a rectangle reaching outside the picture is clipped to it; one
 * with no pixel inside the picture is refused. Refused calls (also a null
 * buffer or a bad size) log one "Error" line and leave `mask` and the
 * state untouched. A cut that is cancelled or runs over the 10 s limit
 * leaves `mask` untouched too; when the host has asked to exit it also
 * tears the state down, as processSegment does. No preview is
 * made; the outline is kept for fetch_path_array all the same.
 * Returns 0.
 */
int doSegmentationBB(int width, int height, const uint32_t* pixels, int x1, int y1, int x2,
                     int y2, uint8_t* mask);

/* ---- Result delivery ----------------------------------------------------- */

/*
 * The requests above call these three with the result of the request in
 * progress; a host calls fetch_path_array itself. Called outside a request,
 * loadMaskImageInfo and loadBlendedImageInfo find no result and are refused.
 */

/*
 * Writes the result of the request in progress into `mask`: width * height
 * bytes of the picture, row-major, no padding, byte y * width + x is pixel
 * (x, y). 0 = object, 255 = everything else. Refused (nothing written)
 * without a result or with a null buffer.
 */
void loadMaskImageInfo(uint8_t* mask);

/*
 * Paints the outline of the result of the request in progress onto
 * `preview` (width * height host words, read and written): every outline
 * pixel becomes 0xFFFFFF00 (opaque yellow); every other word keeps the
 * host's value bit for bit. The outline is every boundary of the object,
 * holes included, drawn about 2 pixels wide. Its points are kept for one
 * fetch_path_array, replacing those of an earlier preview. Refused (nothing
 * written, earlier points kept) without a result or with a null buffer.
 */
void loadBlendedImageInfo(uint32_t* preview);

/*
 * Hands the outline of the most recent result (of the last request that
 * delivered one, or of the last loadBlendedImageInfo) to the host, and
 * forgets it: a second call without a new result gives the empty array.
 * On return *array points to a new int32 array of *count values:
 *   [0]                  number of contours n
 *   then per contour     its point count m, then m pairs x, y (picture
 *                        pixels, in order along the contour, only the end
 *                        points of straight runs), then -1
 * so *count = 2 * (total points + n) + 1. Without an outline: {0}, count 1.
 * Contours are outer boundaries and hole boundaries, in one flat list; an
 * outer boundary runs counter-clockwise on the screen (x to the right, y
 * down) and a hole's boundary clockwise, so the sign of the area a contour
 * encloses tells them apart (one that encloses none, a line or a single
 * pixel, is an outer boundary).
 * The caller owns the array and frees it with releasePathArray.
 * Call between requests, on the request thread. Null pointers are refused
 * and nothing is written or consumed.
 */
void fetch_path_array(int32_t** array, int32_t* count);

/* Frees an array returned by fetch_path_array. Freeing NULL does nothing. */
void releasePathArray(int32_t* array);

/* ---- Direct edit, history and cancellation ------------------------------ */

/*
 * Touch-up without a cut: applies the definite marks of the marker image set
 * by setMarkerImage straight onto the mask currently shown (the newest
 * history entry; all background when the history shows none). Marks 2
 * (foreground) become object, marks 1 (background) become background; every
 * other code, the stroke type and the stroke points play no part. The edited
 * mask becomes the newest history entry, dropping anything that could be
 * redone, and is delivered:
 *   - `mask` (width * height bytes, written), as by loadMaskImageInfo;
 *   - `preview` (width * height host words, read and written), the outline
 *     painted as by loadBlendedImageInfo, its points kept for
 *     fetch_path_array.
 * Either buffer may be NULL; that form is then not delivered. The three
 * leading integers are not used. Requires the Ready state; the request
 * consumes the marker image. A pending cancellation does not stop it.
 * Without a marker image set since the last request, one "Error" line is
 * logged, nothing is pushed, and the mask currently shown is delivered as
 * it is (the plain picture, and `mask` untouched, when there is none).
 * Misuse (no picture or engine) is refused: nothing is written.
 */
void cutOutImage(int width, int height, int stride, uint32_t* preview, uint8_t* mask);

/*
 * Steps one result back in the history and delivers the result then shown:
 * `mask` (width * height bytes, written) as by loadMaskImageInfo and
 * `preview` (width * height host words, read and written) with its outline,
 * as by loadBlendedImageInfo. Stepping back past the first result (or with
 * nothing to undo) shows no result: `preview` receives the plain picture (as
 * copySourceImage) and `mask` is untouched. The history holds up to 31
 * results; older ones are forgotten. Both buffers are required. Requires a
 * loaded picture. A pending cancellation does not stop it. Misuse (a null
 * buffer, no picture) is refused: nothing is written, the history stays.
 */
void undo(uint32_t* preview, uint8_t* mask);

/*
 * Steps one result forward again after undo and delivers it, as undo does.
 * With nothing to redo the history stays and the result currently shown is
 * delivered again (the plain picture, `mask` untouched, when there is none).
 * Same buffers, requirements and misuse rules as undo.
 */
void redo(uint32_t* preview, uint8_t* mask);

/*
 * 1 when undo would leave a result to show, else 0. With a single result
 * shown it is 0, although undo would then step back to the plain picture.
 */
int canUndo(void);

/* 1 when redo would step forward, else 0. */
int canRedo(void);

/*
 * Asks the running segmentation to stop. May be called from any thread at
 * any time, also while processSegment or doSegmentationBB runs on the
 * request thread; it returns at once. The running request returns within a
 * few tens of milliseconds with no result: the plain picture, the mask
 * untouched and the history unchanged (a result whose delivery had already
 * begun, when there was something to redo, is delivered whole instead).
 * The cancellation stays pending, and every later segmentation stops as
 * soon as it has built its labels, without a result, until
 * resetSegmentationInterface or initSegmentationEngine. cutOutImage, undo and redo are not stopped by it.
 */
void cancelSegmentation(void);

/*
 * Records the host's wish to leave, but only when a cancellation is pending
 * (otherwise it records nothing). At the end of the running or next request
 * on the same picture (processSegment, doSegmentationBB, cutOutImage, undo,
 * redo), after that request's delivery, the whole state is then torn down as by
 * deinitSegmentation, and processSegment returns -1; the host must start
 * again from setSourceImage. Call cancelSegmentation first, then this, to
 * abandon the work while a request runs. May be called from any thread.
 */
void exitSegmentation(void);

/* ---- Log ------------------------------------------------------------------ */

/*
 * The library logs one line per message through the platform log (on
 * Android the system log; elsewhere standard error, as "E/Error: ..."),
 * with a priority (4 info, 5 warning, 6 error) and a tag: "Error" for
 * refused calls and failures, "Info" for the progress of the full-size
 * refinement, "TAG_MEM" for the memory layer. By default every priority
 * from info up is written. These calls let a host choose; they may be
 * called from any thread at any time and take effect at the next message.
 */

/* Drops every message below `minimum` (4 info, 5 warning, 6 error; 7 or
 * more drops everything, 0 keeps everything). */
void setLogPriority(int minimum);

/* The minimum priority now in force (4 until setLogPriority is called). */
int getLogPriority(void);

/*
 * The host takes the messages itself: while a handler is set, every message
 * that passes the minimum priority goes to it (already formatted, without a
 * priority letter or newline) instead of the platform log. Calls to the
 * handler are serialised; it runs on the thread that logs (the request
 * thread or one of the library's worker threads), must return quickly and
 * must not call back into the library. `user` is passed back as given.
 * NULL restores the platform log.
 */
typedef void (*ZORVSELogHandler)(int priority, const char* tag, const char* message, void* user);
void setLogHandler(ZORVSELogHandler handler, void* user);

#ifdef __cplusplus
}
#endif

#endif /* ZORVSE_LIB_H */
