/*
 * Finds a record in a resource stream by type and id or name, and connects the readers to the
 * application's shared pools. LocateResource picks the stream and directory, jumps to the offset
 * the directory gives, and then scans; the scan confirms the type and fills in the object's id and
 * name. Both searches run through ScanRecords, which handles framing and wrapping, while a small
 * callback decides whether a record matches. A reader continues from the stream position left by
 * the scan, so nothing may move the stream in between.
 */
#include "framework/core/resource/zResourceFile.h"

#include <utility>

#include "framework/core/resource/CResourcePool.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/resource/zCResourceDirectory.h"
#include "framework/core/resource/zCResourceObject.h"
#include "framework/core/stream/zCStream.h"
#include "framework/core/text/zCString.h"
#include "framework/core/resource/zReadSupport.h"

namespace {

// Bytes of tag and size in front of every record, and of the id the size must hold.
constexpr int64_t kHeaderBytes = 8;
constexpr int32_t kIdBytes = 4;

// Runs the wrapping scan; `match` reads what follows the size of a record of the type
// and answers through `found`.
// A null stream stands for the application's system resource stream.
zCStream* StreamOrSystem(zCStream* stream) {
    if (!stream && gApplication) return gApplication->GetSystemResourceStream();
    return stream;
}

// Goes from the current position to the end, then from 0 up to where it began. With a start of 300
// in 1000 bytes it covers 300 to 1000, then 0 to 300. The position on entry must be a record
// boundary, because the first header is read right there. An error from the callback ends the
// whole scan.
template <class Match>
zResult ScanRecords(zCStream* stream, uint32_t typeTag, zResourceRecord* found, Match match) {
    if (!IsStreamOpen(stream)) return kInvalidFile;
    const int64_t length = stream->GetLength64();
    int64_t start = 0;
    zResult result = stream->GetPosition64(&start);
    if (result != kSuccess) return result;
    bool wrapped = false;
    // Starting at the end, as after a directory build, counts as already wrapped, so the pass from
    // 0 covers the whole data once. An empty stream ends at the first check below.
    if (stream->IsAtEnd()) {
        if ((result = stream->Rewind()) != kSuccess) return result;
        wrapped = true;
    }
    for (;;) {
        // Compares with >= because the second pass moves by whole records and need not land
        // exactly on the start. A scan begun at 0 stops here right after its rewind.
        if (wrapped && stream->Tell() >= start) break;
        if (stream->IsAtEnd()) {
            // A start beyond the data is never reached again: one pass is enough.
            if (wrapped) break;
            if ((result = stream->Rewind()) != kSuccess) return result;
            wrapped = true;
            continue;
        }
        zResourceRecord record;
        if ((result = ReadRecordHeader(stream, length, &record)) != kSuccess) return result;
        if (record.tag == typeTag) {
            bool matched = false;
            if ((result = match(record, &matched)) != kSuccess) return result;
            if (matched) {
                // Returning before the seek below leaves the stream where the callback stopped, at
                // the type data.
                if (found) *found = record;
                return kSuccess;
            }
        }
        // Seeks from the framing, not from the current position, since the callback may have read
        // the id and name or nothing at all.
        if ((result = stream->Seek(record.end)) != kSuccess) return result;
    }
    return kResourceNotFound;
}

}  // namespace

zResult ReadRecordHeader(zCStream* stream, int64_t length, zResourceRecord* record) {
    record->start = stream->Tell();
    // Subtracting from the length keeps the test free of overflow and refuses a tail shorter than
    // a full header.
    if (record->start < 0 || length - record->start < kHeaderBytes) return kResourceReadError;
    int32_t size = 0;
    zResult result = stream->ReadU32(&record->tag);
    if (result == kSuccess) result = stream->ReadI32(&size);
    if (result != kSuccess) return result;
    // The sum is 64-bit, so a large size cannot wrap. For start 100 and size 20 the id lies at
    // 108, the name at 112 and the end at 128; a length of 127 is refused. A negative size fails
    // the minimum below.
    record->end = record->start + kHeaderBytes + size;
    if (size < kIdBytes || record->end > length) return kResourceReadError;
    return kSuccess;
}

zResult ReadRecordName(zCStream* stream, const zResourceRecord& record, zCString* name) {
    // Expects the stream just behind the id. A record of size 4 is used up by its id and fails
    // here, since even an empty name needs its line.
    if (stream->Tell() >= record.end) return kResourceReadError;
    zResult result = stream->ReadString(*name);
    // Ending exactly at the record's end is allowed: such a record has no type data. Read errors
    // of the stream are reported as damage too.
    if (result != kSuccess || stream->Tell() > record.end) return kResourceReadError;
    RemoveLineEnd(*name);
    return kSuccess;
}

zResult FindResourceByID(zCResourceObject* object, uint32_t typeTag, uint32_t id, zCStream* stream,
                         zResourceRecord* found) {
    if (!object) return kBadParameter;
    stream = StreamOrSystem(stream);
    return ScanRecords(stream, typeTag, found, [&](const zResourceRecord& record, bool* matched) -> zResult {
        uint32_t recordId = 0;
        zResult result = stream->ReadU32(&recordId);
        // A different id returns kSuccess with matched still false, which tells the scan to go on;
        // a failed read returns its error and stops it.
        if (result != kSuccess || recordId != id) return result;
        // Read into a local first, so a damaged name leaves the object's id and name as they were.
        zCString recordName;
        if ((result = ReadRecordName(stream, record, &recordName)) != kSuccess) return result;
        object->resourceId = recordId;
        object->name = std::move(recordName);
        *matched = true;
        return kSuccess;
    });
}

zResult FindResourceByName(zCResourceObject* object, uint32_t typeTag, const zCString& name, zCStream* stream,
                           zResourceRecord* found) {
    if (!object) return kBadParameter;
    stream = StreamOrSystem(stream);
    return ScanRecords(stream, typeTag, found, [&](const zResourceRecord& record, bool* matched) -> zResult {
        uint32_t recordId = 0;
        zResult result = stream->ReadU32(&recordId);
        if (result != kSuccess) return result;
        zCString recordName;
        if ((result = ReadRecordName(stream, record, &recordName)) != kSuccess) return result;
        // An empty name equals no record, so searching for one runs through the data and ends in
        // kResourceNotFound unless an error comes first.
        if (!SameText(recordName, name)) return kSuccess;
        object->resourceId = recordId;
        object->name = name;
        *matched = true;
        return kSuccess;
    });
}

zResult ChooseResourceSource(zCStream* stream, zCResourceDirectory* directory, zResourceSource* source) {
    zCStream* system = gApplication ? gApplication->GetSystemResourceStream() : nullptr;
    // For the system stream the caller's directory is ignored, because the application's own
    // directory describes that stream. A non-null system stream also implies that gApplication is
    // set.
    if (!stream || stream == system) {
        if (!system) return kBadParameter;
        zCResourceDirectory* systemDirectory = gApplication->GetSystemResourceDirectory();
        source->stream = system;
        source->directory = systemDirectory && systemDirectory->entries.size > 0 ? systemDirectory : nullptr;
        return kSuccess;
    }
    source->stream = stream;
    source->directory = directory;
    return kSuccess;
}

namespace {

// A directory offset different from the position moves the stream there first.
zResult MoveToOffset(zCStream* stream, int32_t offset) {
    // A lookup that found nothing gives -1 and leaves the position alone, so the scan still
    // searches the whole data from there.
    if (offset < 0 || offset == stream->Tell()) return kSuccess;
    return stream->Seek(offset);
}

}  // namespace

// The directory does not know types, so its offset is a starting point and not the answer. If id 7
// belongs to an 'imag' record at 0 and a 'txlt' record at 400, a search for 'txlt' jumps to 0 and
// the scan moves on to 400.
zResult LocateResource(zCResourceObject* object, uint32_t typeTag, uint32_t id, zCStream* stream,
                       zCResourceDirectory* directory, zResourceSource* source, zResourceRecord* record) {
    zResult result = ChooseResourceSource(stream, directory, source);
    if (result == kSuccess && source->directory)
        result = MoveToOffset(source->stream, source->directory->FindOffsetById(id));
    if (result != kSuccess) return result;
    return FindResourceByID(object, typeTag, id, source->stream, record);
}

zResult LocateResource(zCResourceObject* object, uint32_t typeTag, const zCString& name, zCStream* stream,
                       zCResourceDirectory* directory, zResourceSource* source, zResourceRecord* record) {
    zResult result = ChooseResourceSource(stream, directory, source);
    if (result == kSuccess && source->directory)
        result = MoveToOffset(source->stream, source->directory->FindOffsetByName(name));
    if (result != kSuccess) return result;
    return FindResourceByName(object, typeTag, name, source->stream, record);
}

zResult ReadRecordI32(zCStream* stream, const zResourceRecord& record, int32_t* value) {
    // Measured against the record and not the stream, so a short record cannot take bytes from the
    // next one. With an end of 128, position 124 passes and 125 fails.
    if (record.end - stream->Tell() < 4) return kResourceReadError;
    return stream->ReadI32(value);
}

zCResourceObject* FindPooledResource(int32_t kind, uint32_t id) {
    return gApplication ? gApplication->FindResourceById(kind, id) : nullptr;
}

zCResourceObject* FindPooledResource(int32_t kind, const zCString& name) {
    return gApplication ? gApplication->FindResourceByName(kind, name) : nullptr;
}

// Takes over the object whatever the outcome, so the caller must go on with the returned pointer
// and drop its own.
zCResourceObject* RegisterPooledResource(int32_t kind, zCResourceObject* object) {
    CResourcePool* pool = gApplication ? gApplication->GetResourcePool(kind) : nullptr;
    if (!pool || pool->Add(object) != kSuccess) {
        delete object;
        return nullptr;
    }
    return object;
}
