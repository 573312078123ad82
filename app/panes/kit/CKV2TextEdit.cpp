/*
 * Positions the entry's text and draws its frame. Setup offsets and renders the text first, then
 * calls Layout, which stretches the frame picture into the widget's own image. The text field is
 * looked up anew on each use, and a missing one is skipped without an error.
 */
#include "app/panes/kit/CKV2TextEdit.h"

#include "app/panes/kit/PaneAccess.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageStretch.h"
#include "framework/text/edit/CTxEdWidget.h"
#include "framework/widgets/image/CImWidget.h"

namespace {

constexpr float kTextOffsetY = 0.5f;
constexpr float kLowTextOffsetY = 7.0f;

}  // namespace

CTxEdWidget* CKV2TextEdit::GetEditWidget() {
    return widget ? dynamic_cast<CTxEdWidget*>(widget->FindById(kTextEditFieldId)) : nullptr;
}

zResult CKV2TextEdit::Setup(void*) {
    if (CTxEdWidget* field = GetEditWidget()) {
        CTextRenderer* renderer = field->text.GetRenderer();
        renderer->xOffset = 0.0f;
        renderer->yOffset = InterfaceLanguageId() == kLowTextLanguageId ? kLowTextOffsetY : kTextOffsetY;
        (void)field->text.RenderText(0, 0);
    }
    return Layout(0);
}

zResult CKV2TextEdit::Layout(int32_t redraw) {
    auto* framed = dynamic_cast<CImWidget*>(widget);
    CImage* image = framed ? framed->GetImage() : nullptr;
    // A widget without an image has no frame to draw, and that counts as success.
    if (!image) return kSuccess;
    CImage* frame = CImage::FindOrCreateFromRes(kTextEditFrameId, nullptr, nullptr);
    if (!frame) return kResourceNotFound;
    if (StretchImageThreePart(image, frame, 1, 1) != kSuccess) {
        CImNav nav(image, nullptr);
        if (nav.valid && nav.first) nav.Fill(0xFFFFFFFFu);
    }
    return framed->RefreshEffects(redraw);
}

void CKV2TextEdit::SetInputFlags(int32_t numeric, int32_t whole) {
    // The second argument is the reverse of whole: a non-zero whole passes 0, and 0 passes 1.
    if (CTxEdWidget* field = GetEditWidget()) field->SetNumeric(numeric, whole ? 0 : 1);
}
