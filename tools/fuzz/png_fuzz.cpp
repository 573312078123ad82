// Decodes the input as a picture file, into 32-bit and 8-bit pixels.

#include "tools/fuzz/codec_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        fuzz::Source source(data, size);
        fuzz::Target target(4);
        host::DecodeArgb(source, target);
    }
    {
        fuzz::Source source(data, size);
        fuzz::Target target(1);
        host::DecodeGrey(source, target);
    }
    return 0;
}
