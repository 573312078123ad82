#pragma once
// The PNG writer: 8-bit grey, RGB or RGBA, each row filtered the way whose differences
// are smallest, deflated with zlib's strategy for filtered data at its default level (a
// large photograph, which gains nothing there, at a faster one), the rows split into
// bands that the processor's cores compress side by side and that are joined into the one
// zlib stream the format asks for. A band's deflater starts from the end of the band
// before, so the file is within a few bytes of one written by one thread.
//
// An opaque picture is written as RGB, a quarter fewer bytes to compress; it reads back
// with the same pixels.

#include <cstddef>
#include <cstdint>

#include "framework/host/codecs.h"

namespace host {

struct PngPicture {
    const uint8_t* pixels = nullptr;
    ptrdiff_t rowBytes = 0;
    int32_t width = 0;
    int32_t height = 0;
    // 32-bit words 0xAARRGGBB in host order when true, 8-bit grey otherwise.
    bool argb = false;
};

// The whole file into the sink, in order. Tells the thread's work meter (work_meter.h)
// the rows written as the bands go out.
CodecStatus WritePng(const PngPicture& picture, ByteSink& sink);

}  // namespace host
