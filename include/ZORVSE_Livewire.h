// libZORVSE_Lib livewire: the cheapest 8-connected path from a seed pixel to
// every pixel of a picture, for tracing object boundaries interactively.
//
// C++ interface on OpenCV's legacy image structure. The functions keep no
// state between calls; separate calls may run concurrently on different
// threads (they only read the pictures they are given).
//
// Grid and ids. A picture of W columns by H rows is a grid of W*H pixels;
// pixel (row, column) has id row * W + column (raster order, rows grow
// downwards). Every pixel is joined to its eight neighbours.
//
// Edge cost between neighbouring pixels p and q, for a weighting factor a:
//     D2   = squared step length: 1 for a side neighbour, 2 for a diagonal one
//     C2   = sum over the three colour channels of (p - q)^2, bytes unsigned
//     cost = sqrt(a * D2 + (1 - a) * (1/3) * C2)
// a weighs the step length and 1 - a the colour difference: a = 1 gives the
// plain step length (1 or sqrt 2), a = 0 the root mean square channel
// difference. a is meant to lie in [0, 1]; outside it an edge whose radicand
// is negative costs NaN and is never taken.
//
// Labels. An optional label image holds one label code per pixel:
// 1 and 3 are background, 2 and 4 foreground, anything else is
// unconstrained. An edge between a background and a foreground pixel is
// blocked (never taken); unconstrained pixels connect to both sides.
//
// Misuse. Each function checks its images and points before touching a
// pixel. A problem is logged as one line under the "Error" tag naming the
// function and the problem, and the function returns without reading or
// writing out of bounds: find_parent_info returns an empty vector,
// find_weight the largest finite double. Only memory exhaustion escapes, as
// std::bad_alloc.
#pragma once

#include <opencv2/core/types_c.h>

#include <cstdint>
#include <vector>

// Parent map of the cheapest paths from the seed (row, column).
//
// image   colour picture, read only: 8-bit unsigned (IPL_DEPTH_8U) with at
//         least 3 interleaved channels (channels beyond the third are
//         ignored). Its width and height define the grid; a region of
//         interest is ignored, the whole picture is searched.
// labels  label image, read only, or null for no labels (no edge blocked):
//         8-bit unsigned; the first channel is read; at least as wide and
//         as high as the picture (a larger one is read at its top-left).
// row, column  the seed; 0 <= row < H and 0 <= column < W.
// a       weighting factor of the edge cost (see above).
//
// Returns W*H parent ids in raster order: result[id] is the id of the
// pixel's predecessor on its cheapest path, the seed's entry is the seed's
// own id, and a pixel reachable only through blocked edges has -1. Follow
// the entries from any pixel to walk back to the seed. The caller owns the
// vector. Among paths of equal cost the one relaxed first wins: the search
// pops pixels cheapest first and relaxes the neighbours below-right, right,
// above-right, above, above-left, left, below-left, below in that order.
//
// Misuse (logged under "Error", empty vector returned): null picture or
// picture without pixel data; picture not 8-bit or with fewer than 3
// channels; label image not 8-bit, without pixel data, or smaller than the
// picture; seed outside the picture (including a column past the end of its
// row, which is refused rather than read as a pixel of a later row).
//
// The search's per-pixel state is set up by the library's thread pool, each
// thread taking one contiguous block of rows; the search itself runs on the
// calling thread. Memory: 28 bytes per pixel (29 with labels) while the call
// runs, the returned map included.
std::vector<int32_t> find_parent_info(IplImage* image, IplImage* labels, int row, int column,
                                      double a);

// The same parent map as the five-argument form for the same input (the
// state is set up on the calling thread), and every pixel's path cost
// written into `costImage`.
//
// costImage  written, owned by the caller: at least W x H (its region of
//         interest, when set), any depth and channel count. Pixel (row,
//         column) receives the scalar (cost, 0, 0, 0) as cvSet2D stores it,
//         so its depth should hold the costs: IPL_DEPTH_64F keeps them
//         exactly, smaller depths round or saturate. The seed gets 0 and an
//         unreached pixel the largest finite double (1.7976931348623157e308).
//
// Misuse as for the five-argument form, plus a null cost image or one
// smaller than the picture: logged under "Error", nothing written, empty
// vector returned.
std::vector<int32_t> find_parent_info(IplImage* image, IplImage* labels, int row, int column,
                                      double a, IplImage* costImage);

// Edge cost between pixels (row1, col1) and (row2, col2) of the colour
// picture, with the formula above. The points need not be neighbours: D2 is
// their squared distance. The picture is read only and must be as for
// find_parent_info; both points must lie inside it.
//
// Misuse (logged under "Error"): null picture, wrong depth or fewer than 3
// channels, a point outside the picture. The result is then the largest
// finite double, the cost of an edge that is never taken.
double find_weight(IplImage* image, int row1, int col1, int row2, int col2, double a);
