#pragma once
// What image load and save need of the Photoshop reader and writer (zCPsdIO): one
// instance made for each call.

#include "framework/core/base/zResult.h"
#include "framework/imagefiles/psd/zCPsdIO.h"

class CImageBase;
class zCStream;

// Writes the image as a Photoshop document at the stream's position.
zResult WritePsdImage(zCStream* stream, CImageBase& image);
// Reads the Photoshop document at the stream's position into the image.
zResult ReadPsdImage(zCStream* stream, CImageBase* image);
