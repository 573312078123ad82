// The size menu and the source image of the new painting pane.

#include <optional>

#include "app/core/app/CPGXApp.h"
#include "app/core/preset/CKV3SizePreset.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/panes/canvas/CNewFile.h"
#include "app/panes/canvas/PaintingSize.h"
#include "app/panes/canvas/SizeEntries.h"
#include "app/panes/kit/AttachControl.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/PaneAccess.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/core/text/CTextList.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImage.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"

namespace {

constexpr int32_t kLabelShownOpacity = 160;
constexpr int32_t kLabelDimOpacity = 80;

zCString LabelTextOf(uint32_t id) {
    zCString text;
    (void)PaneLabelText(id, &text);
    return text;
}

}  // namespace

zResult CNewFile::BuildSizeMenu() { return sizeMenu.Build(); }

zResult CNewFile::ApplyStandardSize(uint32_t item) {
    zCPoint size;
    if (!StandardSizeFor(item, rootWidget, &size)) return kSuccess;
    pixelSize = size;
    resolution = 72.0f;
    unit = kUnitPixels;
    (void)SetEntryText(kNewFileResolutionId, ResolutionText(resolution), 0);
    return UpdateSizeEntries(1);
}

zResult CNewFile::ApplyUserSize(int32_t index) {
    const CKV3SizePreset* preset = sizeMenu.Preset(index);
    if (!preset) return kSuccess;
    resolution = LimitedResolution(preset->resolution);
    unit = preset->units;
    pixelSize = zCPoint(LimitedPixels(preset->width, resolution, unit), LimitedPixels(preset->height, resolution, unit));
    (void)SetEntryText(kNewFileResolutionId, ResolutionText(resolution), 0);
    return UpdateSizeEntries(1);
}

zResult CNewFile::SaveSizePreset() {
    const bool pixels = unit == kUnitPixels;
    SaveSizePresetOf(rootWidget, pixels ? static_cast<float>(pixelSize.x) : EntryText(kNewFileWidthId).ToFloat(),
                     pixels ? static_cast<float>(pixelSize.y) : EntryText(kNewFileHeightId).ToFloat(), resolution, unit);
    return kSuccess;
}

zResult CNewFile::SetupSourceButtons() {
    const int32_t centre = sourceSection->GetWidth() / 2;
    if (CWidget* widget = sourceSection->FindById(kNewFileSourceButtonId)) {
        (void)AttachControl<CKV2FreeButton>(widget, this, controls);
        (void)widget->SetPosition(centre - widget->GetWidth() - 5, widget->bounds.top, 0);
    }
    if (auto* label = dynamic_cast<CTxWidget*>(sourceSection->FindById(kNewFileSourceLabelId))) {
        (void)label->SetPosition(centre + 5, label->bounds.top, 0);
        const uint32_t language = InterfaceLanguageId();
        if (language == kLanguageItalian) (void)label->SetPixelSize(12, 1, 0);
        if (language == kLanguageJapanese) (void)label->SetPixelSize(11, 1, 0);
    }
    return kSuccess;
}

zResult CNewFile::UpdateSourceImage(int32_t redraw) {
    const bool chosen = sourceImage != nullptr;
    if (CKV2Control* useSize = ControlById(kNewFileImageSizeId)) (void)useSize->SetEnabled(chosen ? 1 : 0, 0, 0);
    if (auto* button = dynamic_cast<CKV2FreeButton*>(ControlById(kNewFileSourceButtonId)))
        (void)button->SetLabel(LabelTextOf(chosen ? kNewFileForgetSourceStringId : kNewFileSourceButtonId), 0);
    auto* label = dynamic_cast<CTxWidget*>(sourceSection ? sourceSection->FindById(kNewFileSourceLabelId) : nullptr);
    if (!label) return kResourceNotFound;
    (void)label->SetText(chosen ? sourceImage->GetFileName() : LabelTextOf(kNewFileNoSourceStringId), 0, 0);
    (void)label->SetOpacity(chosen ? kLabelShownOpacity : kLabelDimOpacity, 0);
    if (redraw) (void)rootWidget->InvalidateBounds(1);
    return kSuccess;
}

zResult CNewFile::ChooseSourceImage() {
    zCFRef chosen;
    const zResult asked = ChooseImageToOpen(rootWidget, &chosen);
    if (asked == kHandledResult) return kSuccess;
    if (asked != kSuccess) {
        ReportAppError(asked, kNewFileSourceFailedStringId);
        return kSuccess;
    }
    delete sourceImage;
    sourceImage = new zCFRef(chosen);
    CImage picture;
    const zResult loaded = LoadImageFromFileRef(*sourceImage, &picture);
    if (loaded != kSuccess || !picture.valid) {
        delete sourceImage;
        sourceImage = nullptr;
        sourceImageSize = zCPoint(-1, -1);
        ReportAppError(loaded != kSuccess ? loaded : kInvalidFile, kNewFileSourceFailedStringId);
        (void)UpdateSourceImage(1);
        return kSuccess;
    }
    sourceImageSize = zCPoint(picture.width, picture.height);
    (void)UpdateSourceImage(1);
    return kSuccess;
}

zResult CNewFile::ForgetSourceImage() {
    delete sourceImage;
    sourceImage = nullptr;
    sourceImageSize = zCPoint(-1, -1);
    return UpdateSourceImage(1);
}

zResult CNewFile::UseSourceImageSize() {
    if (sourceImageSize.x < 0 && sourceImageSize.y < 0) return kSuccess;
    pixelSize = zCPoint(LimitPixelCount(sourceImageSize.x), LimitPixelCount(sourceImageSize.y));
    return UpdateSizeEntries(1);
}
