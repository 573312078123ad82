#pragma once
// The resource file: a header-less run of records, each
//   u32 type tag, i32 size (bytes after this field), u32 id, UTF-16 name line, type data
// with the next record at 8 + size from the record's start. A 'vers' record holds one
// version word instead of id, name and data. Nothing writes these files; they ship
// with the application and are read through a stream.
//
// Damaged framing (a header or size running past the end, a size too small for the id
// or a name running past its record) gives kResourceReadError, so a scan never loops or
// strays outside the file.

#include <cstdint>

#include "framework/core/app/zCAppServices.h"
#include "framework/core/base/zResult.h"

class zCResourceDirectory;
class zCResourceObject;
class zCStream;
class zCString;

constexpr uint32_t kVersionTag = 0x76657273;  // 'vers'

// The framing of one record.
struct zResourceRecord {
    int64_t start = 0;  // offset of the type tag
    uint32_t tag = 0;
    int64_t end = 0;  // offset of the next record
};

// Reads the tag and size at the stream's position, checked against the data's length.
zResult ReadRecordHeader(zCStream* stream, int64_t length, zResourceRecord* record);
// Reads the name line that follows the id, without its line end.
zResult ReadRecordName(zCStream* stream, const zResourceRecord& record, zCString* name);

// Scan the records from the stream's position, wrapping once to the start, for one of
// the type with that id (or name). On success the object takes the record's id and name
// and the stream stands at the type data; `record`, when given, receives the record's
// framing so that the reader can keep within it. A null stream is the application's
// system resource stream; 17 when the stream is not open, 22 when no record matches.
zResult FindResourceByID(zCResourceObject* object, uint32_t typeTag, uint32_t id, zCStream* stream,
                         zResourceRecord* record = nullptr);
zResult FindResourceByName(zCResourceObject* object, uint32_t typeTag, const zCString& name, zCStream* stream,
                           zResourceRecord* record = nullptr);

// Where a resource reader reads from: the stream given, or for a null stream (or the
// system resource stream itself) the system resource stream with the application's
// directory when that holds entries.
struct zResourceSource {
    zCStream* stream = nullptr;
    zCResourceDirectory* directory = nullptr;
};

// 6 when there is no resource stream at all.
zResult ChooseResourceSource(zCStream* stream, zCResourceDirectory* directory, zResourceSource* source);

// Steps of every resource reader before its type data: chooses the source as above,
// moves its stream to the record through the directory, when there is one, and scans
// for the record. On success `source` and `record` say where the type data lies.
zResult LocateResource(zCResourceObject* object, uint32_t typeTag, uint32_t id, zCStream* stream,
                       zCResourceDirectory* directory, zResourceSource* source, zResourceRecord* record);
zResult LocateResource(zCResourceObject* object, uint32_t typeTag, const zCString& name, zCStream* stream,
                       zCResourceDirectory* directory, zResourceSource* source, zResourceRecord* record);

// Reads a 32-bit value of a record's type data; 23 when fewer than four bytes of the
// record remain.
zResult ReadRecordI32(zCStream* stream, const zResourceRecord& record, int32_t* value);

// A new T on which load(T&) succeeded; null when it cannot be made or loaded.
template <class T, class Load>
T* CreateLoadedWith(Load&& load) {
    T* object = new T;
    if (!object) return nullptr;
    if (load(*object) != kSuccess) {
        delete object;
        return nullptr;
    }
    return object;
}

// A new T loaded with T::GetFromRes(key, stream, directory); null when it cannot be
// made or loaded.
template <class T, class Key>
T* CreateLoadedResource(const Key& key, zCStream* stream, zCResourceDirectory* directory) {
    return CreateLoadedWith<T>([&](T& object) { return object.GetFromRes(key, stream, directory); });
}

// The registered object of the application's pool of that kind under the id (or
// name); null when there is none or no application.
zCResourceObject* FindPooledResource(int32_t kind, uint32_t id);
zCResourceObject* FindPooledResource(int32_t kind, const zCString& name);
// Registers a new object in the pool of that kind; on failure deletes it and answers
// null.
zCResourceObject* RegisterPooledResource(int32_t kind, zCResourceObject* object);

// The find-or-create of shared resources: the T registered under the key, else a new
// loaded T registered in the pool. Null when loading or registering fails, and when an
// object of another class holds the key.
template <class T, class Key>
T* FindOrCreatePooledResource(int32_t kind, const Key& key, zCStream* stream, zCResourceDirectory* directory) {
    if (zCResourceObject* found = FindPooledResource(kind, key)) return dynamic_cast<T*>(found);
    if (!gApplication) return nullptr;
    T* created = CreateLoadedResource<T>(key, stream, directory);
    if (!created) return nullptr;
    return static_cast<T*>(RegisterPooledResource(kind, created));
}
