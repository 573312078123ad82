/*
 * Points two global decoder hooks at the stream loaders, replacing whatever they held.
 */
#include "framework/imagefiles/ImageFileDecoders.h"

#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/ImageDecoders.h"

void InstallImageFileDecoders() {
    gImageDecoder = LoadImageFromStream;
    gImage8Decoder = LoadImage8FromStream;
}
