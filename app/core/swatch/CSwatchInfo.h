#pragma once
// CSwatchInfo: one colour swatch of the user's swatch list, and CSwatchList, the list
// itself. The same record carries a swatch in the backbone's swatch messages, where
// its index names the position in the list (-1: none, or append).

#include <cstdint>

#include "framework/core/base/zCBaseObject.h"
#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/text/zCString.h"

class CSwatchInfo : public zCBaseObject {
public:
    // The colour of a new swatch, which also marks an empty one.
    static constexpr uint32_t kEmptyColour = 0x00FFFFFF;

    // Index -1, the empty colour and the unnamed name.
    CSwatchInfo();
    virtual ~CSwatchInfo();
    CSwatchInfo(const CSwatchInfo&) = delete;
    CSwatchInfo& operator=(const CSwatchInfo&) = delete;

    // The name an unnamed swatch carries.
    static const char16_t* UnnamedText() { return u"%%"; }
    // A new swatch of the colour named "%%"; null when it or its name cannot be made.
    static CSwatchInfo* Create(uint32_t colour);

    int32_t index = -1;
    uint32_t colour = kEmptyColour;
    zCString name;
};

// The ordered list of swatches, owning each one.
class CSwatchList : public zCBaseObject {
public:
    CSwatchList() = default;
    ~CSwatchList() { Clear(); }
    CSwatchList(const CSwatchList&) = delete;
    CSwatchList& operator=(const CSwatchList&) = delete;

    int32_t Count() const { return swatches_.size; }
    // The swatch at the index, or null outside the list.
    CSwatchInfo* At(int32_t index) const { return swatches_.GetAt(index); }
    // Deletes every swatch.
    void Clear();
    // Takes the swatch at the end: 0, or 5 when the list cannot grow (the caller keeps
    // the swatch then). 6 for null.
    zResult Append(CSwatchInfo* swatch);
    // Appends new empty swatches until the index lies in the list: 24 when one cannot be
    // made, 5 when the list cannot grow; those made before stay.
    zResult GrowTo(int32_t index);
    // Deletes the swatch at the index and closes the gap; nothing outside the list.
    void RemoveAt(int32_t index);

private:
    zCArray<CSwatchInfo*> swatches_;
};
