#include "framework/widgets/widget/CWidgetBinding.h"

namespace {

// Bindings that hold a widget; with none, taking a subtree out needs no walk.
int32_t gHeldBindings = 0;

}  // namespace

void CWidgetBinding::Attach(CWidget* widget) {
    Release();
    if (!widget) return;
    widget_ = widget;
    leftTree_ = false;
    next_ = widget->bindings;
    if (next_) next_->previous_ = this;
    widget->bindings = this;
    ++gHeldBindings;
}

void CWidgetBinding::Release() {
    if (!widget_) return;
    for (int32_t slot = 0; slot < kCallbackCount; ++slot) {
        CWidget::CallbackPair& pair = widget_->callbacks[slot];
        if (bound_[slot].fn && pair.fn == bound_[slot].fn && pair.userData == bound_[slot].userData) pair = {};
    }
    Unlink();
}

void CWidgetBinding::Unlink() {
    if (previous_)
        previous_->next_ = next_;
    else
        widget_->bindings = next_;
    if (next_) next_->previous_ = previous_;
    previous_ = next_ = nullptr;
    widget_ = nullptr;
    for (CWidget::CallbackPair& pair : bound_) pair = {};
    --gHeldBindings;
}

void CWidgetBinding::WidgetDeleted(CWidget* widget) {
    // The widget's slots go with it: nothing is taken off, only the links are cut.
    while (CWidgetBinding* b = widget->bindings) b->Unlink();
}

void CWidgetBinding::SubtreeLeftTree(CWidget* top) {
    if (gHeldBindings == 0) return;
    for (CWidgetBinding* b = top->bindings; b; b = b->next_) b->leftTree_ = true;
    for (int32_t i = 0; i < top->children.size; ++i) SubtreeLeftTree(top->children.data[i]);
}
