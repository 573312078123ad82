// Feeds swatch data to the swatch readers. The first byte chooses the reader: odd, the
// rest is a swatch file on disk for LoadSwatchFile; even, the rest is a payload in a
// memory stream for ReadSwatchList. Without an application the header and version
// texts are the string table's placeholder "%%String Table Error", which the seeds use.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/core/swatch/CSwatchInfo.h"
#include "app/core/swatch/SwatchFile.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "tools/fuzz/fuzz_support.h"

namespace {

// A name as the writer puts it down: an empty one becomes "%%".
bool SameWritten(const zCString& read, const zCString& written) {
    const zCString expected = read.Length() > 0 ? read : zCString(CSwatchInfo::UnnamedText());
    if (expected.Length() != written.Length()) return false;
    for (int32_t i = 0; i < expected.Length(); ++i)
        if (expected[i] != written[i]) return false;
    return true;
}

// Whatever was read writes as a chunk and reads back the same.
void CheckRoundTrip(const CSwatchList& list) {
    if (list.Count() == 0) return;
    zCMemFile out;
    if (WriteSwatchChunk(list, &out) != kSuccess) __builtin_trap();
    if (out.Seek(12) != kSuccess) __builtin_trap();
    CSwatchList back;
    if (ReadSwatchList(back, &out) != kSuccess || back.Count() != list.Count()) __builtin_trap();
    for (int32_t i = 0; i < list.Count(); ++i) {
        if (back.At(i)->colour != list.At(i)->colour) __builtin_trap();
        if (!SameWritten(list.At(i)->name, back.At(i)->name)) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    CSwatchList list;
    if (data[0] & 1) {
        static const std::string path = fuzz::InputFileFor("swatch_file");
        zCFile file;
        if (!fuzz::OpenInputAsFile(path, data + 1, size - 1, &file)) return 0;
        (void)LoadSwatchFile(list, &file);  // fuzzing: any failure is a fine answer; only crashes and leaks count
        (void)file.Close();
        std::remove(path.c_str());
    } else {
        CMemBlock block(static_cast<uint32_t>(size - 1));
        if (size > 1 && !block.data) return 0;
        if (size > 1) std::memcpy(block.data, data + 1, size - 1);
        zCMemFile stream(&block);
        (void)ReadSwatchList(list, &stream);  // fuzzing: any failure is a fine answer; only crashes and leaks count
    }
    // Every swatch in the list is whole, also after a failed read.
    for (int32_t i = 0; i < list.Count(); ++i)
        if (!list.At(i) || !list.At(i)->name.IsAllocated()) __builtin_trap();
    CheckRoundTrip(list);
    return 0;
}
