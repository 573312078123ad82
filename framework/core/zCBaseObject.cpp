/*
 * Sends object allocation through the global hooks; operator new is noexcept, so a null from
 * gAllocHook makes the new expression yield null without running a constructor.
 */
#include "framework/core/zCBaseObject.h"

#include "framework/core/zAlloc.h"

void* zCBaseObject::operator new(size_t bytes) noexcept { return gAllocHook(bytes, 0); }

void zCBaseObject::operator delete(void* block) noexcept {
    if (block) gFreeHook(block);
}

void* zCBaseObject::operator new[](size_t bytes) noexcept { return gAllocHook(bytes, 0); }

void zCBaseObject::operator delete[](void* block) noexcept {
    if (block) gFreeHook(block);
}
