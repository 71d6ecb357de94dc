// Small pictures for the livewire tests, made with cvCreateImage so that
// rows carry OpenCV's padding, and a literal reference search.
#pragma once

#include <opencv2/core/core_c.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

// Owns one IplImage.
class Image {
  public:
    Image(int width, int height, int depth, int channels)
        : image_(cvCreateImage(cvSize(width, height), depth, channels)) {
        // cvCreateImage leaves the pixels uninitialised, so a test that sets only a few of them
        // relies on this.
        cvZero(image_);
    }
    ~Image() {
        if (image_) cvReleaseImage(&image_);
    }
    // The moved-from object is left with a null pointer, which its destructor skips, so the image
    // is released once. Copying is deleted for the same reason.
    Image(Image&& other) noexcept : image_(other.image_) { other.image_ = nullptr; }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    // Ownership stays here: the pointer is valid only while this object lives and must not be
    // released by the caller.
    IplImage* get() const { return image_; }

    static Image colour(int width, int height) { return Image(width, height, IPL_DEPTH_8U, 3); }
    static Image grey(int width, int height) { return Image(width, height, IPL_DEPTH_8U, 1); }
    static Image costs(int width, int height) { return Image(width, height, IPL_DEPTH_64F, 1); }

    // Channels go in as blue, green, red. On a one-channel image only b is stored, and 8-bit
    // images saturate.
    void set(int row, int column, double b, double g = 0, double r = 0) {
        cvSet2D(image_, row, column, cvScalar(b, g, r));
    }
    void fill(double b, double g = 0, double r = 0) { cvSet(image_, cvScalar(b, g, r)); }
    double at(int row, int column) const { return cvGet2D(image_, row, column).val[0]; }

  private:
    IplImage* image_;
};

// Channel values are multiples of 40, from 0 to 40 * (levels - 1). Up to 7 levels stay distinct
// (240 at most); an eighth would saturate from 280 to 255.
inline Image randomColour(int width, int height, int levels, std::mt19937& rng) {
    Image img = Image::colour(width, height);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            img.set(r, c, 40.0 * (rng() % levels), 40.0 * (rng() % levels),
                    40.0 * (rng() % levels));
    return img;
}

// Codes 0 to 5 cover both sides that side() tells apart, and 0 and 5, which belong to neither.
inline Image randomLabels(int width, int height, std::mt19937& rng) {
    Image img = Image::grey(width, height);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) img.set(r, c, double(rng() % 6));
    return img;
}

// The search as the contract states it, step by step and without any of
// the library's shortcuts: cvGet2D pixel reads, a swap-based indexed heap
// that re-tests after every exchange, and a node record per pixel.
struct ReferenceResult {
    // Pixels are numbered row * width + column. The start is its own parent; a pixel that was not
    // reached keeps -1 here and DBL_MAX in dist.
    std::vector<int32_t> parent;
    std::vector<double> dist;
};

namespace reference {

// The order of the eight steps matters: it decides the order of heap updates, and so which of
// several equally distant pixels is popped first.
constexpr int kRowStep[8] = {1, 0, -1, -1, -1, 0, 1, 1};
constexpr int kColStep[8] = {1, 1, 1, 0, -1, -1, -1, 0};

struct Entry {
    int32_t id;
    double key;
};

struct Heap {
    // Slot 0 is a filler so that the root is 1 and the children of i are 2i and 2i + 1.
    std::vector<Entry> heap{{-1, -1.0}};
    // Heap slot of each id, or -1 once it has been popped.
    std::vector<int32_t> position;

    void exchange(int i, int j) {
        std::swap(heap.at(i), heap.at(j));
        std::swap(position.at(heap.at(i).id), position.at(heap.at(j).id));
    }
    void up(int i) {
        const int p = i / 2;
        if (p < 1) return;
        while (heap.at(i).key < heap.at(p).key) {
            exchange(i, p);
            up(p);
        }
    }
    void down(int i) {
        for (;;) {
            const int size = int(heap.size());
            const int c = 2 * i;
            if (c > size - 1) return;
            // The only child is the last entry, so there is no right sibling to compare. With four
            // entries, size is 5 and slot 2 has just slot 4.
            if (c == size - 1) {
                if (heap.at(c).key < heap.at(i).key) exchange(c, i);
                return;
            }
            // On equal keys the left child wins, and an entry moves down only past a strictly
            // smaller key.
            const int m = heap.at(c).key > heap.at(c + 1).key ? c + 1 : c;
            if (!(heap.at(i).key > heap.at(m).key)) return;
            exchange(i, m);
            i = m;
        }
    }
    // The new position lands at the end of the vector, so ids must be pushed as 0, 1, 2 and so on,
    // before any pop.
    void push(Entry e) {
        heap.push_back(e);
        position.push_back(int32_t(heap.size()) - 1);
        up(int(heap.size()) - 1);
    }
    Entry pop() {
        const Entry r = heap.at(1);
        position.at(r.id) = -1;
        // The last entry is the root itself here; going on would overwrite its -1 with slot 1.
        if (heap.size() == 2) {
            heap.pop_back();
            return r;
        }
        heap.at(1) = heap.back();
        heap.pop_back();
        position.at(heap.at(1).id) = 1;
        down(1);
        return r;
    }
};

// Blends squared pixel distance with the mean squared channel difference. With a = 1 a diagonal
// step costs sqrt(2); with a = 0 and all three channels 30 apart it costs sqrt(2700 / 3) = 30.
inline double weight(IplImage* image, int r1, int c1, int r2, int c2, double a) {
    const CvScalar p = cvGet2D(image, r1, c1);
    const CvScalar q = cvGet2D(image, r2, c2);
    const double d2 = double(r2 - r1) * (r2 - r1) + double(c2 - c1) * (c2 - c1);
    double c2sum = 0;
    for (int ch = 0; ch < 3; ++ch) c2sum += (p.val[ch] - q.val[ch]) * (p.val[ch] - q.val[ch]);
    return std::sqrt(a * d2 + (1 - a) * (1.0 / 3.0) * c2sum);
}

// Without labels every pixel is on side 0, so no step is barred.
inline int side(IplImage* labels, int r, int c) {
    if (!labels) return 0;
    const int code = int(cvGet2D(labels, r, c).val[0]);
    return code == 1 || code == 3 ? 1 : code == 2 || code == 4 ? 2 : 0;
}

}  // namespace reference

inline ReferenceResult referenceSearch(IplImage* image, IplImage* labels, int row, int column,
                                       double a) {
    using namespace reference;
    const int W = image->width, H = image->height, n = W * H;
    std::vector<int32_t> nbr(size_t(n) * 8);
    std::vector<double> w(size_t(n) * 8);
    ReferenceResult out{std::vector<int32_t>(n, -1), std::vector<double>(n, DBL_MAX)};
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c)
            for (int k = 0; k < 8; ++k) {
                const int rr = r + kRowStep[k], cc = c + kColStep[k];
                const size_t e = size_t(r * W + c) * 8 + k;
                const bool inside = rr >= 0 && rr < H && cc >= 0 && cc < W;
                nbr[e] = inside ? rr * W + cc : -1;
                const int p = side(labels, r, c);
                // A direct step between sides 1 and 2 is barred in both directions. Side 0 borders
                // both freely, so a path 1, 0, 2 is still open.
                w[e] = !inside ? DBL_MAX
                       : ((p == 1 && side(labels, rr, cc) == 2) ||
                          (p == 2 && side(labels, rr, cc) == 1))
                           ? DBL_MAX
                           : weight(image, r, c, rr, cc, a);
            }
    const int s = row * W + column;
    // Set before the pushes, so that the start rises to the root and is popped first.
    out.dist[s] = 0;
    out.parent[s] = s;
    Heap q;
    for (int id = 0; id < n; ++id) q.push(Entry{id, out.dist[id]});
    for (int step = 0; step < n; ++step) {
        const int u = q.pop().id;
        for (int k = 0; k < 8; ++k) {
            const int v = nbr[size_t(u) * 8 + k];
            // The -1 test must come first, as at() would throw on it. Popped pixels are final
            // because weights are not negative for a from 0 to 1.
            if (v == -1 || q.position.at(v) < 0) continue;
            const double alt = w[size_t(u) * 8 + k] + out.dist[u];
            // Strict, so the first parent found keeps a tie. A DBL_MAX weight or distance can
            // never pass, which leaves barred and unreached pixels untouched.
            if (alt < out.dist[v]) {
                out.parent[v] = u;
                // The key must be lowered before up() compares it with the parents.
                q.heap.at(q.position.at(v)).key = alt;
                q.up(q.position.at(v));
                out.dist[v] = alt;
            }
        }
    }
    return out;
}
