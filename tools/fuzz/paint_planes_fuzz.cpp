// Feeds a paint-cell plane record through a memory stream to the plane reader, with
// and without re-sizing; a record that reads must write and read back in both codings.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/paint/map/CPaintCellMap.h"
#include "framework/core/stream/zCMemFile.h"

namespace {

// Maps of up to 2048 x 2048 cells keep the fuzzer within its memory; the reader's own
// limit is far larger.
constexpr int64_t kMaxCells = int64_t{1} << 22;

int32_t WordAt(const uint8_t* data, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, data + at, 4);
    return static_cast<int32_t>(v);
}

void Reread(CPaintCellMap& map, int32_t plane) {
    for (int32_t raw : {0, 1}) {
        zCMemFile stream;
        if (map.WritePlane(&stream, plane, raw) != kSuccess) __builtin_trap();
        (void)stream.Rewind();  // fuzzing: any failure is a fine answer; only crashes and leaks count
        CPaintCellMap copy;
        if (copy.ReadPlane(&stream, plane, 1) != kSuccess) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > INT32_MAX) return 0;
    int32_t plane = 0;
    if (size >= 12) {
        const int64_t w = WordAt(data, 0);
        const int64_t h = WordAt(data, 4);
        if (w * h > kMaxCells) return 0;
        plane = WordAt(data, 8);
    }
    zCMemFile stream;
    if (size > 0 && stream.WriteBytes(data, static_cast<int32_t>(size)) != kSuccess) return 0;
    (void)stream.Rewind();  // fuzzing: any failure is a fine answer; only crashes and leaks count
    CPaintCellMap map;
    if (map.ReadPlane(&stream, plane, 1) == kSuccess) Reread(map, plane);

    (void)stream.Rewind();
    CPaintCellMap fixed(9, 9);
    // A fixed-size map must survive any plane; whether the bytes were good does not matter.
    (void)fixed.ReadPlane(&stream, plane, 0);
    return 0;
}
