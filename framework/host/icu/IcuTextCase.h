#pragma once
#include "framework/host/text_case.h"

namespace host {

// ICU's default (root locale) case mapping and its NFC normaliser.
class IcuTextCase final : public TextCase {
public:
    int32_t LowerCase(const char16_t* text, int32_t length, char16_t* out,
                      int32_t capacity) override;
    int32_t UpperCase(const char16_t* text, int32_t length, char16_t* out,
                      int32_t capacity) override;
    int32_t NormalizeNFC(const char16_t* text, int32_t length, char16_t* out,
                         int32_t capacity) override;
};

}  // namespace host
