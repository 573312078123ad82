#pragma once
// Image resources hold complete picture files. Decoding them is the work of the
// image-files layer, which sits above this library: it implements this interface, and
// the application object installs that decoder in gImageDecoder for its lifetime.
// While none is installed, loading an image resource fails with kNotImplemented.

#include "framework/core/base/zCServiceSlot.h"
#include "framework/core/base/zResult.h"

class CImage;
class CImage8;
class zCStream;

class zCImageDecoder {
public:
    virtual ~zCImageDecoder() = default;
    // Each sizes the image to the picture through SetSize and fills every pixel: 0 on
    // success, kBadParameter for a null image, kStreamError when the picture cannot be
    // opened or decoded, or the failure of SetSize.
    virtual zResult DecodeImage(zCStream* stream, CImage* image) = 0;
    virtual zResult DecodeImage8(zCStream* stream, CImage8* image) = 0;
};

// The decoder in use; null until one is installed.
extern zCServiceSlot<zCImageDecoder> gImageDecoder;
