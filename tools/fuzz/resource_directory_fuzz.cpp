// Feeds a resource file through a memory stream to the directory build and the scans.

#include <cstddef>
#include <cstdint>

#include "framework/core/text/CText.h"
#include "framework/core/text/CTextList.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/resource/zCResourceDirectory.h"
#include "framework/core/resource/zCResourceObject.h"
#include "framework/core/resource/zResourceFile.h"

namespace {
class Probe : public zCResourceObject {};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zCMemFile stream;
    if (size > 0 && stream.WriteBytes(data, static_cast<int32_t>(size)) != kSuccess) return 0;
    zCResourceDirectory directory;
    (void)directory.Build(&stream);  // fuzzing: any failure is a fine answer; only crashes and leaks count
    Probe probe;
    const int32_t count = directory.entries.size < 16 ? directory.entries.size : 16;
    for (int32_t i = 0; i < count; ++i) {
        const zCResourceEntry* entry = directory.entries.data[i];
        for (uint32_t type : {kTextListTag, kTextTag, kVersionTag}) {
            (void)stream.Seek(directory.FindOffsetById(entry->id));
            (void)FindResourceByID(&probe, type, entry->id, &stream);
            (void)stream.Seek(directory.FindOffsetByName(entry->name));
            (void)FindResourceByName(&probe, type, entry->name, &stream);
        }
    }
    // Scans that start inside a record and wrap.
    (void)stream.Seek(static_cast<int64_t>(size / 2));
    (void)FindResourceByID(&probe, kTextListTag, 0xFFFFFFFF, &stream);
    (void)stream.Seek(static_cast<int64_t>(size / 3));
    (void)FindResourceByName(&probe, kTextListTag, zCString(u"Menu"), &stream);
    return 0;
}
