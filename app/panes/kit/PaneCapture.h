#pragma once
// Holds the mouse for a widget while it lives: its backdrop's capture, given back at the
// end of the scope. A capture the backdrop refuses (or a widget outside any backdrop)
// holds nothing.

#include "app/panes/kit/PaneAccess.h"
#include "framework/widgets/backdrop/CBackdrop.h"

class PaneCapture {
public:
    explicit PaneCapture(CWidget* widget) : backdrop_(BackdropOf(widget)) {
        if (backdrop_ && backdrop_->PushCapture(widget) != kSuccess) backdrop_ = nullptr;
    }
    ~PaneCapture() {
        if (backdrop_) backdrop_->PopCapture();
    }
    PaneCapture(const PaneCapture&) = delete;
    PaneCapture& operator=(const PaneCapture&) = delete;

private:
    CBackdrop* backdrop_;
};
