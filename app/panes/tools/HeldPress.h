#pragma once
// The nested loop of a press the tool panes follow themselves: the widget holds the
// mouse while heartbeat passes run until the left button goes up. A pass may delete the
// widget or the pane that runs the loop (a rebuild, a tool change); then nothing is
// touched after it.

#include <functional>

#include "app/panes/kit/CLifeToken.h"

class CWidget;

enum class HeldPressEnd {
    kReleased,  // the button went up
    kStopped,   // `each` ended the loop
    kGone,      // a pass deleted the widget or the owner
};

// Runs `each` after every pass; it answers false to end the loop early. The mouse is
// given back unless the loop ends with kGone.
HeldPressEnd FollowHeldPress(CWidget* widget, const CLifeToken& owner, const std::function<bool()>& each);
