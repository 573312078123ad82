#include "framework/core/app/zCCmdTarget.h"

namespace {
zCCmdTarget* gBackbone = nullptr;
zCCmdTarget* gRootWidget = nullptr;

int32_t Deliver(zCCmdTarget* receiver, uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) {
    return receiver ? receiver->HandleMessage(id, sender, param, set) : 0;
}
}  // namespace

void SetGlobalBackbone(zCCmdTarget* backbone) { gBackbone = backbone; }
void SetGlobalRootWidget(zCCmdTarget* rootWidget) { gRootWidget = rootWidget; }
zCCmdTarget* GetGlobalBackbone() { return gBackbone; }
zCCmdTarget* GetGlobalRootWidget() { return gRootWidget; }

int32_t SendToRoot(uint32_t id, zCCmdTarget* sender, int64_t param) { return Deliver(gRootWidget, id, sender, param, 1); }
int32_t SendToBackbone(uint32_t id, zCCmdTarget* sender, int64_t param) { return Deliver(gBackbone, id, sender, param, 1); }
int32_t QueryRoot(uint32_t id, zCCmdTarget* sender, int64_t param) { return Deliver(gRootWidget, id, sender, param, 0); }
int32_t QueryBackbone(uint32_t id, zCCmdTarget* sender, int64_t param) { return Deliver(gBackbone, id, sender, param, 0); }

int32_t zCCmdTarget::OnCommand(uint32_t, intptr_t, intptr_t) { return 0; }

int32_t zCCmdTarget::SendToRoot(uint32_t id, zCCmdTarget* sender, int64_t param) { return ::SendToRoot(id, sender, param); }
int32_t zCCmdTarget::SendToBackbone(uint32_t id, zCCmdTarget* sender, int64_t param) {
    return ::SendToBackbone(id, sender, param);
}
int32_t zCCmdTarget::QueryRoot(uint32_t id, zCCmdTarget* sender, int64_t param) { return ::QueryRoot(id, sender, param); }
int32_t zCCmdTarget::QueryBackbone(uint32_t id, zCCmdTarget* sender, int64_t param) {
    return ::QueryBackbone(id, sender, param);
}

int32_t zCCmdTarget::HandleMessage(uint32_t, zCCmdTarget*, int64_t, int32_t) { return 0; }
