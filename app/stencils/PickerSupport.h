#pragma once
// What the stencil picker's parts share: its texts, text comparison and the arrays of
// owned objects it keeps.

#include <cstdint>
#include <string_view>

#include "framework/core/containers/zCArray.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/text/zCString.h"

namespace picker {

// Text ids (3,000,000,000 + n).
enum : uint32_t {
    kTextStencilFolder = 3000000281u,
    kTextDefaultCollection = 3000000282u,
    kTextImportFailed = 3000000317u,
    kTextNoStencilFolder = 3000000320u,
    kTextCopyFailed = 3000000322u,
    kTextRecentCategory = 3000000323u,
    kTextPaintingCategory = 3000000324u,
    kTextCollectionFailed = 3000000326u,
    kTextStencilShown = 3000000327u,
    kTextStencilHidden = 3000000328u,
    kTextRulerEntry = 3000000329u,
    kTextNewCollectionText = 3000000339u,
    kTextNewCollectionMessage = 3000000340u,
    kTextOpenFolderFailed = 3000000428u,
    kTextNotWhole = 3000001681u,
};

// Options menu items.
enum : uint32_t {
    kItemNewCollection = 3000000338u,
    kItemHideAll = 3000000341u,
    kItemShowAll = 3000000342u,
    kItemLoadStencil = 3000000343u,
    kItemRestack = 3000000346u,
    kItemOpenFolder = 3000000427u,
};

// The pointer in window coordinates.
zCPoint Mouse();
// Rounded half away from zero.
int32_t RoundHalfAway(double v);

// Field n of the string table's entry (empty without one).
zCString Text(uint32_t id, int32_t field = 0);
// Fields 0, 1 and 2 of the entry joined by line ends.
zCString ThreeLines(uint32_t id);

inline std::u16string_view View(const zCString& s) {
    return s.Data() ? std::u16string_view(s.Data(), static_cast<size_t>(s.Length())) : std::u16string_view();
}
inline bool Same(const zCString& a, const zCString& b) { return View(a) == View(b); }
inline bool SameNoCase(const zCString& a, const zCString& b) {
    if (a.Length() != b.Length()) return false;
    return a.Length() == 0 || a.CompareNoCase(b) == 0;
}

// Deletes every element and empties the array.
template <class T>
void DeleteAll(zCArray<T*>& array) {
    for (int32_t i = 0; i < array.size; ++i) delete array.data[i];
    array.RemoveAll();
}

}  // namespace picker
