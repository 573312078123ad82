#include "app/tools/base/ToolHost.h"

namespace {
CToolHost* gToolHost = nullptr;
}

CToolHost* GetToolHost() { return gToolHost; }

CToolHost* SetToolHost(CToolHost* host) {
    CToolHost* previous = gToolHost;
    gToolHost = host;
    return previous;
}
