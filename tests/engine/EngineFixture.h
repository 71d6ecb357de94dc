// A loaded picture and a ready engine, set up the way the picture and engine
// entry points do it, plus small picture and gesture builders.
#pragma once

#include <gtest/gtest.h>
#include <opencv2/core/core_c.h>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSELabels.h"
#include "ZORVSEManageUndoRedo.h"
#include "ZORVSEMarker.h"

// Owns one IplImage.
// A noisy channel value clamped into a byte.
inline unsigned char toByte(double v) {
    return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
}

struct Image {
    IplImage* p = nullptr;
    Image() = default;
    explicit Image(IplImage* image) : p(image) {}
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    Image(Image&& o) noexcept : p(o.p) { o.p = nullptr; }
    Image& operator=(Image&& o) noexcept {
        std::swap(p, o.p);
        return *this;
    }
    ~Image() { ZORV_ReleaseImage(&p); }
    IplImage* get() const { return p; }
    unsigned char* at(int x, int y) const { return ZORV_Row(p, y) + x * p->nChannels; }
};

inline Image makeImage(int w, int h, int channels, int fill = 0) {
    Image image(cvCreateImage(cvSize(w, h), IPL_DEPTH_8U, channels));
    cvSet(image.get(), cvScalarAll(fill));
    return image;
}

// Sets every channel of the w x h rectangle at (x, y) to value.
inline void fillRect(const Image& image, int x, int y, int w, int h, int value) {
    cvSetImageROI(image.get(), cvRect(x, y, w, h));
    cvSet(image.get(), cvScalarAll(value));
    cvResetImageROI(image.get());
}

// Colour picture with every pixel from fn(x, y, channel).
inline Image makePicture(int w, int h, const std::function<int(int, int, int)>& fn) {
    Image image = makeImage(w, h, 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) image.at(x, y)[c] = static_cast<unsigned char>(fn(x, y, c));
    return image;
}

// A noisy object (an ellipse in the middle) on a noisy background. The truth
// mask holds 255 on the object.
struct Scene {
    Image picture;
    Image truth;
    int x1, y1, x2, y2;  // a box around the object, inclusive
};

// With twoTone the background's right half has a second colour far from the
// first, so that the background is not judged homogeneous.
inline Scene makeScene(int w, int h, bool grey, bool twoTone, unsigned seed = 7) {
    Scene s;
    s.picture = makeImage(w, h, 3);
    s.truth = makeImage(w, h, 1);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 12.0);
    const double cx = w / 2.0, cy = h / 2.0, rx = w * 0.28, ry = h * 0.3;
    const int objectColour[3] = {60, 170, 220}, backColour[3] = {150, 90, 40};
    const int otherColour[3] = {40, 50, 130};
    const int objectGrey = 225, backGrey = 25, otherGrey = 135;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double dx = (x - cx) / rx, dy = (y - cy) / ry;
            const bool inside = dx * dx + dy * dy <= 1.0;
            *s.truth.at(x, y) = inside ? 255 : 0;
            const double n = noise(rng);
            const bool other = twoTone && x > w / 2;
            for (int c = 0; c < 3; ++c) {
                const int back = grey ? (other ? otherGrey : backGrey)
                                      : (other ? otherColour[c] : backColour[c]);
                const int base = inside ? (grey ? objectGrey : objectColour[c]) : back;
                const double v = base + (grey ? n : noise(rng));
                s.picture.at(x, y)[c] = toByte(v);
            }
        }
    }
    s.x1 = static_cast<int>(cx - rx) - w / 20;
    s.x2 = static_cast<int>(cx + rx) + w / 20;
    s.y1 = static_cast<int>(cy - ry) - h / 20;
    s.y2 = static_cast<int>(cy + ry) + h / 20;
    return s;
}

class EngineTest : public ::testing::Test {
  protected:
    ZORVSEHybrid* engine = nullptr;

    void TearDown() override { unload(); }

    // setSourceImage + initSegmentationEngine.
    void load(const IplImage* picture) {
        unload();
        ZORVSEMarker::m_originalImage = cvCloneImage(picture);
        ZORVSEMarker::m_originalWidth = picture->width;
        ZORVSEMarker::m_originalHeight = picture->height;
        ZORVSEManageUndoRedo::allocate();
        ZORVSEMarker::resetMarkers();
        g_imageResizeFactor = 1.0f;
        engine = new ZORVSEHybrid();
        ZORVSEMarker::initializer();
        engine->intializer();
    }

    void unload() {
        if (engine != nullptr) engine->clearMemory();
        delete engine;
        engine = nullptr;
        ZORVSEMarker::dellocator();
        ZORVSEMarker::resetMarkers();
        ZORVSEManageUndoRedo::deallocate();
        ZORV_ReleaseImage(&marker_);
    }

    // The box gesture of the one-call rectangle request: the outline stroke,
    // and 4 on every pixel of the box (border included), stroke type 0.
    IplImage* setBoxGesture(int x1, int y1, int x2, int y2) {
        std::vector<int32_t> points;
        for (int x = x1; x < x2; ++x) points.insert(points.end(), {x, y1});
        for (int y = y1; y < y2; ++y) points.insert(points.end(), {x2, y});
        for (int x = x2; x > x1; --x) points.insert(points.end(), {x, y2});
        for (int y = y2; y > y1; --y) points.insert(points.end(), {x1, y});
        ZORVSEMarker::currentStroke.points = points;
        ZORVSEMarker::currentStroke.strokeType = STROKE_LOOP_ADD;
        IplImage* marker = newMarker();
        cvSetImageROI(marker, cvRect(x1, y1, x2 - x1 + 1, y2 - y1 + 1));
        cvSet(marker, cvScalarAll(LABEL_PR_FG));
        cvResetImageROI(marker);
        return marker;
    }

    // Share of the picture's pixels that a first box from (x1, y1) to
    // (x2, y2), corners inclusive, gets wrong against `truth` (non-zero =
    // object); 1 when the cut gives no result.
    double boxCutError(const IplImage* picture, const IplImage* truth, int x1, int y1, int x2,
                       int y2) {
        load(picture);
        engine->setLabelImage(setBoxGesture(x1, y1, x2, y2));
        Image result(engine->segment());
        EXPECT_NE(result.get(), nullptr);
        if (result.get() == nullptr) return 1.0;
        int wrong = 0;
        for (int y = 0; y < picture->height; ++y)
            for (int x = 0; x < picture->width; ++x)
                wrong += (ZORV_Row(result.get(), y)[x] != 0) != (ZORV_Row(truth, y)[x] != 0);
        return static_cast<double>(wrong) / (picture->width * picture->height);
    }

    // An empty full-size marker image that the fixture owns.
    IplImage* newMarker() {
        ZORV_ReleaseImage(&marker_);
        marker_ = cvCreateImage(
            cvSize(ZORVSEMarker::m_originalWidth, ZORVSEMarker::m_originalHeight), IPL_DEPTH_8U, 1);
        cvZero(marker_);
        return marker_;
    }

  private:
    IplImage* marker_ = nullptr;
};

inline int countValue(const IplImage* image, int value) {
    int n = 0;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) n += ZORV_Row(image, y)[x] == value;
    return n;
}
