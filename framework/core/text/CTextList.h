#pragma once
// An ordered list of texts, each with a 32-bit id whose meaning the list's user decides
// (a command, a string id, a value); menus, toggles and panels take their entries from
// it. Loaded from 'txlt' records of the resource file and shared through the
// application's pool of kind 0. An entry without an id of its own has the id -1.

#include <cstdint>

#include "framework/core/containers/zCArray.h"
#include "framework/core/resource/zCResourceObject.h"
#include "framework/core/text/zCString.h"
#include "framework/core/base/zResult.h"

class zCResourceDirectory;
class zCStream;
struct zResourceRecord;

constexpr uint32_t kTextListTag = 0x74786C74;  // 'txlt'

class CTextList : public zCResourceObject {
public:
    CTextList() : zCResourceObject(kTextListTag) {}
    ~CTextList() override = default;
    CTextList(const CTextList&) = delete;
    CTextList& operator=(const CTextList&) = delete;

    // The resource readers: the list's entries are appended from the record with the
    // id (or name). A null stream, or the system resource stream, reads the system
    // resource file with the application's directory; 6 when there is none. 22 when
    // the record is absent, 23 when its data is damaged.
    virtual zResult GetFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory);
    virtual zResult GetFromRes(const zCString& name, zCStream* stream, zCResourceDirectory* directory);

    // A text and its id are added or left out together (5 when memory runs out).
    zResult Add(const zCString& text, uint32_t id);
    // Below the count later entries move up; at or beyond it the list grows to index + 1
    // with empty entries (id -1) in between. 6 for a negative index.
    zResult InsertAt(int32_t index, const zCString& text, uint32_t id);
    // 6 outside the list.
    zResult RemoveAt(int32_t index);
    zResult RemoveAll();
    // Removes every entry with the id.
    zResult RemoveById(uint32_t id);

    // A copy of the entry's text, which becomes current; empty (and no change) outside.
    zCString GetTextAt(int32_t index);
    // Empty when the current index lies outside the list.
    zCString GetCurrentText() const;
    // The entry with the id nearest the end becomes current; empty when none has it.
    zCString GetTextById(uint32_t id);
    // -1 outside the list.
    uint32_t GetIdAt(int32_t index) const;
    // 6 outside the list.
    zResult SetTextAt(int32_t index, const zCString& text);
    zResult SetTextAndIdAt(int32_t index, const zCString& text, uint32_t id);

    // A new loaded list, or null (the list is deleted when loading fails).
    static CTextList* CreateFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory);
    static CTextList* CreateFromResByName(const zCString& name, zCStream* stream, zCResourceDirectory* directory);
    // The text list registered in the application's pool of kind 0 under the id (or
    // name), else a new loaded one registered there. Null when loading or registering
    // fails, and when another kind of list holds the id or name.
    static CTextList* FindOrCreateFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory);
    static CTextList* FindOrCreateFromResByName(const zCString& name, zCStream* stream,
                                                zCResourceDirectory* directory);

    // The index last handed out by GetTextAt or GetTextById; removals leave it alone.
    int32_t currentIndex = 0;
    // The entries' texts and ids, matching by index; texts.size is the entry count.
    zCArray<zCString> texts;
    zCArray<uint32_t> ids;

private:
    // Reads the type data in the entry form of the file's version.
    zResult ReadEntries(zCStream* stream, const zResourceRecord& record, uint32_t version);
};
