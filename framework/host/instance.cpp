/*
 * Keeps the one backend the program asks about local peers, ProcNetInstance unless another is
 * installed.
 */
#include "framework/host/instance.h"

#include "framework/host/BackendSlot.h"
#include "framework/host/procfs/ProcNetInstance.h"

namespace host {

namespace {
BackendSlot<Instance, ProcNetInstance> gInstance;
}  // namespace

Instance& GetInstance() { return gInstance.Get(); }
Instance* SetInstance(Instance* instance) { return gInstance.Set(instance); }

}  // namespace host
