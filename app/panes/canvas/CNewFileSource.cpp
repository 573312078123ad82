// The size menu and the source image of the new painting pane.

#include <optional>

#include "app/core/app/CPGXApp.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/core/file/FileReports.h"
#include "app/core/preset/CKV3SizePreset.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/panes/canvas/CNewFile.h"
#include "app/panes/canvas/PaintingSize.h"
#include "app/panes/canvas/SizeEntries.h"
#include "app/panes/kit/AttachControl.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/PaneAccess.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/FileIO/zFileHelpers.h"
#include "framework/core/app/zCProgress.h"
#include "framework/core/text/CTextList.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImage.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/text/widgets/TextWithin.h"
#include "framework/widgets/backdrop/CBackdrop.h"

namespace {

constexpr int32_t kLabelShownOpacity = 160;
constexpr int32_t kLabelDimOpacity = 80;
// The file's name keeps this far inside the source section's right edge.
constexpr int32_t kSourceLabelMargin = 10;

// The source button ends 5 pixels left of its section's centre, however wide its label
// has made it.
void PlaceSourceButton(CWidget* section, CWidget* button) {
    if (!section || !button) return;
    const int32_t x = section->GetWidth() / 2 - button->GetWidth() - 5;
    if (x != button->bounds.left) (void)button->SetPosition(x, button->bounds.top, 0);
}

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
        PlaceSourceButton(sourceSection, widget);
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
    if (auto* button = dynamic_cast<CKV2FreeButton*>(ControlById(kNewFileSourceButtonId))) {
        (void)button->SetLabel(LabelTextOf(chosen ? kNewFileForgetSourceStringId : kNewFileSourceButtonId), 0);
        PlaceSourceButton(sourceSection, button->widget);
    }
    auto* label = dynamic_cast<CTxWidget*>(sourceSection ? sourceSection->FindById(kNewFileSourceLabelId) : nullptr);
    if (!label) return kResourceNotFound;
    // Sized to the file's name, not to the text it replaces; a name too long for the room
    // up to the section's frame ends in an ellipsis.
    const int32_t room = sourceSection->GetWidth() - kSourceLabelMargin - label->bounds.left;
    (void)SetTextWithin(label, chosen ? sourceImage->GetFileName() : LabelTextOf(kNewFileNoSourceStringId), room, 1, 0);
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
    // The source becomes the painting's tracing image: it is weighed as one, with its
    // decoder's work, before it is decoded to learn its size, as every door weighs a
    // picture; one refused is told by the weighing and none is chosen. One that takes a
    // while is decoded under the busy ring, as the tracing menu's is.
    std::optional<zCProgress> busy;
    if (CPGXBackdrop* main = MainBackdrop()) {
        zCFile stream;
        if (OpenFileAtPath(stream, *sourceImage, zCFile::kReadOnly) == kSuccess) {
            if (main->RefusesPictureAt(PaintingPicture::kTracing, stream, false, sourceImage)) {
                (void)ForgetSourceImage();
                return kSuccess;
            }
            CPGXBackdrop::ShowBusyFor(stream, PaintingPicture::kTracing, busy);
        }
    }
    CImage picture;
    const zResult loaded = LoadImageFromFileRef(*sourceImage, &picture);
    if (loaded != kSuccess || !picture.valid) {
        busy.reset();
        // Told as every door that takes a picture file in tells it.
        ReportPictureProblem(loaded != kSuccess ? loaded : kStreamError, *sourceImage, FileProblem::kTooLargeForTracing);
        delete sourceImage;
        sourceImage = nullptr;
        sourceImageSize = zCPoint(-1, -1);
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
