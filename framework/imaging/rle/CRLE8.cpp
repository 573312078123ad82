/*
 * Feeds the byte coder in CRLEBlockT from two kinds of source: rows of an 8-bit image, or one
 * channel picked out of 32-bit rows while the coder reads them, with no intermediate copy.
 * Whole-image forms open a navigator and pass it to the navigator forms, which check validity and
 * depth before a row is touched.
 */
#include "framework/imaging/rle/CRLE8.h"

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImageBase.h"

namespace {

struct ByteRows {
    const CImNav8& nav;
    const uint8_t* operator()(int32_t y) const { return nav.Row(y); }
};

// One byte of each pixel of a 32-bit row.
struct ChannelRow {
    const CPixel* pixels;
    int32_t shift;
    // The cast keeps the low byte of the shifted word: 0x80FF4020 gives 0x80 at shift 24 and 0x40
    // at shift 8.
    uint8_t operator[](int32_t x) const { return uint8_t(pixels[x] >> shift); }
};

struct ChannelRows {
    const CImNav& nav;
    int32_t shift;
    ChannelRow operator()(int32_t y) const { return ChannelRow{nav.Row(y), shift}; }
};

int32_t ChannelShift(int32_t fromAlpha) { return fromAlpha ? 24 : 8; }

bool Readable(const CImNavBase& nav, int32_t depth) {
    return nav.valid && nav.bytesPerPixel == depth;
}

}  // namespace

zResult CRLE8::AllocateRaw(int32_t newWidth, int32_t newHeight) {
    // Cleared before the checks, so a refused or failed request leaves an empty raw block and not
    // dimensions that disagree with the data.
    coded = 0;
    width = 0;
    height = 0;
    if (newWidth < 0 || newHeight < 0) return kBadParameter;
    // Widened before multiplying: 65536 x 65536 needs 33 bits, so a 32-bit product could not show
    // that it is too large.
    const int64_t size = int64_t(newWidth) * newHeight;
    if (size > INT32_MAX) return kOutOfMemory;
    if (!Resize(uint32_t(size), 1)) return kOutOfMemory;
    width = newWidth;
    height = newHeight;
    return kSuccess;
}

int32_t CRLE8::EstimateSize(const CImNav8& nav) {
    if (!Readable(nav, 1)) return nav.width * nav.height;
    return EstimateFrom(ByteRows{nav}, nav.width, nav.height);
}

int32_t CRLE8::EstimateChannelSize(const CImNav& nav, int32_t fromAlpha) {
    if (!Readable(nav, 4)) return nav.width * nav.height;
    return EstimateFrom(ChannelRows{nav, ChannelShift(fromAlpha)}, nav.width, nav.height);
}

int32_t CRLE8::EstimateImageSize(CImageBase* image) {
    if (!image) return 0;
    CImNav8 nav(image, nullptr);
    if (!nav.valid) return image->width * image->height;
    return EstimateSize(nav);
}

int32_t CRLE8::EstimateImageChannelSize(CImageBase* image, int32_t fromAlpha) {
    if (!image) return 0;
    CImNav nav(image, nullptr);
    if (!nav.valid) return image->width * image->height;
    return EstimateChannelSize(nav, fromAlpha);
}

zResult CRLE8::Encode(const CImNav8& nav) {
    if (!Readable(nav, 1)) return kBadParameter;
    return EncodeFrom(ByteRows{nav}, nav.width, nav.height);
}

zResult CRLE8::EncodeChannel(const CImNav& nav, int32_t fromAlpha) {
    if (!Readable(nav, 4)) return kBadParameter;
    return EncodeFrom(ChannelRows{nav, ChannelShift(fromAlpha)}, nav.width, nav.height);
}

zResult CRLE8::EncodeImage(CImageBase* image) {
    CImNav8 nav(image, nullptr);
    if (!nav.valid) return kOutOfMemory;
    return Encode(nav);
}

zResult CRLE8::EncodeImageChannel(CImageBase* image, int32_t fromAlpha) {
    CImNav nav(image, nullptr);
    if (!nav.valid) return kOutOfMemory;
    return EncodeChannel(nav, fromAlpha);
}

// On success the base coder sets coded but leaves width and height as they were.
zResult CRLE8::EncodeRows(const CImNav8& nav) {
    if (!Readable(nav, 1)) return kBadParameter;
    return EncodeRowsFrom(ByteRows{nav}, nav.width, nav.height);
}

// fromAlpha must be the one given to the estimate that sized the block, as alpha and green can
// break into different runs.
zResult CRLE8::EncodeChannelRows(const CImNav& nav, int32_t fromAlpha) {
    if (!Readable(nav, 4)) return kBadParameter;
    return EncodeRowsFrom(ChannelRows{nav, ChannelShift(fromAlpha)}, nav.width, nav.height);
}
