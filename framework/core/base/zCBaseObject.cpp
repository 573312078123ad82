/*
 * Reads the hooks at each call, so a block needs a free hook that matches its allocation when it
 * is deleted.
 */
#include "framework/core/base/zCBaseObject.h"

#include "framework/core/base/zAlloc.h"

void* zCBaseObject::operator new(size_t bytes) noexcept { return gAllocHook(bytes, 0); }

void zCBaseObject::operator delete(void* block) noexcept {
    if (block) gFreeHook(block);
}

void* zCBaseObject::operator new[](size_t bytes) noexcept { return gAllocHook(bytes, 0); }

void zCBaseObject::operator delete[](void* block) noexcept {
    if (block) gFreeHook(block);
}
