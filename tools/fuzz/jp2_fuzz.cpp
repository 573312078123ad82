// Decodes the input as one of the JPEG 2000 files and codestreams, into 32-bit and 8-bit pixels.

#include "tools/fuzz/codec_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::DecodeWith(0x6a703220, data, size);  // 'jp2 '
    return 0;
}
