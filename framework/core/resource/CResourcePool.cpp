/*
 * Owns loaded resource objects in a flat list and answers lookups by walking it from front to
 * back. An object enters through Add, which passes ownership to the pool, and leaves through
 * DeleteAt or DeleteAll, which delete it. The two free functions at the end share one template
 * that picks the pool or pools to search, so lookups by id and by name treat the kind alike.
 */
#include "framework/core/resource/CResourcePool.h"

#include "framework/core/resource/zCResourceObject.h"
#include "framework/core/text/zCString.h"

namespace {

// Unit-by-unit equality; an unallocated name equals nothing, not even another one.
bool SameName(const zCString& a, const zCString& b) {
    if (!a.IsAllocated() || !b.IsAllocated()) return false;
    const char16_t* p = a.Data();
    const char16_t* q = b.Data();
    // Stops at the first difference or at the end of a, so the last comparison is true when both
    // names end together: "ab" against "abc" leaves 0 against 'c'. Two allocated but empty names
    // are equal.
    while (*p && *p == *q) {
        ++p;
        ++q;
    }
    return *p == *q;
}

template <class Match>
zCResourceObject* FindInPools(const CResourcePool (&pools)[kResourcePoolKinds], int32_t kind, Match match) {
    if (kind >= 0) return kind < kResourcePoolKinds ? match(pools[kind]) : nullptr;
    if (kind != -1) return nullptr;
    for (int32_t k = 0; k < kResourcePoolKinds - 1; ++k) {
        if (zCResourceObject* found = match(pools[k])) return found;
    }
    return nullptr;
}

}  // namespace

CResourcePool::~CResourcePool() { DeleteAll(); }

zResult CResourcePool::Add(zCResourceObject* object) {
    if (!object) return kBadParameter;
    zResult result = entries.Add(object);
    // The flag follows a successful insertion; on failure the object still belongs to the caller.
    if (result == kSuccess) object->held = 1;
    return result;
}

int32_t CResourcePool::IndexOf(const zCResourceObject* object) const {
    for (int32_t i = 0; i < entries.size; ++i) {
        if (entries.data[i] == object) return i;
    }
    return -1;
}

void CResourcePool::DeleteAt(int32_t index) {
    zCResourceObject* object = entries.data[index];
    // The slot goes first, so the object's destructor does not find the dying object in the pool.
    entries.RemoveAt(index, 1);
    delete object;
}

zCResourceObject* CResourcePool::FindById(uint32_t id) const {
    for (int32_t i = 0; i < entries.size; ++i) {
        zCResourceObject* object = entries.data[i];
        // A slot can be null while DeleteAll runs, when a destructor may search the pool.
        if (object && object->resourceId == id) return object;
    }
    return nullptr;
}

zCResourceObject* CResourcePool::FindByName(const zCString& name) const {
    if (!name.IsAllocated()) return nullptr;
    for (int32_t i = 0; i < entries.size; ++i) {
        zCResourceObject* object = entries.data[i];
        if (object && SameName(object->name, name)) return object;
    }
    return nullptr;
}

void CResourcePool::DeleteAll() {
    // Each slot is emptied before its object goes, so a destructor that looks into
    // the pool meets no deleted object.
    for (int32_t i = 0; i < entries.size; ++i) {
        zCResourceObject* object = entries.data[i];
        entries.data[i] = nullptr;
        delete object;
    }
    entries.RemoveAll();
}

zCResourceObject* FindPooledResourceById(const CResourcePool (&pools)[kResourcePoolKinds], int32_t kind, uint32_t id) {
    return FindInPools(pools, kind, [id](const CResourcePool& pool) { return pool.FindById(id); });
}

zCResourceObject* FindPooledResourceByName(const CResourcePool (&pools)[kResourcePoolKinds], int32_t kind,
                                           const zCString& name) {
    return FindInPools(pools, kind, [&name](const CResourcePool& pool) { return pool.FindByName(name); });
}
