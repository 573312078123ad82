// Decodes the input as one of the WebP files, into 32-bit and 8-bit pixels.

#include "tools/fuzz/codec_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::DecodeWith(0x57454250, data, size);  // 'WEBP'
    return 0;
}
