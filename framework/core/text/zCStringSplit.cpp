// Splitting a string into an array of pieces, and reading the comma-separated text
// form of points and rectangles.

#include <cstring>

#include "framework/core/containers/zCArray.h"
#include "framework/core/math/zCFPoint.h"
#include "framework/core/math/zCFRect.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/math/zCRect.h"
#include "framework/core/text/zCString.h"

zResult zAssignElement(zCString& to, const zCString& from) { return to.Assign(from); }

namespace {

// Appends units [first, end) of `text` as a new last piece, the allocated empty
// string for an empty range.
zResult AppendPiece(zCArray<zCString>& pieces, const char16_t* text, int32_t first, int32_t end) {
    zResult result = pieces.SetSize(pieces.size + 1, -1);
    if (result != kSuccess) return result;
    zCString& piece = pieces.data[pieces.size - 1];
    int32_t count = end - first;
    result = piece.Reserve(count + 1);
    if (result != kSuccess) {
        (void)pieces.SetSize(pieces.size - 1, -1);  // shrinking cannot fail
        return result;
    }
    std::memcpy(piece.Data(), text + first, size_t(count) * sizeof(char16_t));
    piece.Data()[count] = 0;
    return kSuccess;
}

template <class IsSeparator>
int32_t SplitBy(const zCString& text, zCArray<zCString>& pieces, IsSeparator isSeparator) {
    const int32_t length = text.Length();
    if (length == 0) return 0;
    // Read through the text's buffer, which stays put even when the text is itself an
    // element of the array and moves with it.
    const char16_t* units = text.Data();
    const int32_t oldSize = pieces.size;
    int32_t start = 0;
    for (int32_t i = 0; i <= length; ++i) {
        if (i < length && !isSeparator(units[i])) continue;
        if (AppendPiece(pieces, units, start, i) != kSuccess) {
            // A partial split would shift every later piece: give back what was added.
            (void)pieces.SetSize(oldSize, -1);  // shrinking cannot fail
            return -kOutOfMemory;
        }
        start = i + 1;
    }
    return pieces.size;
}

// The first `count` comma-separated values, trimmed of white space; false (and no
// values) when the text holds fewer.
template <class Convert>
bool ReadValues(const zCString& text, int32_t count, Convert convert) {
    zCArray<zCString> pieces;
    text.Split(pieces, u',');
    if (pieces.size < count) return false;
    const zCString whiteSpace(u"\t \n\r");
    for (int32_t i = 0; i < count; ++i) {
        pieces.data[i].Trim(whiteSpace);
        convert(i, pieces.data[i]);
    }
    return true;
}

}  // namespace

int32_t zCString::Split(zCArray<zCString>& pieces, char16_t separator) const {
    return SplitBy(*this, pieces, [separator](char16_t unit) { return unit == separator; });
}

int32_t zCString::Split(zCArray<zCString>& pieces, const zCString& separators) const {
    const char16_t* members = separators.Data();
    const int32_t count = separators.Length();
    return SplitBy(*this, pieces, [members, count](char16_t unit) {
        for (int32_t i = 0; i < count; ++i) {
            if (members[i] == unit) return true;
        }
        return false;
    });
}

zCPoint zCString::ToPoint() const {
    int32_t v[2] = {};
    if (!ReadValues(*this, 2, [&v](int32_t i, const zCString& piece) { v[i] = piece.ToInt(); })) return zCPoint();
    return zCPoint(v[0], v[1]);
}

zCRect zCString::ToRect() const {
    int32_t v[4] = {};
    if (!ReadValues(*this, 4, [&v](int32_t i, const zCString& piece) { v[i] = piece.ToInt(); })) return zCRect();
    return zCRect(v[0], v[1], v[2], v[3]);
}

zCFPoint zCString::ToFPoint() const {
    float v[2] = {};
    if (!ReadValues(*this, 2, [&v](int32_t i, const zCString& piece) { v[i] = piece.ToFloat(); })) return zCFPoint();
    return zCFPoint(v[0], v[1]);
}

zCFRect zCString::ToFRect() const {
    float v[4] = {};
    if (!ReadValues(*this, 4, [&v](int32_t i, const zCString& piece) { v[i] = piece.ToFloat(); })) return zCFRect();
    return zCFRect(zCFPoint(v[0], v[1]), zCFPoint(v[2], v[3]));
}
