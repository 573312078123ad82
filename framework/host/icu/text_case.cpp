#include "framework/host/text_case.h"

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <memory>

namespace host {

namespace {

// ICU reports the full length with U_BUFFER_OVERFLOW_ERROR when `out` is too small.
int32_t Finish(int32_t needed, UErrorCode status) {
    if (status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status)) return needed;
    return -1;
}

// Root locale: the default conversion without language rules.
constexpr const char* kRootLocale = "";

}  // namespace

int32_t LowerCase(const char16_t* text, int32_t length, char16_t* out, int32_t capacity) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = u_strToLower(out, capacity, text, length, kRootLocale, &status);
    return Finish(n, status);
}

int32_t UpperCase(const char16_t* text, int32_t length, char16_t* out, int32_t capacity) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = u_strToUpper(out, capacity, text, length, kRootLocale, &status);
    return Finish(n, status);
}

int32_t NormalizeNFC(const char16_t* text, int32_t length, char16_t* out, int32_t capacity) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status)) return -1;
    int32_t n = unorm2_normalize(nfc, text, length, out, capacity, &status);
    return Finish(n, status);
}

namespace {

// First unit of NFC(upper(unit)); the unit itself when that cannot be had.
char16_t UpperFirstUnit(char16_t unit) {
    char16_t upper[8];
    int32_t n = UpperCase(&unit, 1, upper, 8);
    if (n <= 0 || n > 8) return unit;
    char16_t composed[24];
    int32_t m = NormalizeNFC(upper, n, composed, 24);
    if (m <= 0 || m > 24) return upper[0];
    return composed[0];
}

}  // namespace

int32_t TitleCase(const char16_t* text, int32_t length, char16_t* out, int32_t capacity) {
    // Lower case can triple the length; NFC of that fits in the same again.
    int32_t room = length * 3 + 1;
    std::unique_ptr<char16_t[]> lower;
    int32_t n = -1;
    for (int pass = 0; pass < 2; ++pass) {
        lower.reset(new char16_t[room]);
        n = LowerCase(text, length, lower.get(), room);
        if (n < 0 || n <= room) break;
        room = n;
    }
    if (n < 0) return -1;
    int32_t m = NormalizeNFC(lower.get(), n, out, capacity);
    if (m < 0 || m > capacity) return m;
    for (int32_t i = 0; i < m; ++i)
        if (i == 0 || out[i - 1] == u' ') out[i] = UpperFirstUnit(out[i]);
    return m;
}

}  // namespace host
