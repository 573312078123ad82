// Writes the default light map as a resource file: one image record (type 'imag', id
// 10, name "Light map") holding a greyscale PNG of the levels the shading expects.
// The build runs it; the application's resource packer takes the record from there.
//
//   make_lightmap <output file>

#include <cstdio>
#include <vector>

#include "app/paint/shading/LightMap.h"
#include "framework/core/stream/zCBasePath.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/text/zCString.h"
#include "framework/host/codecs.h"
#include "framework/imaging/image/CImageBase.h"

namespace {

class ByteCollector : public host::ByteSink {
public:
    bool Write(const void* data, size_t count) override {
        const auto* bytes = static_cast<const uint8_t*>(data);
        collected.insert(collected.end(), bytes, bytes + count);
        return true;
    }
    std::vector<uint8_t> collected;
};

// The record: tag, size of what follows the size, id, name line, picture byte count,
// picture.
zResult WriteRecord(zCFile& file, const std::vector<uint8_t>& picture) {
    zResult result = file.WriteU32(kImageResourceType);
    if (result == kSuccess) result = file.WriteI32(0);
    if (result == kSuccess) result = file.WriteU32(kLightMapResourceId);
    if (result == kSuccess) result = file.WriteString(zCString("Light map"), 1);
    if (result == kSuccess) result = file.WriteU32(static_cast<uint32_t>(picture.size()));
    if (result == kSuccess) result = file.WriteBytes(picture.data(), static_cast<int32_t>(picture.size()));
    if (result != kSuccess) return result;
    const int64_t end = file.Tell();
    result = file.Seek(4);
    if (result == kSuccess) result = file.WriteI32(static_cast<int32_t>(end - 8));
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_lightmap <output file>\n");
        return 2;
    }
    const int32_t size = kLightMapSize;
    std::vector<uint8_t> levels(static_cast<size_t>(size) * size);
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) levels[static_cast<size_t>(y) * size + x] = LightMapLevel(x, y, size);

    ByteCollector png;
    if (host::EncodeGrey("PNG", levels.data(), size, size, size, png) != host::CodecStatus::kOk) {
        std::fprintf(stderr, "make_lightmap: the PNG encoder failed\n");
        return 1;
    }
    zCFile file;
    zResult result = file.Open(zCBasePath(zCString(argv[1]), zCBasePath::kPlainPath), zCFile::kWriteTruncate);
    if (result == kSuccess) result = WriteRecord(file, png.collected);
    const zResult closed = file.Close();
    if (result != kSuccess || closed != kSuccess) {
        std::fprintf(stderr, "make_lightmap: cannot write %s (%d)\n", argv[1], static_cast<int>(result != kSuccess ? result : closed));
        return 1;
    }
    return 0;
}
