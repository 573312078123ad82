#pragma once
// CPGXMAPIManager: the place of sending the painting by mail, which the program does
// not offer; its operations do nothing.

#include <cstdint>

#include "framework/core/app/zCCmdTarget.h"
#include "framework/core/base/zResult.h"

class CPGXMAPIManager : public zCCmdTarget {
public:
    // Both answer 0 and do nothing.
    virtual zResult Init() { return kSuccess; }
    virtual zResult SendDocument() { return kSuccess; }
    // The manager's one word of state, 0.
    virtual int32_t GetState() const { return state_; }

private:
    int32_t state_ = 0;
};
