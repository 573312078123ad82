#pragma once
// An index of a resource file by record id and name, so that a lookup becomes one move
// of the stream. Entries keep the file's order; the record type is not kept, the scan
// that follows a lookup checks it.

#include <cstdint>

#include "framework/core/containers/zCArray.h"
#include "framework/core/base/zCBaseObject.h"
#include "framework/core/text/zCString.h"
#include "framework/core/base/zResult.h"

class zCStream;

struct zCResourceEntry : public zCBaseObject {
    uint32_t id = 0;
    uint32_t offset = 0;  // of the record's type tag
    zCString name;
};

class zCResourceDirectory : public zCBaseObject {
public:
    zCResourceDirectory() = default;
    ~zCResourceDirectory() { DeleteEntries(); }
    zCResourceDirectory(const zCResourceDirectory&) = delete;
    zCResourceDirectory& operator=(const zCResourceDirectory&) = delete;

    // Reads every record of the stream from its start. 6 for a null or closed stream, 5
    // when memory runs out, 23 for damaged framing, else the stream's error; the entries
    // read before a failure stay. A second build appends behind the first.
    zResult Build(zCStream* stream);
    // Offset of the first entry with the id (or name); -1 when there is none. An empty
    // name matches nothing.
    int32_t FindOffsetById(uint32_t id) const;
    int32_t FindOffsetByName(const zCString& name) const;
    // Frees every entry and the array; the version stays.
    void DeleteEntries();

    zCArray<zCResourceEntry*> entries;
    // 1 until a 'vers' record is read.
    uint32_t version = 1;
};
