/*
 * Copies a zCString by its length, so that zero units inside the text are kept.
 */
#include "tests/support/StringUnits.h"

#include "framework/core/text/zCString.h"

std::u16string UnitsOf(const zCString& s) {
    return s.IsAllocated() ? std::u16string(s.Data(), static_cast<size_t>(s.Length())) : std::u16string(kUnallocated);
}

std::u16string TextOf(const zCString& s) { return s.IsAllocated() ? UnitsOf(s) : std::u16string(); }
