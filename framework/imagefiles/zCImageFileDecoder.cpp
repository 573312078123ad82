/*
 * Forwards both decode calls unchanged to the stream loaders and hands their result code straight
 * back.
 */
#include "framework/imagefiles/zCImageFileDecoder.h"

#include "framework/imagefiles/ImageStreams.h"

zResult zCImageFileDecoder::DecodeImage(zCStream* stream, CImage* image) {
    return LoadImageFromStream(stream, image);
}

zResult zCImageFileDecoder::DecodeImage8(zCStream* stream, CImage8* image) {
    return LoadImage8FromStream(stream, image);
}
