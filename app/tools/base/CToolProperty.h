#pragma once
// One control of a tool's property list, as the tool controls pane shows it: kind 0 a
// value in [0, 1] read and written by string id, 2 a check box, 3 a button, 4 a choice.

#include <cstdint>

#include "framework/core/base/zCBaseObject.h"

class CToolProperty : public zCBaseObject {
public:
    CToolProperty(uint32_t stringId_, int32_t kind_) : stringId(stringId_), kind(kind_) {}
    virtual ~CToolProperty() = default;

    uint32_t stringId = 0;  // a text id, 3,000,000,000 + n
    int32_t kind = 0;
    uint32_t words[3] = {0, 0, 0};
};
