// Loading, returning and tearing down the picture and the engine.
#include <cstdint>
#include <functional>

#include "EntryGuard.h"
#include "GestureCancel.h"
#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSEInterfaceState.h"
#include "ZORVSEManageUndoRedo.h"
#include "ZORVSEMarker.h"
#include "ZORVSEReleaseAside.h"
#include "ZORVSETeam.h"
#include "ZORVSE_Lib.h"

namespace {

// Host word 0xAARRGGBB -> channels (B, G, R); alpha is dropped.
void wordsToImage(const uint32_t* pixels, IplImage* image) {
    const int w = image->width, h = image->height;
    parallelFor(teamFor(int64_t{w} * h, kGrainCheap), 0, h, [&](int y) {
        const uint32_t* in = pixels + static_cast<size_t>(y) * w;
        unsigned char* out = ZORV_Row(image, y);
        for (int x = 0; x < w; ++x) {
            out[3 * x + 0] = static_cast<unsigned char>(in[x]);
            out[3 * x + 1] = static_cast<unsigned char>(in[x] >> 8);
            out[3 * x + 2] = static_cast<unsigned char>(in[x] >> 16);
        }
    });
}

void destroyEngine() {
    delete pHybrid;
    pHybrid = nullptr;
}

}  // namespace

extern "C" int setSourceImage(int width, int height, const uint32_t* pixels) {
    return guardedCall("setSourceImage", 0, [&] {
        if (!ZORV_CheckImageSize(width, height, "setSourceImage", 115)) {
            ZORV_REFUSE("setSourceImage", "invalid picture size %d x %d", width, height);
            return 0;
        }
        // The history holds one 32-bit word per pixel.
        if (!ZORV_ImageSizeFits(width, height, 4)) {
            ZORV_REFUSE("setSourceImage", "picture of %d x %d is too large", width, height);
            return 0;
        }
        if (pixels == nullptr) {
            ZORV_REFUSE("setSourceImage", "null pixel buffer");
            return 0;
        }
        // A new picture replaces everything that belonged to the old one,
        // including an exit request left over from a request that tore the
        // old one down: it must not tear down this picture at its first
        // plain cancellation.
        deinitSegmentation();
        g_exitStatus = 0;

        IplImage* image = ZORV_CreateColour(width, height, "setSourceImage", 115);
        if (image == nullptr) return 0;
        wordsToImage(pixels, image);
        ZORVSEMarker::m_originalImage = image;
        ZORVSEMarker::m_originalWidth = width;
        ZORVSEMarker::m_originalHeight = height;
        try {
            ZORVSEManageUndoRedo::allocate();
        } catch (...) {
            ZORV_ReleaseImage(&ZORVSEMarker::m_originalImage);
            throw;
        }
        return 0;
    });
}

extern "C" int initSegmentationEngine(int /*unused*/) {
    return guardedCall("initSegmentationEngine", 0, [&] {
        if (ZORVSEMarker::m_originalImage == nullptr) {
            ZORV_REFUSE("initSegmentationEngine", "no source picture loaded");
            return 0;
        }
        // A repeated initialisation rebuilds the per-picture data from scratch.
        destroyEngine();
        ZORV_ReleaseImage(&ZORVSEMarker::m_srcImage);
        ZORV_ReleaseImage(&ZORVSEMarker::m_texHor);
        ZORV_ReleaseImage(&ZORVSEMarker::m_texVer);

        g_imageResizeFactor = 1.0f;
        pHybrid = new ZORVSEHybrid();
        ZORVSEMarker::initializer();
        pHybrid->intializer();
        return 0;
    });
}

extern "C" void copySourceImage(uint32_t* out) {
    guardedCall("copySourceImage", [&] {
        const IplImage* image = ZORVSEMarker::m_originalImage;
        if (image == nullptr) {
            ZORV_REFUSE("copySourceImage", "no source picture loaded");
            return;
        }
        if (out == nullptr) {
            ZORV_REFUSE("copySourceImage", "null output buffer");
            return;
        }
        const int w = image->width, h = image->height;
        parallelFor(teamFor(int64_t{w} * h, kGrainCheap), 0, h, [&](int y) {
            const unsigned char* in = ZORV_Row(image, y);
            uint32_t* row = out + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; ++x)
                row[x] = 0xFF000000u | (uint32_t{in[3 * x + 2]} << 16) |
                         (uint32_t{in[3 * x + 1]} << 8) | in[3 * x];
        });
    });
}

extern "C" int deinitSegmentation(void) {
    return guardedCall("deinitSegmentation", 0, [] {
        // A gesture set for this picture must not reach a later one.
        freeLocalBuffers();
        releaseContourStorage();
        // The picture's buffers go back to the system aside: a new picture
        // need not wait for them.
        std::function<void()> pictures = ZORVSEMarker::takePictures();
        std::function<void()> store = ZORVSEManageUndoRedo::takeStore();
        if (pictures || store)
            ZORV_ReleaseAside([pictures, store] {
                if (pictures) pictures();
                if (store) store();
            });
        ZORVSEMarker::dellocator();
        destroyEngine();
        g_newCut = false;
        return 0;
    });
}

extern "C" int resetSegmentationInterface(void) {
    return guardedCall("resetSegmentationInterface", 0, [] {
        ZORVSEMarker::resetMarkers();
        ZORVSEManageUndoRedo::reset();
        releaseContourStorage();
        g_newCut = false;
        return 0;
    });
}

extern "C" void freeLocalBuffers(void) {
    guardedCall("freeLocalBuffers", [] {
        ZORV_ReleaseImage(&g_resultMask);
        ZORV_ReleaseImage(&g_markerImage);
        endGesture();
    });
}
