// Feeds a canvas preset file through a memory stream to the preset reader. Without an
// application the header text is the string table's placeholder, so files whose header
// line is empty (or that placeholder) reach the records.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/paint/paper/CCanvasInfo.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    CMemBlock block(static_cast<uint32_t>(size));
    if (!block.data) return 0;
    std::memcpy(block.data, data, size);
    zCMemFile stream(&block);
    CCanvasInfo info;
    const zResult result = info.Read(&stream);
    // A preset that reads has strings no longer than their records allow.
    if (result == kSuccess && (info.name.Length() > 32768 || info.grainName.Length() > 32768)) __builtin_trap();
    return 0;
}
