// Memory for the search's per-pixel buffers, which run to hundreds of
// megabytes on a photograph and are read in wavefront order, far from raster
// order.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "ZORVSEMemory.h"

// Vector allocator whose value-less construct leaves trivial elements
// unwritten (every field is set before it is read), so that the threads
// filling the buffer are the first to touch its pages.
template <class T>
struct PixelBufferAllocator {
    using value_type = T;
    PixelBufferAllocator() = default;
    template <class U>
    PixelBufferAllocator(const PixelBufferAllocator<U>&) {}

    T* allocate(size_t count) {
        T* data = std::allocator<T>().allocate(count);
        ZORV_AdviseHugePages(data, count * sizeof(T));
        return data;
    }
    void deallocate(T* data, size_t count) { std::allocator<T>().deallocate(data, count); }

    template <class U>
    void construct(U* p) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const PixelBufferAllocator<U>&) const {
        return true;
    }
    template <class U>
    bool operator!=(const PixelBufferAllocator<U>&) const {
        return false;
    }
};
