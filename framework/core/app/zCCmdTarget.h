#pragma once
// Command targets talk on two channels without knowing each other's classes:
// messages (id, sender, signed 64-bit parameter, set-or-query flag) handed to
// HandleMessage, and commands (id, two parameters) offered to OnCommand. A handler
// answers 0 to let the chain go on; the first non-zero answer ends it and goes back
// to the sender. In a query (set 0) the parameter holds the address of the variable
// the answering handler fills.

#include <cstdint>

#include "framework/core/base/zCBaseObject.h"
#include "framework/core/base/zCServiceSlot.h"

class zCCmdTarget : public zCBaseObject {
public:
    zCCmdTarget() = default;
    virtual ~zCCmdTarget() = default;

    virtual int32_t OnCommand(uint32_t id, intptr_t p1, intptr_t p2);

    // Set messages to the root widget and the backbone, and their query twins. Each
    // reads its global at the call; with none set it returns 0 and sends nothing. The
    // sender is passed explicitly (callers pass themselves or null).
    virtual int32_t SendToRoot(uint32_t id, zCCmdTarget* sender, int64_t param);
    virtual int32_t SendToBackbone(uint32_t id, zCCmdTarget* sender, int64_t param);
    virtual int32_t QueryRoot(uint32_t id, zCCmdTarget* sender, int64_t param);
    virtual int32_t QueryBackbone(uint32_t id, zCCmdTarget* sender, int64_t param);

    virtual int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set);
};

// The same four sends without a target object.
int32_t SendToRoot(uint32_t id, zCCmdTarget* sender, int64_t param);
int32_t SendToBackbone(uint32_t id, zCCmdTarget* sender, int64_t param);
int32_t QueryRoot(uint32_t id, zCCmdTarget* sender, int64_t param);
int32_t QueryBackbone(uint32_t id, zCCmdTarget* sender, int64_t param);

// The two receivers of the sends: the application's backbone, set once at start-up,
// and the main window's root widget, installed at start-up and removed when it goes.
// A send to an empty slot answers 0.
extern zCServiceSlot<zCCmdTarget> gBackbone;
extern zCServiceSlot<zCCmdTarget> gRootWidget;
inline zCCmdTarget* GetGlobalBackbone() { return gBackbone.Get(); }
inline zCCmdTarget* GetGlobalRootWidget() { return gRootWidget.Get(); }

