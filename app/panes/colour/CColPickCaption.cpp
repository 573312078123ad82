// The colour picker's curved caption: two lines of text bent along an arc about a
// point just beyond the caption widget's bottom-right corner, drawn once into a mask
// widget laid over the caption widget.

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "app/panes/colour/CColPick.h"
#include "app/panes/colour/ColourPickerMessages.h"
#include "app/panes/kit/PaneAccess.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/imaging/pixel/PixelHelpers.h"
#include "framework/text/render/CTextRenderer.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "framework/widgets/mask/CMaskWidget.h"

namespace {

constexpr char16_t kCaptionFace[] = u"KV2_Kabel";
constexpr int32_t kCaptionPixels = 20;
constexpr int32_t kCaptionOpacity = 200;
// The arc's centre lies this far beyond the caption widget's bottom-right corner.
constexpr int32_t kArcCentreOffset = 9;
// The letters' shadow: a soft edge just to their right.
constexpr float kCaptionShadowRadius = 3.0f;
constexpr int32_t kCaptionShadowOpacity = 140;
const zCPoint kCaptionShadowOffset(1, 0);

// Puts the letters' shadow under the mask widget; without it the caption still reads.
void AddCaptionShadow(CMaskWidget* mask) {
    auto* shadow = new CWidgetEffectShadow();
    if (!shadow) return;
    shadow->radius = kCaptionShadowRadius;
    (void)shadow->SetOffset(kCaptionShadowOffset, 0);
    shadow->opacity = kCaptionShadowOpacity;
    if (mask->SetUnderEffect(shadow, 0, 0) != kSuccess) {
        mask->ReleaseEffect(0, 0, shadow);
        delete shadow;
    }
}

// The caption stands where the wheel was, over whatever lies under the pane there: the
// paper, the dark surround of a painting smaller than the window, a dark painting. A
// light plate in the wheel's shape keeps its dark letters readable over all of them.
constexpr uint32_t kCaptionPlateColour = 0xFFEFEDE8u;

void AddCaptionPlate(CWidget* caption) {
    std::unique_ptr<CImage> shape(CImage::CreateFromRes(kColPickWheelShapeId, nullptr, nullptr));
    if (!shape || !shape->valid) return;
    auto* plate = new CMaskWidget();
    if (plate->SetSize(caption->GetWidth(), caption->GetHeight(), 1) != kSuccess) {
        delete plate;
        return;
    }
    (void)plate->SetVisible(1, 0);
    plate->SetActive(0);
    (void)plate->SetColour(kCaptionPlateColour, 0);
    if (caption->AddChild(plate, 0) != kSuccess) {
        delete plate;
        return;
    }
    CImage8* bits = plate->GetImage();
    if (!bits) return;
    CImNav8 out(bits, nullptr);
    CImNav in(shape.get(), nullptr);
    if (!out.valid || !in.valid) return;
    for (int32_t y = 0; y < out.height; ++y) {
        uint8_t* row = out.Row(y);
        const CPixel* from = y < in.height ? in.Row(y) : nullptr;
        for (int32_t x = 0; x < out.width; ++x) row[x] = from && x < in.width ? static_cast<uint8_t>(from[x] >> 24) : 0;
    }
}

// Bends the flat text image into the mask (w x h) along the arc.
void BendCaption(CImage* flat, int32_t wmax, int32_t h2, CImage8* mask, bool wideArc) {
    CImNav8 out(mask, nullptr);
    CImNav in(flat, nullptr);
    if (!out.valid || !in.valid) return;
    const int32_t w = out.width;
    const int32_t h = out.height;
    const int32_t outer = wideArc ? w : (5 * w) / 6;
    const int32_t inner = outer - (2 * h2) / 3;
    const double pi = std::numbers::pi;
    const double alpha = (static_cast<double>(wmax) / (2.0 * pi * outer)) * 3.0 * 0.25 * pi;
    const double r2Min = static_cast<double>(inner) * inner;
    const double r2Max = static_cast<double>(outer) * outer;
    for (int32_t py = 0; py < h; ++py) {
        uint8_t* row = out.Row(py);
        for (int32_t px = 0; px < w; ++px) {
            row[px] = 0;
            const double dx = (w - px) + kArcCentreOffset;
            const double dy = (h - py) + kArcCentreOffset;
            const double d2 = dx * dx + dy * dy;
            if (d2 < r2Min || d2 > r2Max || outer == inner) continue;
            const double v = h2 - ((std::sqrt(d2) - inner) / (outer - inner)) * h2;
            const double beta = std::atan2(dy, dx) - pi / 2.0 + pi / 4.0;
            if (!(beta > -alpha && beta < alpha)) continue;
            const double u = (beta / (2.0 * alpha) + 0.5) * wmax;
            CPixel sample = 0;
            CImage::SampleBilinear(sample, &in, static_cast<int32_t>(u * 65536.0), static_cast<int32_t>(v * 65536.0));
            row[px] = static_cast<uint8_t>(255 - std::min<uint32_t>(GreyLevel(sample), 255));
        }
    }
}

}  // namespace

void CColPick::DrawCaption() {
    if (!caption) return;
    const zCString line0 = ColourPaneText(kColPickCaptionTextId, 0);
    const zCString line1 = ColourPaneText(kColPickCaptionTextId, 1);
    CTextRenderer renderer;
    renderer.faceName = zCString(kCaptionFace);
    renderer.pixelSize = kCaptionPixels;
    const int32_t width0 = renderer.GetTextWidth(line0.Data());
    const int32_t width1 = renderer.GetTextWidth(line1.Data());
    const int32_t wmax = std::max(width0, width1);
    float lineHeight = renderer.lineHeight;
    if (lineHeight <= 0.0f) lineHeight = static_cast<float>(renderer.GetTextHeight(line0.Data(), 1 << 20));
    const auto h2 = static_cast<int32_t>(std::lround(2.0 * lineHeight));

    AddCaptionPlate(caption);
    auto* mask = new CMaskWidget();
    if (!mask) return;
    if (mask->SetSize(caption->GetWidth(), caption->GetHeight(), 1) != kSuccess) {
        delete mask;
        return;
    }
    (void)mask->SetOpacity(kCaptionOpacity, 0);
    (void)mask->SetVisible(1, 1);
    mask->SetActive(0);
    (void)mask->SetColour(0xFF000000u, 0);
    AddCaptionShadow(mask);
    if (caption->AddChild(mask, 0) != kSuccess) {
        delete mask;
        return;
    }
    CImage8* bits = mask->GetImage();
    if (!bits || wmax <= 0 || h2 <= 0) return;
    CImage flat(wmax, h2);
    if (!flat.valid) return;
    {
        CImNav nav(&flat, nullptr);
        if (!nav.valid) return;
        nav.Fill(0xFFFFFFFFu);
    }
    if (renderer.DrawText(line0, &flat, zCFPoint((wmax - width0) * 0.5f, 0.0f), wmax) != kSuccess ||
        renderer.DrawText(line1, &flat, zCFPoint((wmax - width1) * 0.5f, h2 * 0.5f), wmax) != kSuccess)
        return;
    BendCaption(&flat, wmax, h2, bits, InterfaceLanguageId() == kLowTextLanguageId);
    // The shadow follows the letters now in the mask.
    (void)mask->RefreshEffects(0);
}
