// Decodes the input as one of the TIFF files, into 32-bit and 8-bit pixels.

#include "tools/fuzz/codec_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::DecodeWith(0x54494646, data, size);  // 'TIFF'
    return 0;
}
