#pragma once
// Image resources hold complete picture files. Decoding them is the work of the
// image-files layer, which sits above this library and installs its decoders here at
// start-up; until then loading an image resource fails with kNotImplemented.
//
// A decoder sizes the image to the picture through SetSize and fills every pixel:
// 0 on success, kBadParameter for a null image, kStreamError when the picture cannot
// be opened or decoded, or the failure of SetSize.

#include "framework/core/base/zResult.h"

class CImage;
class CImage8;
class zCStream;

using zImageDecodeFn = zResult (*)(zCStream* stream, CImage* image);
using zImage8DecodeFn = zResult (*)(zCStream* stream, CImage8* image);

extern zImageDecodeFn gImageDecoder;
extern zImage8DecodeFn gImage8Decoder;
