/*
 * The host kit: one whole interactive session over the public header, for
 * hosts that would otherwise each write the same glue (the command-line
 * tool, the Java and Python bindings, the web playground).
 *
 * It owns the process's one picture (the library keeps one per process),
 * turns gestures into the library's marker images and strokes with one set
 * of drawing rules, keeps what the user currently sees (mask, preview,
 * outline) and reports every failure as a status with a message instead of
 * a log line. Calls are serialised by a lock inside the kit, except
 * zorvseHostCancel, which may come from any thread while a gesture runs.
 *
 * Coordinates are picture pixels; points outside the picture are clamped
 * to it, as the library clamps stroke points. Masks handed out here are the
 * natural way round: 1 (or the chosen value) is object. (The library's own
 * host format is inverted, 0 = object, 255 = background; the kit turns it
 * round once, here, so no host has to.)
 */
#ifndef ZORVSE_HOST_H
#define ZORVSE_HOST_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Status of a kit call. */
enum {
    ZORVSE_HOST_OK = 0,
    ZORVSE_HOST_BAD_ARGUMENT = 1, /* a bad size, buffer, rectangle, point list or radius */
    ZORVSE_HOST_BAD_STATE = 2,    /* a call out of order: no picture loaded */
    ZORVSE_HOST_NO_MEMORY = 3,    /* the kit could not allocate its buffers */
    ZORVSE_HOST_CANCELLED = 4,    /* the gesture was cancelled: nothing changed */
    ZORVSE_HOST_NO_RESULT = 5,    /* the library gave no result (its time limit): nothing changed */
    ZORVSE_HOST_NO_OBJECT = 6,    /* a box cut ran but found no object inside the box: its
                                     result (all background) is shown and in the history */
    ZORVSE_HOST_WHOLE_PICTURE = 7 /* a box cut ran on a box that covers the whole picture, so
                                     nothing outside it shows what background looks like: its
                                     result is shown and in the history, but is rarely what the
                                     user meant ("the box covers the whole picture: draw it
                                     around the object") */
};

/* 1 for the statuses after which a gesture's result is shown (OK and the two
 * warnings of a box cut, NO_OBJECT and WHOLE_PICTURE), else 0. */
int zorvseHostShowsResult(int status);

/* Channel orders of zorvseHostLoadBytes. */
enum { ZORVSE_HOST_RGB = 0, ZORVSE_HOST_BGR = 1, ZORVSE_HOST_RGBA = 2, ZORVSE_HOST_BGRA = 3 };

/*
 * The message of the last call on this thread that did not return
 * ZORVSE_HOST_OK ("" before any): one sentence naming the call and what was
 * wrong, e.g. "boxCut: the rectangle (5, 5)-(2, 9) has no pixel inside the
 * 64 x 48 picture". Valid until the next kit call on this thread.
 */
const char* zorvseHostLastError(void);

/* ---- The picture ---------------------------------------------------------- */

/*
 * Loads a picture in the library's own format: width * height words
 * 0xAARRGGBB, row-major, no padding (copied; the caller keeps its buffer).
 * Replaces any earlier picture and its history: the session starts with no
 * result. Sizes must be positive with a pixel count that fits an int.
 */
int zorvseHostLoad(int width, int height, const uint32_t* argb);

/*
 * Loads a picture of 8-bit samples: `height` rows of `rowBytes` bytes, each
 * row width pixels of 3 (RGB, BGR) or 4 (RGBA, BGRA; alpha ignored) samples
 * in the given order. rowBytes must be at least width * samples.
 */
int zorvseHostLoadBytes(int width, int height, const uint8_t* samples, size_t rowBytes,
                        int order);

/* The loaded picture's size; 0 without one. */
int zorvseHostWidth(void);
int zorvseHostHeight(void);

/* Tears the session down and frees everything (safe at any time, repeatedly). */
void zorvseHostClose(void);

/* ---- Gestures ------------------------------------------------------------- */
/*
 * Each gesture needs a loaded picture (else ZORVSE_HOST_BAD_STATE). One that
 * succeeds becomes the newest history entry and what the session shows.
 * One that is cancelled returns ZORVSE_HOST_CANCELLED and one that ran over
 * the library's time limit ZORVSE_HOST_NO_RESULT; after either, and after
 * any other failure, the session shows what it showed before and the history
 * is as it was (the box included), and the next gesture runs normally (a
 * cancel ends with its gesture; the kit clears what the library's time limit
 * leaves pending).
 * Point lists are `count` int32 values x0, y0, x1, y1, ... (count even,
 * at least 2 for a brush or touch-up, at least 6 for an outline).
 */

/* A rectangle around the object, corners inclusive and in either order;
 * clipped to the picture, refused when no pixel of it lies inside. Starts a
 * new cut: the result shown plays no part in it (beginNewCut), but it stays
 * in the history, so Undo after a box returns to the result before it, and a
 * box that is cancelled leaves the result shown and the history as they
 * were. */
int zorvseHostBoxCut(int x1, int y1, int x2, int y2);

/* A closed outline (the last point joins the first): add != 0 adds its
 * inside to the object, add == 0 removes it. Only in a band along the line,
 * on both sides of it, does the cut decide: there the border follows the
 * picture's strongest edges, so a loosely drawn outline snaps to the edge
 * meant within the band (marks as drawn by zorvseHostDrawOutline and
 * zorvseHostDrawRemovingOutline). */
int zorvseHostOutline(const int32_t* xy, int count, int add);

/* A brush of the given radius (>= 1) along the points: foreground != 0
 * marks object, 0 marks background. The painted pixels always take the
 * brush's label. A brush that lands inside a region the shown result got
 * wrong (away from its boundary) fixes the connected part of that region
 * whose colours go with the paint; one near the boundary refines the cut in
 * a band around its marks only. Brushes in a row keep the earlier ones'
 * paint (until another gesture, an undo, a redo or a touch-up). */
int zorvseHostBrush(const int32_t* xy, int count, int radius, int foreground);

/* The same brush applied straight onto the mask shown, without a cut. */
int zorvseHostTouchUp(const int32_t* xy, int count, int radius, int foreground);

/* One step back or forward in the history. Undo past the first result shows
 * no result (empty mask). Redo with nothing to redo changes nothing. */
int zorvseHostUndo(void);
int zorvseHostRedo(void);

/* 1 when undo would leave a result to show / redo would step forward. */
int zorvseHostCanUndo(void);
int zorvseHostCanRedo(void);

/* Forgets every result and the history; the picture stays. */
int zorvseHostReset(void);

/*
 * Asks the gesture running on another thread to stop; returns at once, with
 * what the cancel did:
 *   1  a gesture (box, outline, brush or touch-up) was running, at any
 *      moment from its first step to the library's commit of its result:
 *      it returns ZORVSE_HOST_CANCELLED at its next check (tens of
 *      milliseconds on a picture of a few megapixels; a cancel during the
 *      full-size refinement of a very large one waits for its end), with
 *      the result shown and the history as they were before it. A
 *      second cancel of the same gesture returns 1 again.
 *   0  nothing to stop: no gesture running, one that had already committed
 *      its result (it returns as if no cancel had come), or undo or redo,
 *      which always run to their end. Nothing is left pending: the next
 *      gesture runs normally.
 */
int zorvseHostCancel(void);

/* 1 while a gesture runs (any thread may ask). */
int zorvseHostBusy(void);

/* ---- The early result of a cut ------------------------------------------- */
/*
 * A cut (box, outline, brush) on a picture larger than the library's working
 * size (about 76800 pixels) runs in two steps: the cut of the working copy,
 * then the object's edge cut again at full resolution, which at 12
 * megapixels takes about as long again. A host that sets a handler is
 * handed the first step's result as soon as it is ready, to show while the
 * second runs:
 *
 *   static void showEarly(const ZORVSEHostEarlyResult* r, void* user) {
 *       drawOutline(r->outlines, r->outlineValues);   // copy what it keeps
 *   }
 *   zorvseHostSetEarlyResultHandler(showEarly, view);
 *   zorvseHostBoxCut(x1, y1, x2, y2);   // showEarly runs inside, then the final result
 *
 * The handler runs on the gesture's thread, inside the gesture call, at most
 * once per gesture and before the call returns (not for a touch-up, undo or
 * redo, nor on a picture at or below the working size). The early result is
 * the working cut raised to the picture by nearest neighbour, combined with
 * the result shown as the final one will be, without the full-resolution
 * edge and the gesture's clean-up. It is not what the session shows and it
 * never goes into the history: when the gesture returns with a result shown
 * (zorvseHostShowsResult), the final result replaces it; when it returns
 * CANCELLED or NO_RESULT, the session shows what it showed before the
 * gesture, and the host draws that again.
 *
 * The buffers are the kit's and valid only during the call. The handler may
 * call zorvseHostEarlyPreview (below), zorvseHostCancel (the gesture then
 * returns CANCELLED) and zorvseHostBusy, and no other kit function: the
 * gesture it runs in holds the kit, so any other call would wait for
 * itself. NULL (the default) turns the early result off. The setting holds
 * for every later gesture and picture until changed; `user` is passed back
 * as given. The kit keeps the mask's buffer (a byte a pixel) from gesture to
 * gesture; zorvseHostClose frees it.
 */
typedef struct ZORVSEHostEarlyResult {
    int width, height;        /* the picture's size */
    const uint8_t* mask;      /* width * height bytes, 1 = object, 0 = background */
    const int32_t* outlines;  /* its outline in the flat form of zorvseHostOutlines */
    int outlineValues;        /* the number of values in `outlines` */
    long long objectPixels;   /* the number of object pixels in `mask` */
} ZORVSEHostEarlyResult;

typedef void (*ZORVSEHostEarlyResultHandler)(const ZORVSEHostEarlyResult* result, void* user);
void zorvseHostSetEarlyResultHandler(ZORVSEHostEarlyResultHandler handler, void* user);

/* Inside the handler only: writes the early result's preview, width * height
 * words 0xFFRRGGBB, the picture with its outline painted in yellow (as
 * zorvseHostPreview does for the result shown). Made only when asked for:
 * at 12 megapixels it is 48 MB to write. `size` is the words `out` holds,
 * checked as for zorvseHostPreview. Outside a handler: ZORVSE_HOST_BAD_STATE. */
int zorvseHostEarlyPreview(uint32_t* out, size_t size);

/* ---- What the session shows ----------------------------------------------- */

/* 1 when a result is shown, else 0 (nothing yet, or undone past the first). */
int zorvseHostHasResult(void);

/* The number of object pixels in the shown mask; 0 without a result, -1
 * without a picture. */
long long zorvseHostObjectPixels(void);

/* Writes the shown mask: width * height bytes, `object` where the object
 * is, `background` elsewhere (all background without a result). `size` is
 * the bytes `out` holds: a buffer smaller than the picture is refused and
 * nothing is written (so a picture loaded by another thread in between can
 * never overrun it). */
int zorvseHostMask(uint8_t* out, size_t size, uint8_t object, uint8_t background);

/* Writes the shown preview: width * height words 0xFFRRGGBB, the picture
 * with the outline of the shown result painted in yellow (0xFFFFFF00).
 * `size` is the words `out` holds, checked as for zorvseHostMask. */
int zorvseHostPreview(uint32_t* out, size_t size);

/*
 * The outline of the shown result in the library's flat form: [0] number
 * of contours n, then per contour its point count m, m pairs x, y, and -1.
 * Without a result: {0}. Writes up to `capacity` values into `out` (which
 * may be NULL with capacity 0) and returns the total number of values, so
 * a caller asks once for the size and again with a buffer that big; a
 * negative value is a failure status, negated.
 * The contours come in the order of zorvseHostOrderOutlines: the object's
 * outer edges first, then the edges of its holes, each largest first.
 */
int zorvseHostOutlines(int32_t* out, int capacity);

/*
 * How many of the contours of zorvseHostOutlines are outer edges: contours
 * 0 .. k-1 of that list outline the object (or its separate parts), the
 * rest are the edges of holes in it. 0 without a result; a negative value
 * is a failure status, negated. Ask between gestures, as for the outline
 * itself, so that both describe the same result.
 */
int zorvseHostOuterOutlines(void);

/* ---- Drawing rules (shared by every host) -------------------------------- */
/*
 * Marker images as every gesture above draws them: width * height int32
 * library codes, row-major, written whole (0 outside the marks). Points are
 * clamped to the picture first.
 *   box:     code 4 (probable object) on the rectangle, edges included;
 *   outline: a band of width b on both sides of the closed polygon's line,
 *            b = 20 % of the square root of the polygon's area, at least 3
 *            pixels and at most sqrt(width * height) * 8 % (but never below
 *            3); inside the polygon deeper than b, code 2 (object); inside
 *            within b, the line included, code 4 (probable object); outside
 *            within b, code 3 (probable background);
 *   removing outline: the same pixels with each side the other way round:
 *            code 1 (background) deep inside, 3 inside within b, 4 outside
 *            within b, so that the inside goes and only near the line does
 *            the border move to where the picture shows one;
 *   brush:   `code` on discs of `radius` at the points and strokes
 *            2 * radius + 1 wide between consecutive points.
 */
int zorvseHostDrawBox(int width, int height, int32_t* marks, int x1, int y1, int x2, int y2);
int zorvseHostDrawOutline(int width, int height, int32_t* marks, const int32_t* xy, int count);
int zorvseHostDrawRemovingOutline(int width, int height, int32_t* marks, const int32_t* xy,
                                  int count);
int zorvseHostDrawBrush(int width, int height, int32_t* marks, const int32_t* xy, int count,
                        int radius, int32_t code);

/* ---- Outline order (shared by every host) -------------------------------- */
/*
 * Orders an outline in the library's flat form (as fetch_path_array hands
 * it out: [0] the number of contours n, then per contour its point count
 * m, m pairs x, y and -1; `count` values in all) in place: the outer edges
 * first, then the edges of holes, each kind largest first (by the area the
 * contour encloses; among equal areas the one with more points first, then
 * the order given). Returns the number k of outer edges: contours 0 .. k-1
 * outline the object or its separate parts, contours k .. n-1 its holes. A
 * list that does not follow the form is left as it was and refused with
 * -ZORVSE_HOST_BAD_ARGUMENT.
 * The library traces an outer edge counter-clockwise on the screen (x to
 * the right, y down) and a hole's edge clockwise; a contour that encloses no
 * area (a line or a single pixel) is an outer edge. zorvseHostOutlines
 * hands out the shown outline in this order already.
 */
int zorvseHostOrderOutlines(int32_t* flat, int count);

#ifdef __cplusplus
}
#endif

#endif /* ZORVSE_HOST_H */
