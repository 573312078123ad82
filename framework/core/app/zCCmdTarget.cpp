/*
 * Each send takes one path: a member forwards to the free function of the same name, which reads
 * its slot and hands the pointer to Deliver. The free functions fix the last argument: 1 for a
 * send, 0 for a query. The base handlers answer 0, so a class that overrides neither lets messages
 * and commands pass on.
 */
#include "framework/core/app/zCCmdTarget.h"

// Constant-initialised: both slots are null before any global constructor runs.
constinit zCServiceSlot<zCCmdTarget> gBackbone;
constinit zCServiceSlot<zCCmdTarget> gRootWidget;

namespace {

int32_t Deliver(zCCmdTarget* receiver, uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) {
    return receiver ? receiver->HandleMessage(id, sender, param, set) : 0;
}
}  // namespace

int32_t SendToRoot(uint32_t id, zCCmdTarget* sender, int64_t param) { return Deliver(gRootWidget.Get(), id, sender, param, 1); }
int32_t SendToBackbone(uint32_t id, zCCmdTarget* sender, int64_t param) { return Deliver(gBackbone.Get(), id, sender, param, 1); }
int32_t QueryRoot(uint32_t id, zCCmdTarget* sender, int64_t param) { return Deliver(gRootWidget.Get(), id, sender, param, 0); }
int32_t QueryBackbone(uint32_t id, zCCmdTarget* sender, int64_t param) { return Deliver(gBackbone.Get(), id, sender, param, 0); }

int32_t zCCmdTarget::OnCommand(uint32_t, intptr_t, intptr_t) { return 0; }

// Without the leading :: the name would find this member again and recurse.
int32_t zCCmdTarget::SendToRoot(uint32_t id, zCCmdTarget* sender, int64_t param) { return ::SendToRoot(id, sender, param); }
int32_t zCCmdTarget::SendToBackbone(uint32_t id, zCCmdTarget* sender, int64_t param) {
    return ::SendToBackbone(id, sender, param);
}
int32_t zCCmdTarget::QueryRoot(uint32_t id, zCCmdTarget* sender, int64_t param) { return ::QueryRoot(id, sender, param); }
int32_t zCCmdTarget::QueryBackbone(uint32_t id, zCCmdTarget* sender, int64_t param) {
    return ::QueryBackbone(id, sender, param);
}

int32_t zCCmdTarget::HandleMessage(uint32_t, zCCmdTarget*, int64_t, int32_t) { return 0; }
