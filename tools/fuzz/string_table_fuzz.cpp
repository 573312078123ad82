// Feeds a string-table file through a memory stream to the table parser and lookups.

#include <cstddef>
#include <cstdint>

#include "framework/core/stream/zCMemFile.h"
#include "framework/core/text/zCStringTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zCMemFile stream;
    if (size > 0 && stream.WriteBytes(data, static_cast<int32_t>(size)) != kSuccess) return 0;
    zCStringTable* keyed = zCStringTable::Create(&stream, 1);
    zCStringTable table;
    (void)table.LoadFromStream(&stream);  // fuzzing: any failure is a fine answer; only crashes and leaks count
    (void)ParseStringTable(&table, &stream, 0);
    const int32_t count = table.ids.size < 8 ? table.ids.size : 8;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t id = table.ids.data[i];
        for (int32_t n = -1; n < 4; ++n) {
            table.GetStringField(id, n);
            zCStringTable::GetStringFieldFromFile(&stream, id, n);
        }
    }
    if (keyed) {
        for (int32_t i = 0; i < keyed->keys.size && i < 8; ++i) {
            uint32_t id = 0;
            keyed->GetStringFieldByKey(keyed->keys.data[i], 1, &id);
            zCStringTable::GetStringFieldFromFileByKey(&stream, keyed->keys.data[i], 0);
            // fuzzing: any failure is a fine answer; only crashes and leaks count
            (void)keyed->RemoveStringByKey(keyed->keys.data[i]);
        }
        delete keyed;
    }
    zCStringTable::GetStringFieldFromFile(&stream, 0xFFFFFFFF, 0);
    return 0;
}
