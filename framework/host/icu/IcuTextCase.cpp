/*
 * Changes the case of UTF-16 text and composes it through ICU, writing into the caller's buffer.
 * The answer is the full length needed: one above capacity means the text did not fit and the call
 * must be repeated with more room, and -1 means any other failure.
 */
#include "framework/host/icu/IcuTextCase.h"

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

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

int32_t IcuTextCase::LowerCase(const char16_t* text, int32_t length, char16_t* out,
                               int32_t capacity) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = u_strToLower(out, capacity, text, length, kRootLocale, &status);
    return Finish(n, status);
}

int32_t IcuTextCase::UpperCase(const char16_t* text, int32_t length, char16_t* out,
                               int32_t capacity) {
    UErrorCode status = U_ZERO_ERROR;
    // The result can outgrow the text: ß becomes SS, so one unit with capacity 1 answers 2.
    int32_t n = u_strToUpper(out, capacity, text, length, kRootLocale, &status);
    return Finish(n, status);
}

int32_t IcuTextCase::NormalizeNFC(const char16_t* text, int32_t length, char16_t* out,
                                  int32_t capacity) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this shared instance, so it must not be closed here.
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status)) return -1;
    int32_t n = unorm2_normalize(nfc, text, length, out, capacity, &status);
    return Finish(n, status);
}

}  // namespace host
