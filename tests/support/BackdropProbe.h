#pragma once
// The main backdrop's inner state, for tests that set it up before a call or look at it
// after: the hidden and stepped-aside panes, the panes under a stroke, the notices, the
// walking sprite and the key state.

#include <memory>

#include "app/core/backdrop/CPGXBackdrop.h"

struct BackdropProbe {
    explicit BackdropProbe(CPGXBackdrop* backdrop)
        : hiddenPanes(backdrop->hiddenPanes),
          steppedAside(backdrop->steppedAside),
          panesHidden(backdrop->panesHidden),
          paneRects(backdrop->paneRects),
          coveredWidgets(backdrop->coveredWidgets),
          stencilMask(backdrop->stencilMask),
          sprite(backdrop->sprite_),
          spriteState(sprite.state_),
          spriteStart(sprite.start_),
          spriteTarget(sprite.target_),
          spriteProgress(sprite.progress_),
          spriteRandom(sprite.random_),
          spriteColourId(sprite.colourId_),
          dockedPlacementToggle(backdrop->dockedPlacementToggle),
          holdKeyGuard(backdrop->holdKeyGuard),
          modalPaneCount(backdrop->modalPaneCount),
          pendingAction(backdrop->pendingAction),
          paintingType(backdrop->paintingType),
          hiddenPanesNotice(backdrop->hiddenPanesNotice),
          noticeOverlay(backdrop->noticeOverlay),
          resizeGrip(backdrop->resizeGrip) {}

    zCArray<CBackdropPane*>& hiddenPanes;
    zCArray<CBackdropPane*>& steppedAside;
    int32_t& panesHidden;
    zCArray<zCRect>& paneRects;
    zCArray<CWidget*>& coveredWidgets;
    std::unique_ptr<CImage8>& stencilMask;
    CWalkingSprite& sprite;
    int32_t& spriteState;
    zCFPoint& spriteStart;
    zCFPoint& spriteTarget;
    float& spriteProgress;
    RandomState& spriteRandom;
    uint32_t& spriteColourId;
    int32_t& dockedPlacementToggle;
    int32_t& holdKeyGuard;
    int32_t& modalPaneCount;
    int32_t& pendingAction;
    zCFileTypeRecord& paintingType;
    CWidget*& hiddenPanesNotice;
    CWidget*& noticeOverlay;
    CWidget*& resizeGrip;
};
