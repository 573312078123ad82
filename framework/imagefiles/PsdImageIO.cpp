/*
 * Hands each call to a local zCPsdIO and returns its result unchanged.
 */
#include "framework/imagefiles/PsdImageIO.h"

zResult WritePsdImage(zCStream* stream, CImageBase& image) {
    zCPsdIO io;
    return io.Write(stream, &image);
}

zResult ReadPsdImage(zCStream* stream, CImageBase* image) {
    zCPsdIO io;
    return io.Read(stream, image);
}
