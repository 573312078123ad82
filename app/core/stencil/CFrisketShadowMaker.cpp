/*
 * Keeps one shared pointer to the current shadow maker, without owning or deleting it.
 */
#include "app/core/stencil/CFrisketShadowMaker.h"

namespace {
CFrisketShadowMaker* gFrisketShadowMaker = nullptr;
}  // namespace

void SetFrisketShadowMaker(CFrisketShadowMaker* maker) { gFrisketShadowMaker = maker; }

CFrisketShadowMaker* GetFrisketShadowMaker() { return gFrisketShadowMaker; }
