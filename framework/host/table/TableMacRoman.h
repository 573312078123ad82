#pragma once
#include "framework/host/mac_roman.h"

namespace host {

// Our own 128-entry table: exact, and the same on every system (C libraries' tables
// differ at 0xF0).
class TableMacRoman final : public MacRoman {
public:
    char16_t ToUnicode(uint8_t byte) override;
    bool FromUnicode(char16_t unit, uint8_t* byte) override;
};

}  // namespace host
