#pragma once
// An owning list of resource objects, looked up by resource id or by name, so that a
// resource loaded once is shared instead of read again. Entries keep the order they
// were added in, and an earlier entry hides a later one with the same id or name.
// The pool deletes its objects when emptied or destroyed.

#include <cstdint>

#include "framework/core/containers/zCArray.h"
#include "framework/core/base/zCBaseObject.h"
#include "framework/core/base/zResult.h"

class zCResourceObject;
class zCString;

class CResourcePool : public zCBaseObject {
public:
    CResourcePool() = default;
    virtual ~CResourcePool();
    CResourcePool(const CResourcePool&) = delete;
    CResourcePool& operator=(const CResourcePool&) = delete;

    // Takes ownership and sets the object's held flag: 0, kOutOfMemory (nothing added,
    // flag unchanged) or kBadParameter for null.
    zResult Add(zCResourceObject* object);
    // No range checks: the caller keeps the index within [0, count).
    zCResourceObject* GetAt(int32_t index) const { return entries.data[index]; }
    int32_t IndexOf(const zCResourceObject* object) const;
    // Removes the entry (later ones move down) and deletes its object.
    void DeleteAt(int32_t index);
    zCResourceObject* FindById(uint32_t id) const;
    // Exact, case-sensitive; a name never assigned matches nothing.
    zCResourceObject* FindByName(const zCString& name) const;
    // Deletes every object in order and frees the array; the growth step is kept.
    void DeleteAll();

    zCArray<zCResourceObject*> entries;
};

// The application's six pools, one per kind: 0 lists, 1 images, 2 to 4 unused, 5 fonts.
constexpr int32_t kResourcePoolKinds = 6;

// Lookups over the application's pools: a kind of 0 to 5 searches that pool, kind -1
// searches kinds 0 to 4 in order (never the fonts). Other kinds find nothing.
zCResourceObject* FindPooledResourceById(const CResourcePool (&pools)[kResourcePoolKinds], int32_t kind, uint32_t id);
zCResourceObject* FindPooledResourceByName(const CResourcePool (&pools)[kResourcePoolKinds], int32_t kind,
                                           const zCString& name);
