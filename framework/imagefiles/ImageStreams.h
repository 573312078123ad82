#pragma once
// Images to and from picture files held in streams, through the host's codecs. The
// stream is read or written at its position and left just after the picture.

#include "framework/core/base/zResult.h"

class CImage;
class CImage8;
class zCStream;
class zCString;

// Encodes the image in the named file type ("PNG") into the stream. 6 for a null
// stream or a type no codec writes; the stream's own failure when it refuses bytes;
// 16 when the image cannot be encoded (an empty image); 5 when memory runs out.
zResult SaveImage(zCStream* stream, CImage& image, const zCString& typeName);
zResult SaveImage(zCStream* stream, CImage8& image, const zCString& typeName);

// Decodes a whole picture file into the image, sized to the picture through SetSize,
// every pixel a CPixel 0xAARRGGBB. 6 for a null image, 16 when the picture cannot be
// opened or decoded (no stream, an unknown type, corrupt or truncated data), or the
// failure of SetSize.
zResult LoadImageFromStream(zCStream* stream, CImage* image);
// The same into an 8-bit image: every byte the picture's grey level.
zResult LoadImage8FromStream(zCStream* stream, CImage8* image);
