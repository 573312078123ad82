/*
 * Walks a resource stream once from its start and notes where each record begins, so that later
 * lookups by id or name are answered from memory. Build fills the entries and the version, and the
 * two find methods search the entries in file order and return an offset to seek to. The directory
 * owns its entries and frees them in DeleteEntries.
 */
#include "framework/core/resource/zCResourceDirectory.h"

#include "framework/core/stream/zCStream.h"
#include "framework/core/resource/zReadSupport.h"
#include "framework/core/resource/zResourceFile.h"

zResult zCResourceDirectory::Build(zCStream* stream) {
    if (!IsStreamOpen(stream)) return kBadParameter;
    zResult result = stream->Rewind();
    if (result != kSuccess) return result;
    const int64_t length = stream->GetLength64();
    while (!stream->IsAtEnd()) {
        zResourceRecord record;
        // A record at 100 with size 20 ends at 128. Sizes below 4 are refused here, so each turn
        // moves on by at least 12 bytes and the version word or id fits.
        if ((result = ReadRecordHeader(stream, length, &record)) != kSuccess) return result;
        if (record.tag == kVersionTag) {
            if ((result = stream->ReadU32(&version)) != kSuccess) return result;
        } else {
            zCResourceEntry* entry = new zCResourceEntry;
            if (!entry) return kOutOfMemory;
            entry->offset = static_cast<uint32_t>(record.start);
            result = stream->ReadU32(&entry->id);
            if (result == kSuccess) result = ReadRecordName(stream, record, &entry->name);
            // Until Add succeeds the entry belongs to this function, hence the delete below.
            if (result == kSuccess) result = entries.Add(entry);
            if (result != kSuccess) {
                delete entry;
                return result;
            }
        }
        // Skipping by the size keeps the directory in step with the scans, which move
        // from record to record the same way.
        if ((result = stream->Seek(record.end)) != kSuccess) return result;
    }
    return kSuccess;
}

int32_t zCResourceDirectory::FindOffsetById(uint32_t id) const {
    for (int32_t i = 0; i < entries.size; ++i) {
        if (entries.data[i]->id == id) return static_cast<int32_t>(entries.data[i]->offset);
    }
    return -1;
}

int32_t zCResourceDirectory::FindOffsetByName(const zCString& name) const {
    for (int32_t i = 0; i < entries.size; ++i) {
        if (SameText(entries.data[i]->name, name)) return static_cast<int32_t>(entries.data[i]->offset);
    }
    return -1;
}

void zCResourceDirectory::DeleteEntries() {
    for (int32_t i = 0; i < entries.size; ++i) delete entries.data[i];
    entries.RemoveAll();
}
