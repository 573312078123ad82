/*
 * Turns layers into row widgets for the layer list and draws the pictures that go with them. Build
 * picks a row builder by layer kind; the builder makes the row from its resource, sizes it, hands
 * it to the list through AddRow and then hangs buttons on its parts through AddButton, which
 * stores them in the pane's arrays. The buttons carry the layer index as their id. Names,
 * visibility and thumbnails are asked of the backbone by message while a row is built.
 */
#include "app/panes/layers/LayerRows.h"

#include <algorithm>

#include "app/paint/PaintMessages.h"
#include "app/paint/layer/CLayerBase.h"
#include "app/paint/layer/CLayerManager.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/layers/CKV2LayerStack.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageStretch.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/coloured/CCoWidget.h"
#include "framework/widgets/image/CImWidget.h"

namespace {

constexpr float kRowNameScale = 1.15f;
constexpr float kRowButtonLit = 50.0f;
constexpr float kLowLanguageNameSize = 10.0f;
constexpr int32_t kLowLanguageNameTop = -6;
constexpr int32_t kRowExtraHeight = 12;
constexpr int32_t kGroupRowPad = 6;
constexpr int32_t kEndRowPad = 4;

// Sizes the bar and stretches the picture into it along its width.
bool FillBar(CWidget* bar, CImage* picture) {
    // A null bar fails the cast, so callers may pass the result of FindById unchecked. The height
    // is set before the image is sized, because the image takes the widget's size.
    auto* face = dynamic_cast<CImWidget*>(bar);
    if (!face || !picture) return false;
    if (face->SetHeight(picture->height, 0) != kSuccess || face->SizeImageToWidget() != kSuccess || !face->GetImage())
        return false;
    return StretchImageThreePart(face->GetImage(), picture, 1, 1) == kSuccess;
}

}  // namespace

zCString AskLayerName(zCCmdTarget* sender, int32_t index) {
    zCString name;
    // The value carries the address of the local string, so the answer lands there during the
    // query; when the query fails, whatever was written is dropped for an empty string.
    CLayerNameValue value;
    value.index = index;
    value.name = &name;
    if (Query(MsgTo::kBackbone, kMsgLayerName, sender, &value) != kSuccess) return zCString(u"");
    return name;
}

CImage* CRowThumbnailView::ThumbnailImage() { return widget_ ? widget_->GetImage() : nullptr; }

void CRowThumbnailView::InvalidateThumbnail(const zCRect& rect) {
    if (widget_) (void)widget_->InvalidateRect(rect, 0);
}

zResult DrawLayerThumbnail(zCCmdTarget* sender, CImWidget* thumbnail, int32_t index, bool newWidget) {
    if (!thumbnail) return kBadParameter;
    if (const zResult r = thumbnail->SizeImageToWidget()) return r;
    // View and record live on this stack frame, so the receiver may use the pointers only until
    // Send returns.
    CRowThumbnailView view(thumbnail);
    CLayerThumbnail record;
    record.widget = &view;
    record.layerIndex = index;
    const int32_t drawn = Send(MsgTo::kBackbone, kMsgLayerThumbnail, sender, &record);
    if (drawn != kSuccess || !newWidget) return drawn;
    // The pending part is drawn into the preview above; the whole preview is copied now.
    record.copyOnly = 1;
    return Send(MsgTo::kBackbone, kMsgLayerThumbnail, sender, &record);
}

int32_t BadgePictureOf(uint32_t blendNameId) {
    if (blendNameId == kFirstBlendNameId) return -1;
    // The place in kBadgeBlendIds is the picture number, so the order of that table matters. A
    // longer table also needs a new bound here and a new fallback below.
    for (int32_t i = 0; i < 3; ++i)
        if (blendNameId == kBadgeBlendIds[i]) return i;
    return 3;
}

// With a target of 100 by 300, a top picture of 80 by 50 and a bottom one of 80 by 40, rows 0 to
// 49 come from the top picture, rows 50 to 259 repeat its row 49, rows 260 to 299 come from the
// bottom picture, and columns 80 to 99 copy column 79. Where the pictures overlap, the bottom one
// is written later and wins.
zResult ComposeStackBackground(CImage* target, CImage* top, CImage* bottom) {
    if (!target || !top || !bottom) return kBadParameter;
    if (target->IsCompressed() && target->Decompress() != kSuccess) return kCreateObjectError;
    target->Clear();
    CImNav out(target, nullptr);
    CImNav upper(top, nullptr);
    CImNav lower(bottom, nullptr);
    if (!out.valid || !upper.valid || !lower.valid) return kCreateObjectError;
    const int32_t w = target->width;
    const int32_t h = target->height;
    const int32_t topWidth = std::min(top->width, w);
    const int32_t topRows = std::min(top->height, h);
    for (int32_t y = 0; y < topRows; ++y)
        for (int32_t x = 0; x < topWidth; ++x) out.At(x, y) = upper.At(x, y);
    // Between the two pictures: the top picture's last row, repeated.
    const int32_t bottomStart = std::max(h - bottom->height, 0);
    for (int32_t y = topRows; y < bottomStart; ++y)
        for (int32_t x = 0; x < topWidth; ++x) out.At(x, y) = upper.At(x, top->height - 1);
    const int32_t bottomWidth = std::min(bottom->width, w);
    for (int32_t y = bottomStart; y < h; ++y)
        for (int32_t x = 0; x < bottomWidth; ++x) out.At(x, y) = lower.At(x, y - bottomStart);
    // Right of the top picture: the image's own column at its last x.
    if (w > top->width && top->width > 0)
        for (int32_t y = 0; y < h; ++y) {
            // Read from the target, not from the top picture, so that each row extends whatever
            // was composed there. That is why this pass runs last; it also overwrites the part of
            // a bottom picture that is wider than the top one.
            const CPixel edge = out.At(top->width - 1, y);
            for (int32_t x = top->width; x < w; ++x) out.At(x, y) = edge;
        }
    return kSuccess;
}

bool CLayerRowBuilder::AddRow(CWidget* row) {
    if (!row) return false;
    // On success the list owns the row, so a builder may delete it only before this call; on
    // failure it is already deleted when the caller sees false.
    if (list_->AddChild(row, 0) != kSuccess) {
        delete row;
        return false;
    }
    return true;
}

bool CLayerRowBuilder::AddButton(CWidget* widget, int32_t index, bool rowButton, int32_t hover, float lit) {
    if (!widget) return false;
    auto* button = new CKV2Button();
    if (!button) return false;
    button->hoverFlag = hover;
    button->litOpacity = lit;
    // Paint rows themselves go to rowButtons, all other buttons to rowControls. Attaching comes
    // before storing, so the array receives only attached buttons; if either fails the button is
    // deleted.
    zCArray<CKV2Control*>& controls = rowButton ? pane_->rowButtons : pane_->rowControls;
    if (button->Attach(widget, pane_, nullptr, index) != kSuccess || controls.Add(button) != kSuccess) {
        delete button;
        return false;
    }
    return true;
}

zResult CLayerRowBuilder::Build(int32_t index, int32_t kind, bool current) {
    zResult result = kSuccess;
    switch (kind) {
        case kLayerKindGroupEnd: result = BuildEndRow(index); break;
        case kLayerKindGroupOpen:
        case kLayerKindGroupClosed: result = BuildGroupRow(index, kind); break;
        case kLayerKindPaint: result = BuildPaintRow(index, current); break;
        // An unknown kind makes no row and is not reported as an error.
        default: return kSuccess;
    }
    if (result == kSuccess)
        if (CWidget* row = pane_->FindRowWidget(index)) (void)row->SetUserValue(7, static_cast<uint32_t>(index));
    return result;
}

zResult CLayerRowBuilder::BuildEndRow(int32_t index) {
    CWidget* row = CWidget::CreateFromRes(kGroupEndRowId, nullptr, nullptr);
    CImage* picture = CImage::FindOrCreateFromRes(kGroupEndImageId, nullptr, nullptr);
    if (!row || !picture) {
        delete row;
        return kCreateObjectError;
    }
    (void)row->SetSize(width_, picture->height + kEndRowPad, 0);
    if (!FillBar(row->FindById(kGroupEndBarId), picture)) {
        delete row;
        return kCreateObjectError;
    }
    (void)row->SetUserValue(7, static_cast<uint32_t>(index));
    if (!AddRow(row)) return kCreateObjectError;
    if (CWidget* button = row->FindById(kGroupEndButtonId)) {
        (void)button->SetUserValue(7, static_cast<uint32_t>(index));
        if (!AddButton(button, index, false, 1, 240.0f)) return kCreateObjectError;
    }
    return kSuccess;
}

zResult CLayerRowBuilder::BuildGroupRow(int32_t index, int32_t kind) {
    CWidget* row = CWidget::CreateFromRes(kGroupRowId, nullptr, nullptr);
    CImage* picture = CImage::FindOrCreateFromRes(kGroupBarImageId, nullptr, nullptr);
    if (!row || !picture) {
        delete row;
        return kCreateObjectError;
    }
    (void)row->SetSize(width_, picture->height + kGroupRowPad, 0);
    CWidget* bar = row->FindById(kGroupBarId);
    // Success here also proves that bar is not null, which the calls on it further down rely on.
    if (!FillBar(bar, picture)) {
        delete row;
        return kCreateObjectError;
    }
    (void)row->SetUserValue(7, static_cast<uint32_t>(index));
    if (!AddRow(row)) return kCreateObjectError;
    (void)bar->SetUserValue(7, static_cast<uint32_t>(index));
    if (!AddButton(bar, index, false, 0, 240.0f)) return kCreateObjectError;
    if (kind == kLayerKindGroupOpen)
        if (auto* arrow = dynamic_cast<CImWidget*>(row->FindById(kGroupArrowId))) (void)arrow->SetImageIndex(1, 0, 0);
    // The label must not start under this widget: with info ending at 30, a label starting at 24
    // moves to 30 and one at 36 stays.
    CWidget* info = row->FindById(kGroupInfoId);
    if (auto* label = dynamic_cast<CTxWidget*>(row->FindById(kGroupNameId))) {
        (void)label->SetGlyphWidthScale(kRowNameScale, 0, 0);
        (void)label->SetText(AskLayerName(pane_, index), 1, 0);
        if (info && label->bounds.left < info->bounds.right) (void)label->SetX(info->bounds.right, 0);
    }
    if (info) {
        (void)info->SetUserValue(7, static_cast<uint32_t>(index));
        if (!AddButton(info, index, false, 1, 240.0f)) return kCreateObjectError;
    }
    return kSuccess;
}

zResult CLayerRowBuilder::BuildPaintRow(int32_t index, bool current) {
    CWidget* row = CCoWidget::CreateFromRes(kPaintRowId, nullptr, nullptr);
    if (!row) return kCreateObjectError;
    // Before the first painting set-up the thumbnails are square.
    const zCPoint size = pane_->thumbnailSize.x > 0 ? pane_->thumbnailSize : zCPoint(kThumbnailHeight, kThumbnailHeight);
    (void)row->SetSize(width_, size.y + kRowExtraHeight, 0);
    (void)row->SetUserValue(7, static_cast<uint32_t>(index));
    if (!AddRow(row)) return kCreateObjectError;
    if (!AddButton(row, index, true, 0, kRowButtonLit)) return kCreateObjectError;
    if (CWidget* highlight = row->FindById(kRowHighlightId)) (void)highlight->SetVisible(current ? 1 : 0, 0);
    // The thumbnail keeps the layer index in user value 0, while the row keeps it in 7. It is
    // sized before the drawing, since DrawLayerThumbnail fits the image to the widget, and a
    // failed drawing does not stop the row.
    if (auto* thumbnail = dynamic_cast<CImWidget*>(row->FindById(kRowThumbnailId))) {
        (void)thumbnail->SetSize(size, 0);
        (void)thumbnail->SetUserValue(0, static_cast<uint32_t>(index));
        pane_->BindThumbnail(thumbnail);
        (void)DrawLayerThumbnail(pane_, thumbnail, index, true);
    }
    if (CWidget* frame = row->FindById(kRowFrameId)) (void)frame->SetSize(size, 0);
    CWidget* eye = row->FindById(kRowEyeId);
    CWidget* info = row->FindById(kRowInfoId);
    // Eye and info are required, unlike the thumbnail, frame, name and badge, which are skipped
    // when the resource lacks them.
    if (!eye || !info) return kCreateObjectError;
    if (!AddButton(eye, index, false, 1, 240.0f) || !AddButton(info, index, false, 1, 240.0f))
        return kCreateObjectError;
    // Only an answered visibility of exactly 0 switches the eye to image 1; when the query fails
    // the eye keeps the picture it has.
    CLayerValue visibility;
    visibility.index = index;
    if (Query(MsgTo::kBackbone, kMsgLayerVisibility, pane_, &visibility) == kSuccess && visibility.f == 0.0f)
        if (auto* image = dynamic_cast<CImWidget*>(eye)) (void)image->SetImageIndex(1, 0, 0);
    if (auto* label = dynamic_cast<CTxWidget*>(row->FindById(kRowNameId))) {
        (void)label->SetGlyphWidthScale(kRowNameScale, 0, 0);
        if (InterfaceLanguageId() == kLowTextLanguageId) {
            (void)label->SetPointSize(kLowLanguageNameSize, 0, 0);
            (void)label->SetY(kLowLanguageNameTop, 0);
        }
    }
    if (CWidget* badge = row->FindById(kRowBadgeId)) {
        if (!AddButton(badge, index, false, 1, 240.0f)) return kCreateObjectError;
        (void)pane_->UpdateBlendBadge(index, 0, badge);
    }
    // An unnamed layer, or one whose name query failed, gets its label hidden.
    const zCString name = AskLayerName(pane_, index);
    if (name.Length() > 0) (void)pane_->SetRowName(index, name, 0, row);
    else if (CWidget* label = row->FindById(kRowNameId)) (void)label->SetVisible(0, 0);
    return kSuccess;
}
