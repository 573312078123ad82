#pragma once
// The picture loaders of this layer as the image library's decoder of image resources.
// The application object installs one in gImageDecoder for its lifetime.

#include "framework/imaging/image/zCImageDecoder.h"

class zCImageFileDecoder final : public zCImageDecoder {
public:
    // LoadImageFromStream and LoadImage8FromStream.
    zResult DecodeImage(zCStream* stream, CImage* image) override;
    zResult DecodeImage8(zCStream* stream, CImage8* image) override;
};
