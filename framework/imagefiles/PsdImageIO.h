#pragma once
// What image load and save need of the Photoshop reader and writer, which live beside
// this file. Until they are built, both answer 16 (no codec for the type).

#include "framework/core/base/zResult.h"

class CImageBase;
class zCStream;

// 1 when the four bytes at the stream's position are "8BPS"; the position is unchanged.
bool IsPsdStream(zCStream* stream);
// Writes the image as a Photoshop document at the stream's position.
zResult WritePsdImage(zCStream* stream, CImageBase& image);
// Reads the Photoshop document at the stream's position into the image.
zResult ReadPsdImage(zCStream* stream, CImageBase* image);
