#pragma once
// The nested loop of a press the tool panes follow themselves: the widget holds the
// mouse while heartbeat passes run until the left button goes up. A pass may delete the
// widget or the pane that runs the loop (a rebuild, a tool change); then nothing is
// touched after it.

#include <cstdint>
#include <functional>

#include "app/panes/kit/CLifeToken.h"
#include "framework/core/math/zCRect.h"

class CImage;
class CKV2Pane;
class CWidget;

enum class HeldPressEnd {
    kReleased,  // the button went up
    kStopped,   // `each` ended the loop
    kGone,      // a pass deleted the widget or the owner
};

// Runs `each` after every pass; it answers false to end the loop early. The mouse is
// given back unless the loop ends with kGone.
HeldPressEnd FollowHeldPress(CWidget* widget, const CLifeToken& owner, const std::function<bool()>& each);

// A docked pane's handle pressed: the pane takes its pressed look and the handle holds
// the mouse. Once the pointer has left the start by more than `slack` pixels along the
// axis (inclusive), every later movement along it goes to `move`, which places the
// pane. After a drag, or a release away from the handle (4 pixels of slack), the pane
// takes its resting look; a click on the handle switches the placement, animated.
// 0, or the placement's result.
int32_t DragOrToggleHandle(CKV2Pane* pane, CWidget* handle, const CLifeToken& life, bool horizontal, int32_t slack,
                           const std::function<void(int32_t delta)>& move);

// Copies the source rectangle of `from` to `to` at (x, y), cut to `to`; false when a
// region cannot be addressed.
bool CopyPanePixels(CImage* to, int32_t x, int32_t y, CImage* from, const zCRect& source);
