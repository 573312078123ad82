#pragma once
// One text loaded from a 'text' record of the resource file, kept whole with its line
// end. Text widgets also make one directly to hold the text they show.

#include <cstdint>

#include "framework/core/resource/zCResourceObject.h"
#include "framework/core/text/zCString.h"
#include "framework/core/base/zResult.h"

class zCResourceDirectory;
class zCStream;

constexpr uint32_t kTextTag = 0x74657874;  // 'text'

class CText : public zCResourceObject {
public:
    CText() : zCResourceObject(kTextTag) {}
    ~CText() override = default;
    CText(const CText&) = delete;
    CText& operator=(const CText&) = delete;

    // Stream and directory as for CTextList; 22 when the record is absent, 23 when its
    // line cannot be read.
    virtual zResult GetFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory);
    virtual zResult GetFromRes(const zCString& name, zCStream* stream, zCResourceDirectory* directory);
    // Reads one line as the text; on failure reports it and keeps the old text.
    zResult ReadText(zCStream* stream);

    // A new loaded text, or null.
    static CText* CreateFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory);
    static CText* CreateFromResByName(const zCString& name, zCStream* stream, zCResourceDirectory* directory);

    zCString text;

private:
    // ReadText that must end by `end`.
    zResult ReadTextWithin(zCStream* stream, int64_t end);
};
