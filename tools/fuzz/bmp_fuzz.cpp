// Decodes the input as one of the Windows bitmaps, into 32-bit and 8-bit pixels.

#include "tools/fuzz/codec_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::DecodeWith(0x424d5066, data, size);  // 'BMPf'
    return 0;
}
