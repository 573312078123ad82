#pragma once
// Unicode case mapping and normalisation of UTF-16 text.
//
// Every operation maps `length` units of `text` into `out`, which holds `capacity`
// units, and returns the length of the whole result. When that is greater than
// `capacity`, `out` holds only part of it: call again with a buffer of that size.
// -1 when the text cannot be mapped (or memory runs out). `out` must not overlap
// `text`; no terminator is written. Unpaired surrogates pass through unchanged.
// Nothing here throws.

#include <cstdint>

namespace host {

class TextCase {
public:
    virtual ~TextCase() = default;
    // Unicode default lower and upper case conversion, without language-specific rules;
    // the result may be longer or shorter than the text.
    virtual int32_t LowerCase(const char16_t* text, int32_t length, char16_t* out,
                              int32_t capacity) = 0;
    virtual int32_t UpperCase(const char16_t* text, int32_t length, char16_t* out,
                              int32_t capacity) = 0;
    // Normalization Form C.
    virtual int32_t NormalizeNFC(const char16_t* text, int32_t length, char16_t* out,
                                 int32_t capacity) = 0;
};

// The backend in use: the one last installed, else the ICU backend; never null.
TextCase& GetTextCase();
// Installs a backend and returns the one it replaces, null for the default; null
// restores the default.
TextCase* SetTextCase(TextCase* textCase);

// Shorthands on the backend in use.
int32_t LowerCase(const char16_t* text, int32_t length, char16_t* out, int32_t capacity);
int32_t UpperCase(const char16_t* text, int32_t length, char16_t* out, int32_t capacity);
int32_t NormalizeNFC(const char16_t* text, int32_t length, char16_t* out, int32_t capacity);
// Lower case and NFC, then each unit at position 0 or after a space U+0020 becomes the
// first unit of the NFC of its own upper case (only U+0020 separates words).
int32_t TitleCase(const char16_t* text, int32_t length, char16_t* out, int32_t capacity);

}  // namespace host
