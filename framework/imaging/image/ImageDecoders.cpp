/*
 * Defines both decoder hooks as null, so nothing is installed initially.
 */
#include "framework/imaging/image/ImageDecoders.h"

zImageDecodeFn gImageDecoder = nullptr;
zImage8DecodeFn gImage8Decoder = nullptr;
