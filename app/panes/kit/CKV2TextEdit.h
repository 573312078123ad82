#pragma once
// CKV2TextEdit: a framed one-line entry. The control's widget is an image widget that
// shows the frame (a three-part picture stretched across it); its child 4131 is the
// editable text, which the panes read and write.

#include <cstdint>

#include "app/panes/kit/CKV2Control.h"

class CTxEdWidget;

constexpr uint32_t kTextEditFieldId = 4131;
constexpr uint32_t kTextEditFrameId = 4132;

class CKV2TextEdit : public CKV2Control {
public:
    CKV2TextEdit() { kind = kControlTextEdit; }

    // Places the text in the field (lower for the languages that need it), then Layout.
    zResult Setup(void* arg) override;
    // Draws the frame across the widget's image; white when it cannot be drawn. 22
    // without the frame picture.
    zResult Layout(int32_t redraw) override;

    // The editable text; null when missing.
    CTxEdWidget* GetEditWidget();
    // Numbers only, and whole numbers only.
    void SetInputFlags(int32_t numeric, int32_t whole);
};
