#pragma once
// libvips as a yardstick: started once on one thread with no cache, and run on our
// pixels in place, writing its result into memory so that the whole job is timed.

#include <vips/vips.h>

#include <cstddef>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"

inline void StartVips() {
    static bool started = [] {
        if (VIPS_INIT("zorvik_bench") != 0) return false;
        vips_concurrency_set(1);
        vips_cache_set_max(0);
        return true;
    }();
    if (!started) vips_error_exit("libvips did not start");
}

// Wraps the pixels without copying and writes the result of make(in, &out) into memory.
template <class Make>
void RunVips(CImage& image, Make make) {
    CImNav nav(&image, nullptr);
    VipsImage* in = vips_image_new_from_memory(nav.first, size_t(nav.rowBytes) * nav.height, nav.width, nav.height,
                                               4, VIPS_FORMAT_UCHAR);
    VipsImage* out = nullptr;
    if (in == nullptr || make(in, &out) != 0) vips_error_exit("libvips failed");
    VipsImage* memory = vips_image_new_memory();
    if (vips_image_write(out, memory) != 0) vips_error_exit("libvips failed");
    g_object_unref(memory);
    g_object_unref(out);
    g_object_unref(in);
}
