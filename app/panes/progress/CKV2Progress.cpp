/*
 * Turns reported values into a fraction and shows it as a percentage and as the left strip of a
 * ready-made bar picture. OnShowing measures the pane, has DrawTrack rebuild the track and
 * barPicture after a change of width, and stores the full bar's width in the bar's user value 0.
 * SetValue reads that width back, so it needs a showing before it.
 */
#include "app/panes/progress/CKV2Progress.h"

#include <algorithm>
#include <cmath>

#include "framework/core/app/zCAppServices.h"
#include "framework/core/app/zCProgress.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageCopy.h"
#include "framework/imaging/transform/ImageStretch.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/image/CImWidget.h"

namespace {

zCString PercentText(const zCString& number) {
    // Without an application or a string table the number stands alone.
    zCStringTable* table = gApplication ? gApplication->GetStringTable() : nullptr;
    zCString text = number;
    if (table) text += table->GetStringField(kProgressPercentTextId, 0);
    return text;
}

}  // namespace

CKV2Progress::CKV2Progress() : CKV2WorkPane(0) {
    rootResourceId = kProgressPaneId;
    rootKind = kPaneKindImage;
}

CKV2Progress::~CKV2Progress() = default;

void CKV2Progress::OnProgressValue(intptr_t p2) {
    // With the scale of 16777215 a p2 of 4194304 becomes about 0.25.
    SetValue(static_cast<float>(static_cast<double>(p2) / static_cast<double>(kProgressScale)), 1);
}

zResult CKV2Progress::Setup() {
    if (const zResult result = CKV2WorkPane::Setup()) return result;
    // The widgets are looked up once and kept as plain pointers. Setup fails if one is missing,
    // which is why OnShowing and SetValue use them unchecked.
    percentText = dynamic_cast<CTxWidget*>(rootWidget->FindById(kProgressPercentId));
    bar = dynamic_cast<CImWidget*>(rootWidget->FindById(kProgressBarId));
    barImage = CImage::FindOrCreateFromRes(kProgressBarImageId, nullptr, nullptr);
    if (!percentText || !bar || !barImage) return kCreateObjectError;
    return kSuccess;
}

zResult CKV2Progress::OnShowing(int32_t, int32_t, intptr_t title, intptr_t) {
    if (const zResult result = ShowCover()) return result;
    const auto* text = reinterpret_cast<const zCString*>(title);
    zCString shown = text && text->Length() > 0 ? *text : TitleOf(nullptr);
    const int32_t titleWidth = ShowTitle(dynamic_cast<CTxWidget*>(rootWidget->FindById(kProgressTitleId)), shown);

    shownValue = -1.0f;
    // Measured at its widest.
    (void)percentText->SetText(PercentText(zCString(u"999")), 1, 0);
    // A title of 100 and a percentage of 40 need 170 and get the minimum of 220; a title of 200
    // gets 270. Measuring with three digits keeps the pane from having to grow while the number
    // rises.
    const int32_t width = std::max(titleWidth + kProgressTitleRoom + percentText->GetWidth(), kProgressMinWidth);
    bool changed = false;
    if (const zResult result = SetRootWidth(width, &changed)) {
        RemoveCover();
        return result;
    }
    if (changed) DrawTrack();

    CWidget* track = rootWidget->FindById(kProgressTrackId);
    // A track 200 wide leaves 200 - 2 * 3 = 194 for the full bar; a very narrow or missing track
    // gives 0, not a negative width.
    const int32_t full = track ? std::max(track->GetWidth() - 2 * kProgressBarInset, 0) : 0;
    // The bar's image can still hold the strip of the last run, so it is emptied before the bar
    // starts again at width 0.
    if (CImage* image = bar->GetImage()) {
        CImNav nav(image, nullptr);
        if (nav.valid && nav.first) nav.Fill(0);
    }
    (void)bar->RefreshEffects(0);
    (void)bar->SetWidth(0, 0);
    bar->SetUserValue(0, static_cast<uint32_t>(full));
    // Without redraw this neither presents the pane nor runs events, as the showing is still in
    // progress.
    SetValue(0.0f, 0);
    return kSuccess;
}

void CKV2Progress::DrawTrack() {
    auto* track = dynamic_cast<CImWidget*>(rootWidget->FindById(kProgressTrackId));
    if (!track) return;
    CImage* face = CImage::FindOrCreateFromRes(kProgressTrackImageId, nullptr, nullptr);
    // Without its face the track is hidden and barPicture stays as it was.
    if (!face) {
        (void)track->SetVisible(0, 0);
        return;
    }
    (void)track->SetVisible(1, 0);
    if (track->SizeImageToWidget() == kSuccess && track->GetImage() &&
        StretchImageThreePart(track->GetImage(), face, 1, 1) == kSuccess)
        (void)track->RefreshEffects(0);
    // The bar's picture follows the track's size, so that a full bar fills the track
    // however wide a title made the pane.
    const int32_t w = track->GetWidth() - 2 * kProgressBarInset;
    const int32_t h = track->GetHeight() - 2 * kProgressBarInset;
    if (w < 1 || h < 1) return;
    // The stretched picture is kept for as long as the inner size stays the same; a track of 190
    // by 16 asks for 184 by 10.
    if (barPicture && barPicture->width == w && barPicture->height == h) return;
    auto picture = std::make_unique<CImage>(w, h);
    // The old picture is replaced only after the new one has been stretched, so a failure leaves
    // the old one in use.
    if (!picture->valid || StretchImageThreePart(picture.get(), barImage, 1, 1) != kSuccess) return;
    barPicture = std::move(picture);
}

void CKV2Progress::SetValue(float value, int32_t redraw) {
    value = std::clamp(value, 0.0f, 1.0f);
    // The unrounded fractions are compared: with a full width of 400, 0.501 and 0.502 both read as
    // 50, but the bar goes from 200 to 201 pixels.
    if (value == shownValue) return;
    shownValue = value;
    const auto percent = static_cast<int32_t>(std::lround(value * 100.0f));
    zCString number(u"");
    number.AppendInt(percent);
    (void)percentText->SetText(PercentText(number), 1, redraw);

    const auto full = static_cast<int32_t>(bar->GetUserValue(0));
    const auto width = static_cast<int32_t>(std::lround(static_cast<float>(full) * value));
    (void)bar->SetWidth(width, 0);
    if (barPicture && width > 0 && bar->GetImage()) {
        // The same rectangle is used in both images, so the pixels are copied in place and not
        // squeezed: at 0.5 of a full 194 the left 97 columns appear. It is held to barPicture's
        // size so that it never reaches past the source.
        const zCRect part(0, 0, std::min(width, barPicture->width), std::min(bar->GetHeight(), barPicture->height));
        CImNav from(barPicture.get(), &part);
        CImNav to(bar->GetImage(), &part);
        if (from.valid && to.valid && CopyNav(&to, &from) == kSuccess) (void)bar->RefreshEffects(0);
    }
    if (!redraw) return;
    (void)rootWidget->Present();
    RunEventPasses(kWorkPaneEventPasses);
}
