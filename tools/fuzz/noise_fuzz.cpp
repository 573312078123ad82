// Feeds bytes to the procedural texture's chunk-group reader and to the gradient's
// stream reader, then renders, randomises and writes back whatever was read.

#include <cstddef>
#include <cstdint>

#include "framework/core/stream/zCMemFile.h"
#include "framework/imagefiles/noise/CNoise.h"
#include "framework/imaging/image/CImage16.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zCMemFile stream;
    if (size > 0 && stream.WriteBytes(data, static_cast<int32_t>(size)) != kSuccess) return 0;
    (void)stream.Rewind();  // fuzzing: any failure is a fine answer; only crashes and leaks count
    CNoise noise;
    (void)noise.Read(stream);
    CImage16 image(8, 8);
    (void)noise.Render(image, 1.0f, 8.0f, 8.0f, 0.0f, 0.0f, false);
    (void)noise.RandomiseNoise(0x3F, 0.7f);
    (void)noise.Render(image, 2.0f, 8.0f, 8.0f, 1.0f, -1.0f, false);
    zCMemFile out;
    (void)noise.Write(out);

    (void)stream.Rewind();
    CGradient gradient(0xFF000000, 0xFFFFFFFF);
    (void)gradient.ReadFromStream(stream);
    gradient.GetColourAt(3, 7);
    gradient.GetColourAt(3000, 4096);
    gradient.AddPointAt(0.3f);
    return 0;
}
