// Reads the input as a Photoshop file into 32-bit and 8-bit images, and walks it as a
// layer section of each colour mode.

#include <cstdint>
#include <cstring>

#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/imagefiles/psd/zCPsdIO.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMemBlock block{uint32_t(size)};
    if (size && !block.data) return 0;
    if (size) std::memcpy(block.data, data, size);
    zCPsdIO io;
    {
        zCMemFile stream(&block);
        CImage image;
        (void)io.Read(&stream, &image);  // fuzzing: any failure is a fine answer; only crashes and leaks count
    }
    {
        zCMemFile stream(&block);
        CImage8 image;
        (void)io.Read(&stream, &image);
    }
    for (int32_t colourMode : {1, 3}) {
        zCMemFile stream(&block);
        zCArray<PsdLayerRecord> records;
        uint32_t mergedAlpha = 0;
        (void)io.ReadLayerRecords(&stream, records, colourMode, &mergedAlpha);
    }
    return 0;
}
