#include "framework/host/net.h"

#include "framework/host/posix/PosixNet.h"

namespace host {

namespace {
Net* gNet = nullptr;
}

Net& GetNet() {
    if (gNet) return *gNet;
    static PosixNet system;
    return system;
}

Net* SetNet(Net* net) {
    Net* previous = gNet;
    gNet = net;
    return previous;
}

}  // namespace host
