#pragma once
// Images through the system clipboard. An image is put as "image/png" (straight alpha).
// Reading takes the first of the loaded types an item holds through the image loader,
// else the toolkit's own decoding of any other image type, which arrives premultiplied
// and is un-premultiplied here.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/base/zResult.h"
#include "framework/host/clipboard.h"

class CImage;

// The type an image is put as.
inline constexpr const char* kClipboardPngType = "image/png";
// The types read through the image loader, in order of preference: only the first one
// held is loaded.
inline constexpr std::array<const char*, 6> kClipboardLoadedTypes = {
    "image/tiff", "image/png", "image/jp2", "image/jpeg", "image/webp", "image/bmp"};
// The toolkit's own in-process image, which it also makes up from any image type held
// that it reads itself.
inline constexpr const char* kClipboardToolkitImageType = "application/x-qt-image";

// The image's PNG as a flavour: 0; 5 when memory cannot hold its encoding; 2 when there
// is no image, it has no plain pixel buffer (none, or run-length coded) or it cannot be
// encoded otherwise.
zResult MakeClipboardImageFlavour(CImage* image, host::ClipboardFlavour* flavour);
// Empties the clipboard and puts the image on it as PNG: 0, or 2 on any failure.
zResult PutClipboardImage(CImage* image);
// Reads the clipboard's image into `image`, sized to fit: 0; 2 without an image, when
// the clipboard cannot be read or holds no image (the image then untouched); 5 when
// memory cannot hold its list of types or a loaded type's bytes; else the loader's code
// for the loaded type that failed, when the toolkit decodes nothing else.
// A picture the toolkit was offered and could not have tells why: 12 when too large
// (whatever a loaded type answered), else, when no loaded type was held or read, 17
// when damaged and 5 when memory ran out; 10 when the pictures held are all of types
// neither the loader nor the toolkit reads.
zResult GetClipboardImage(CImage* image);
// As GetClipboardImage, but a picture of more than maxPixels pixels or with a side above
// maxSide, or whose decoder would hold more than maxWork bytes beside its pixels, is
// weighed from its header and refused before anything is decoded or allocated for it:
// 12, the image untouched, and no other type is tried; `decodingTooLarge`, when given,
// says whether the 12 is for the decoder's work, the picture itself within the limits.
// So is one whose decode (its pixels and the decoder's work) would take more than the
// memory the process may still take (host::AvailableMemory): 5.
zResult GetClipboardImageWithin(CImage* image, int64_t maxSide, int64_t maxPixels, int64_t maxWork = INT64_MAX,
                                bool* decodingTooLarge = nullptr);
// 1 when one of the types names an image GetClipboardImage may read.
int32_t IsClipboardImageType(const std::string& type);

// Premultiplied colour back to straight: for every pixel whose alpha a is 1..254, each
// colour channel c becomes c x 255 / a (integer division), at most 255; pixels of
// alpha 0 or 255 stay as they are.
void UnpremultiplyPixels(uint32_t* pixels, int64_t count);
