/*
 * Defines the slot that holds the installed host, constant-initialised, so it exists before any
 * dynamic initialiser runs.
 */
#include "app/tools/base/ToolHost.h"

constinit zCServiceSlot<CToolHost> gToolHost;
