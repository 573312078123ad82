#pragma once
// The nested loop of a press the panes and controls follow themselves: the widget holds
// the mouse while heartbeat passes run until the left button goes up. A pass may delete
// the widget or the pane or control that runs the loop (a rebuild, a tool change); then
// nothing is touched after it.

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

// How a held press holds the mouse and what ends it early.
struct HeldPressOptions {
    // The widget holds the mouse while the button is down; without it, the loop only
    // waits for the release (a disabled control, a press that opens a dialog).
    bool capture = true;
    // The hold keeps the mouse from every other widget, the window's own handlers
    // included.
    bool modal = false;
    // The loop ends when the widget leaves its tree; without it only the owner's death
    // ends it (the widget then may be null, when nothing is captured).
    bool watchWidget = true;
    // The press held is the right button's, not the left's.
    bool right = false;
};

// A press that holds nothing and only waits for the release while the owner lives.
inline constexpr HeldPressOptions kWaitForRelease{.capture = false, .watchWidget = false};

// Runs `each` after every pass; it answers false to end the loop early. The mouse is
// given back when the loop ends; when a pass deleted the owner or the widget, only a
// widget that still lives and still holds the mouse lets it go.
HeldPressEnd FollowHeldPress(CWidget* widget, const CLifeToken& owner, const std::function<bool()>& each,
                             HeldPressOptions options = {});

// A press that is either a click or a vertical drag: once the pointer has left the
// start by more than `slack` pixels up or down, every later movement hands `drag` the
// pixels it now stands above the start (negative below); `drag` answers false to end
// the loop. Whether the press became a drag comes back beside how the loop ended.
struct HeldDrag {
    HeldPressEnd end = HeldPressEnd::kReleased;
    bool dragged = false;
};
HeldDrag FollowVerticalDrag(CWidget* widget, const CLifeToken& owner, int32_t slack, bool modal,
                            const std::function<bool(int32_t rise)>& drag);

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
