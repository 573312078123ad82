/*
 * Routes both accessors through one process-wide slot, so SetNet changes what later GetNet calls
 * answer.
 */
#include "framework/host/net.h"

#include "framework/host/BackendSlot.h"
#include "framework/host/posix/PosixNet.h"

namespace host {

namespace {
BackendSlot<Net, PosixNet> gNet;
}  // namespace

Net& GetNet() { return gNet.Get(); }
Net* SetNet(Net* net) { return gNet.Set(net); }

}  // namespace host
