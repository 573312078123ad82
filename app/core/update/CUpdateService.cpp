/*
 * Defines the slot that holds the installed transfer manager, constant-initialised so static
 * initializers may already read it.
 */
#include "app/core/update/CUpdateService.h"

constinit zCServiceSlot<CUpdateService> gUpdateService;
