/*
 * Forwards case mapping and NFC to one shared backend and builds title case on them. TitleCase
 * lowers the text into a buffer of its own, composes that into the caller's, then raises word
 * starts there in place. Lengths come back as the backend reports them, so one above the capacity
 * means an incomplete result.
 */
#include "framework/host/text_case.h"

#include <memory>
#include <new>

#include "framework/host/BackendSlot.h"
#include "framework/host/icu/IcuTextCase.h"

namespace host {

namespace {
BackendSlot<TextCase, IcuTextCase> gTextCase;

// First unit of NFC(upper(unit)); the unit itself when that cannot be had.
char16_t UpperFirstUnit(char16_t unit) {
    char16_t upper[8];
    int32_t n = UpperCase(&unit, 1, upper, 8);
    if (n <= 0 || n > 8) return unit;
    char16_t composed[24];
    int32_t m = NormalizeNFC(upper, n, composed, 24);
    if (m <= 0 || m > 24) return upper[0];
    // Keeping one unit lets the caller replace in place: ß becomes SS and gives just S.
    return composed[0];
}
}  // namespace

TextCase& GetTextCase() { return gTextCase.Get(); }
TextCase* SetTextCase(TextCase* textCase) { return gTextCase.Set(textCase); }

int32_t LowerCase(const char16_t* text, int32_t length, char16_t* out, int32_t capacity) {
    return GetTextCase().LowerCase(text, length, out, capacity);
}

int32_t UpperCase(const char16_t* text, int32_t length, char16_t* out, int32_t capacity) {
    return GetTextCase().UpperCase(text, length, out, capacity);
}

int32_t NormalizeNFC(const char16_t* text, int32_t length, char16_t* out, int32_t capacity) {
    return GetTextCase().NormalizeNFC(text, length, out, capacity);
}

int32_t TitleCase(const char16_t* text, int32_t length, char16_t* out, int32_t capacity) {
    // Lower case can triple the length; NFC of that fits in the same again.
    int32_t room = length * 3 + 1;
    std::unique_ptr<char16_t[]> lower;
    int32_t n = -1;
    for (int pass = 0; pass < 2; ++pass) {
        lower.reset(new (std::nothrow) char16_t[room]);
        if (!lower) return -1;
        n = LowerCase(text, length, lower.get(), room);
        // A result longer than the buffer is incomplete, so the second pass retries with the
        // length reported.
        if (n < 0 || n <= room) break;
        room = n;
    }
    if (n < 0) return -1;
    int32_t m = NormalizeNFC(lower.get(), n, out, capacity);
    // An oversized result returns before the loop, which would otherwise run past the end of out.
    if (m < 0 || m > capacity) return m;
    for (int32_t i = 0; i < m; ++i)
        if (i == 0 || out[i - 1] == u' ') out[i] = UpperFirstUnit(out[i]);
    return m;
}

}  // namespace host
