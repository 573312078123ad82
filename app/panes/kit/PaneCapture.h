#pragma once
// Holds the mouse for a widget while it lives: its backdrop's capture, given back at the
// end of the scope. A capture the backdrop refuses (or a widget outside any backdrop)
// holds nothing.

#include "app/panes/kit/PaneAccess.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/widget/CWidgetBinding.h"

class PaneCapture {
public:
    explicit PaneCapture(CWidget* widget) : backdrop_(BackdropOf(widget)), widget_(widget), watch_(widget) {
        if (backdrop_ && backdrop_->PushCapture(widget) != kSuccess) backdrop_ = nullptr;
    }
    // A widget deleted in the scope already left the capture stack: what is on top then
    // is another widget's hold, which stays.
    ~PaneCapture() {
        if (backdrop_ && watch_.InTree() && backdrop_->captureStack.size > 0 &&
            backdrop_->captureStack.data[backdrop_->captureStack.size - 1] == widget_)
            backdrop_->PopCapture();
    }
    PaneCapture(const PaneCapture&) = delete;
    PaneCapture& operator=(const PaneCapture&) = delete;

private:
    CBackdrop* backdrop_;
    CWidget* widget_;
    const CWidgetBinding watch_;
};
