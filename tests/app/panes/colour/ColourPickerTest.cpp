// The colour picker on the application's window: the colour's HSL values, presses on
// the wheel and the strip in the modes, what the backbone's broadcast of the colour
// redraws, the swatch's click, the tracing view and the menu's ticks.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/paint/PaintMessages.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/colour/CColPick.h"
#include "app/panes/colour/CKV2NumericColPick.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/colour/ColourPickMath.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/tools/ToolMessages.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/imaging/pixel/PixelHelpers.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/pixel/ColourSpaces.h"
#include "framework/widgets/coloured/CCoWidget.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "framework/widgets/image/CImWidget.h"
#include "framework/widgets/mask/CMaskWidget.h"
#include "tests/app/panes/colour/ColourPickerWindow.h"
#include "tests/support/PaneHarness.h"
#include "tests/support/PaneTextCheck.h"
#include "tests/support/ScopedTableText.h"

namespace {

std::vector<CPixel> ColourPickPixels(CImWidget* widget) {
    std::vector<CPixel> pixels;
    CImNav nav(widget->image, nullptr);
    for (int32_t y = 0; y < nav.height; ++y)
        for (int32_t x = 0; x < nav.width; ++x) pixels.push_back(nav.At(x, y));
    return pixels;
}

CPixel ColourPickPixelAt(CImWidget* widget, int32_t x, int32_t y) {
    CImNav nav(widget->image, nullptr);
    return nav.At(x, y);
}

class ColourPickerTest : public ColourPickerWindow {
protected:
    void SetColour(CPixel colour) { (void)Send(MsgTo::kBackbone, kMsgCurrentColour, nullptr, colour); }
    CPixel BackboneColour() {
        CPixel colour = 0;
        (void)Query(MsgTo::kBackbone, kMsgColourQuery, nullptr, &colour);
        return colour;
    }
};

TEST(ColourPickMathTest, StartColourHasItsHslValues) {
    CPickedColour colour;
    colour.FromColour(0xFF80A0FFu);
    EXPECT_NEAR(colour.hue, 0.6247f, 1e-4);
    EXPECT_NEAR(colour.lightness, 0.7510f, 1e-4);
    EXPECT_NEAR(colour.saturation, 1.0f, 1e-6);
}

TEST(ColourPickMathTest, WheelPointsFollowTheGeometry) {
    double x = 0;
    double y = 0;
    // Radius 0 lies 24 pixels left of the corner; radius 1 reaches W - 1.
    WheelPoint(128, 0.0f, 0.0f, &x, &y);
    EXPECT_NEAR(x, 127.0 - 24.0, 1e-9);
    EXPECT_NEAR(y, 127.0, 1e-9);
    WheelPoint(128, 1.0f, 1.0f, &x, &y);
    EXPECT_NEAR(x, 127.0, 1e-9);
    EXPECT_NEAR(y, 0.0, 1e-9);
}

// The window shows the picker from the start, without anyone opening it: anchored to the
// bottom-right corner 3 pixels beyond both far edges, drawn over the canvas; collapsed,
// 133 pixels beyond them, its top-left part with the handle and the small swatch stays
// in view.
TEST(ColourPickerStartTest, TheWindowShowsThePickerInItsBottomRightCornerAtStart) {
    PaneHarness harness;
    ASSERT_EQ(harness.Started(), kSuccess);
    harness.backdrop->paneAnimationEnabled = 0;
    auto* pick = PaneIn<CColPick>(harness.backdrop);
    ASSERT_NE(pick, nullptr);
    ASSERT_NE(pick->rootWidget, nullptr);
    EXPECT_TRUE(pick->IsShown());
    const int32_t width = harness.backdrop->GetWidth();
    const int32_t height = harness.backdrop->GetHeight();
    const zCRect& bounds = pick->rootWidget->bounds;
    EXPECT_EQ(bounds.right, width + 3);
    EXPECT_EQ(bounds.bottom, height + 3);

    // What the window draws at the wheel's opaque corner is the wheel's colour.
    (void)harness.backdrop->InvalidateBounds(0);
    harness.backdrop->RenderDirtyArea();
    CImage* shown = harness.backdrop->offscreen;
    ASSERT_NE(shown, nullptr);
    if (shown->IsCompressed()) {
        ASSERT_EQ(shown->Decompress(), kSuccess);
    }
    const int32_t w = pick->wheel->GetWidth();
    zCPoint corner(w - 1, w - 1);
    pick->wheel->PointToWindow(corner);
    const CPixel wheelColour = ColourPickPixelAt(pick->wheel, w - 1, w - 1);
    ASSERT_EQ(wheelColour >> 24, 255u);
    CImNav window(shown, nullptr);
    ASSERT_TRUE(window.valid);
    EXPECT_EQ(window.At(corner.x, corner.y) & 0x00FFFFFFu, wheelColour & 0x00FFFFFFu);
    // Nothing of the window's lies over the menu button: its click opens the menu.
    CWidget* menuButton = pick->rootWidget->FindById(kColPickMenuButtonId);
    ASSERT_NE(menuButton, nullptr);
    (void)harness.Click(PaneHarness::CentreOf(menuButton));
    auto* popups = PaneIn<CKV2PopupManager>(harness.backdrop);
    ASSERT_NE(popups, nullptr);
    ASSERT_EQ(popups->openMenus.size, 1);
    EXPECT_EQ(popups->openMenus.data[0]->descriptionId, kColPickMenuId);
    // A click away from the menu closes it.
    (void)harness.Click(zCPoint(400, 300));
    EXPECT_EQ(popups->openMenus.size, 0);

    ASSERT_EQ(pick->SetPlacement(1, 0), kSuccess);
    (void)pick->OnSlideFinished();
    EXPECT_EQ(pick->rootWidget->bounds.right, width + 133);
    EXPECT_EQ(pick->rootWidget->bounds.bottom, height + 133);
    for (CWidget* inView : {pick->handle, static_cast<CWidget*>(pick->smallSwatch)}) {
        ASSERT_NE(inView, nullptr);
        zCPoint farCorner(inView->GetWidth() - 1, inView->GetHeight() - 1);
        inView->PointToWindow(farCorner);
        EXPECT_LT(farCorner.x, width);
        EXPECT_LT(farCorner.y, height);
    }
    EXPECT_TRUE(pick->smallSwatch->IsVisible());
    // Nothing of the window's lies over the small swatch: its click opens the numeric
    // picker.
    (void)harness.Click(PaneHarness::CentreOf(pick->smallSwatch), 2);
    CBackdropPane* numeric = harness.backdrop->Pane(CPaneKind::kNumericColourPicker);
    ASSERT_NE(numeric, nullptr);
    EXPECT_TRUE(numeric->IsShown());
}

TEST_F(ColourPickerTest, WheelCornerGivesRadiusAndAngleZero) {
    ASSERT_EQ(pick->SetPickerMode(0), kSuccess);
    const int32_t w = pick->wheel->GetWidth();
    (void)harness.Click(At(pick->wheel, w - 1, w - 1));
    EXPECT_FLOAT_EQ(pick->Colour().hue, 0.0f);
    EXPECT_FLOAT_EQ(pick->Colour().lightness, 0.0f);
    EXPECT_EQ(BackboneColour() & 0x00FFFFFFu, 0u);
}

TEST_F(ColourPickerTest, RedGreenModeAlongTheBottomRowKeepsBlue) {
    SetColour(0xFF123456u);
    ASSERT_EQ(pick->SetPickerMode(3), kSuccess);
    const int32_t w = pick->wheel->GetWidth();
    const int32_t x = 20;
    (void)harness.Click(At(pick->wheel, x, w - 1));
    const double r = std::clamp((static_cast<double>(w - 1 - x) - 24.0) / (w - 25), 0.0, 1.0);
    const CPixel colour = BackboneColour();
    EXPECT_EQ((colour >> 16) & 0xFFu, 0u);
    EXPECT_EQ((colour >> 8) & 0xFFu, static_cast<uint32_t>(std::lround(r * 255.0)));
    EXPECT_EQ(colour & 0xFFu, 0x56u);
    EXPECT_EQ(pick->Colour().colour, colour);
}

TEST_F(ColourPickerTest, StripTopIsFullAndBottomIsNothingInEveryMode) {
    struct Case {
        uint32_t mode;
        int32_t shift;  // -1: the HSL channel of the mode
    };
    for (const Case c : {Case{0, -1}, Case{1, -1}, Case{3, 0}, Case{4, 8}, Case{5, 16}}) {
        SCOPED_TRACE(c.mode);
        SetColour(0xFF4080C0u);
        ASSERT_EQ(pick->SetPickerMode(c.mode), kSuccess);
        const int32_t h = pick->strip->GetHeight();
        for (const int32_t row : {0, h - 1}) {
            (void)harness.Click(At(pick->strip, 3, row));
            const float expected = row == 0 ? 1.0f : 0.0f;
            if (c.shift < 0) {
                const float got = c.mode == 0 ? pick->Colour().saturation : pick->Colour().lightness;
                EXPECT_FLOAT_EQ(got, expected);
            } else {
                EXPECT_EQ((BackboneColour() >> c.shift) & 0xFFu, row == 0 ? 255u : 0u);
            }
        }
    }
}

TEST_F(ColourPickerTest, ItsOwnColourMessageKeepsTheColourButRedrawsTheSwatches) {
    SetColour(0xFF336699u);
    (void)pick->mainSwatch->SetColour(0xFF000000u, 0);
    const zCPoint before = zCPoint(pick->wheelMarker->bounds.left, pick->wheelMarker->bounds.top);
    (void)pick->HandleMessage(kMsgCurrentColour.id, pick, 0xFFFFFFFFu, 1);
    EXPECT_EQ(pick->Colour().colour, 0xFF336699u);
    EXPECT_EQ(pick->mainSwatch->GetColour(), 0xFF336699u);
    EXPECT_EQ(zCPoint(pick->wheelMarker->bounds.left, pick->wheelMarker->bounds.top).x, before.x);
}

TEST_F(ColourPickerTest, AnIncomingColourRebuildsOnlyTheImageThatDependsOnIt) {
    struct Case {
        uint32_t mode;
        bool wheelChanges;
        bool stripChanges;
    };
    for (const Case c : {Case{2, true, false}, Case{3, false, false}, Case{4, false, false}, Case{5, false, false},
                         Case{0, false, true}, Case{1, false, true}}) {
        SCOPED_TRACE(c.mode);
        SetColour(0xFF2050A0u);
        ASSERT_EQ(pick->SetPickerMode(c.mode), kSuccess);
        const std::vector<CPixel> wheel = ColourPickPixels(pick->wheel);
        const std::vector<CPixel> strip = ColourPickPixels(pick->strip);
        const zCPoint marker = zCPoint(pick->wheelMarker->bounds.left, pick->wheelMarker->bounds.top);
        SetColour(0xFFC06010u);
        EXPECT_EQ(ColourPickPixels(pick->wheel) != wheel, c.wheelChanges);
        EXPECT_EQ(ColourPickPixels(pick->strip) != strip, c.stripChanges);
        EXPECT_NE(zCPoint(pick->wheelMarker->bounds.left, pick->wheelMarker->bounds.top), marker);
        EXPECT_EQ(pick->mainSwatch->GetColour(), 0xFFC06010u);
    }
}

TEST_F(ColourPickerTest, WheelPixelsFollowTheModeTable) {
    const int32_t w = pick->wheel->GetWidth();
    // (x, y) -> angle a, radius r by the image's own formula.
    const int32_t x = w / 2;
    const int32_t y = w - 30;
    const double dx = w - x - 1;
    const double dy = w - y - 1;
    const auto a = static_cast<float>(2.0 * std::atan2(dy, dx) / 3.14159265358979323846);
    const auto r = static_cast<float>((std::sqrt(dx * dx + dy * dy) - 24.0) / (w - 24));
    const auto hsl = [](float h, float l, float s) {
        CPixel p = 0;
        HSLToPixel(p, h, l, s);
        return p & 0x00FFFFFFu;
    };
    const auto byte = [](float v) { return static_cast<CPixel>(std::lround(v * 255.0)); };
    SetColour(0xFF80A0FFu);
    const std::vector<CPixel> expected = {
        hsl(a, r, 1.0f),  hsl(a, 0.5f, r), hsl(pick->Colour().hue, a, r), (byte(a) << 16) | (byte(r) << 8),
        (byte(a) << 16) | byte(r), byte(a) | (byte(r) << 8)};
    for (uint32_t mode = 0; mode < 6; ++mode) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(pick->SetPickerMode(mode), kSuccess);
        EXPECT_EQ(ColourPickPixelAt(pick->wheel, x, y) & 0x00FFFFFFu, expected[mode]);
        // The top-left corner lies outside the disc: transparent.
        EXPECT_EQ(ColourPickPixelAt(pick->wheel, 0, 0) >> 24, 0u);
        EXPECT_EQ(ColourPickPixelAt(pick->wheel, w - 1, w - 1) >> 24, 255u);
        EXPECT_TRUE(!harness.SavePaneShot("colour-picker-mode-" + std::to_string(mode)).empty());
    }
}

TEST_F(ColourPickerTest, SwatchOpensTheNumericPickerOnlyWhenReleasedOverIt) {
    const zCPoint centre = PaneHarness::CentreOf(pick->mainSwatch);
    (void)harness.Click(centre, 3, [this](int) { harness.Shell().mouse = zCPoint(5, 5); });
    EXPECT_EQ(harness.backdrop->Pane(CPaneKind::kNumericColourPicker), nullptr);
    (void)harness.Click(centre, 2);
    auto* numeric = PaneIn<CKV2NumericColPick>(harness.backdrop);
    ASSERT_NE(numeric, nullptr);
    EXPECT_TRUE(numeric->IsShown());
    // Its bottom-right corner lies 10 pixels inside the swatch's top-left corner.
    zCPoint corner(numeric->rootWidget->GetWidth(), numeric->rootWidget->GetHeight());
    numeric->rootWidget->PointToWindow(corner);
    EXPECT_EQ(corner, At(pick->mainSwatch, 10, 10));
    EXPECT_EQ(numeric->NewColour(), pick->Colour().colour | 0xFF000000u);
}

TEST_F(ColourPickerTest, WithoutATracingImageTheNormalViewStays) {
    int32_t on = 1;
    (void)pick->HandleMessage(kMsgTracingColourPick.id, nullptr, reinterpret_cast<int64_t>(&on), 1);
    EXPECT_TRUE(pick->wheel->IsVisible());
    ASSERT_NE(pick->caption, nullptr);
    EXPECT_FALSE(pick->caption->IsVisible());
}

// The caption (colours from the tracing image) shows only while the tracing image is
// there and shown; the menu ticks its item only then, and never while the item is greyed.
TEST_F(ColourPickerTest, TracingColoursShowOnlyWhileTheTracingImageIsShown) {
    const auto tracingItem = [&](bool* ticked, bool* greyed) {
        ASSERT_EQ(pick->ShowMenu(), kSuccess);
        auto* popups = PaneIn<CKV2PopupManager>(harness.backdrop);
        ASSERT_NE(popups, nullptr);
        ASSERT_GE(popups->menus.size, 1);
        CKV2PopupMenu* menu = popups->menus.data[0];
        for (int32_t i = 0; i < menu->items.size; ++i) {
            CWidget* row = menu->items.data[i]->widget;
            if (row->GetUserValue(0) != kColPickTracingItem) continue;
            CWidget* mark = row->FindById(kPopupCheckMarkId);
            *ticked = mark && mark->IsVisible();
            *greyed = row->FindById(kPopupItemLabelId)->GetOpacity() == kPopupItemDisabledOpacity;
        }
        (void)popups->CloseAll();
    };
    bool ticked = true;
    bool greyed = false;
    // No tracing image, the flag on as a new painting has it: greyed and not ticked.
    int32_t on = 1;
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgTracingColourPick, nullptr, &on), kSuccess);
    tracingItem(&ticked, &greyed);
    EXPECT_TRUE(greyed);
    EXPECT_FALSE(ticked);

    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgSetTracingImage, nullptr, new CImage(8, 8)), kSuccess);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgShowTracingImage, nullptr, 1), kSuccess);
    ASSERT_NE(pick->caption, nullptr);
    EXPECT_TRUE(pick->caption->IsVisible());
    EXPECT_FALSE(pick->wheel->IsVisible());
    tracingItem(&ticked, &greyed);
    EXPECT_FALSE(greyed);
    EXPECT_TRUE(ticked);

    // Hidden ('t'): the picker shows the colour strokes now take, and the item no tick.
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgShowTracingImage, nullptr, 2), kSuccess);
    EXPECT_FALSE(pick->caption->IsVisible());
    EXPECT_TRUE(pick->wheel->IsVisible());
    tracingItem(&ticked, &greyed);
    EXPECT_FALSE(ticked);

    // Shown again, the mode the user chose comes back.
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgShowTracingImage, nullptr, 2), kSuccess);
    EXPECT_TRUE(pick->caption->IsVisible());
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgClearTracingImage, nullptr), kSuccess);
    EXPECT_FALSE(pick->caption->IsVisible());
}

TEST_F(ColourPickerTest, CollapsedThePickerShowsItsSmallSwatch) {
    ASSERT_EQ(pick->SetPlacement(1, 0), kSuccess);
    (void)pick->OnSlideFinished();
    EXPECT_TRUE(pick->smallSwatch->IsVisible());
    EXPECT_FALSE(pick->wheel->IsVisible());
    EXPECT_FALSE(harness.SavePaneShot("colour-picker-collapsed").empty());
    ASSERT_EQ(pick->SetPlacement(0, 0), kSuccess);
    EXPECT_FALSE(pick->smallSwatch->IsVisible());
    EXPECT_TRUE(pick->wheel->IsVisible());
}

TEST_F(ColourPickerTest, CaptionShowsOverTheWheel) {
    ASSERT_NE(pick->caption, nullptr);
    (void)pick->wheel->SetVisible(0, 0);
    (void)pick->caption->SetVisible(1, 0);
    EXPECT_FALSE(harness.SavePaneShot("colour-picker-caption").empty());
    (void)pick->caption->SetVisible(0, 0);
    (void)pick->wheel->SetVisible(1, 0);
}

// The caption's letters cast a soft shadow one pixel to their right: where the mask is
// clear just right of a letter, the window is darker than without the caption.
TEST_F(ColourPickerTest, TheCaptionLettersCastAShadowToTheirRight) {
    ASSERT_NE(pick->caption, nullptr);
    ASSERT_GE(pick->caption->children.size, 1);
    auto* letters = dynamic_cast<CMaskWidget*>(pick->caption->children.data[0]);
    ASSERT_NE(letters, nullptr);
    auto* shadow = dynamic_cast<CWidgetEffectShadow*>(letters->GetUnderEffect(0));
    ASSERT_NE(shadow, nullptr);
    EXPECT_FLOAT_EQ(shadow->radius, 3.0f);
    EXPECT_EQ(shadow->offset, zCPoint(1, 0));
    EXPECT_EQ(shadow->opacity, 140);

    // A clear mask pixel with a strong letter pixel just left of it.
    CImage8* bits = letters->GetImage();
    ASSERT_NE(bits, nullptr);
    if (bits->IsCompressed()) {
        ASSERT_EQ(bits->Decompress(), kSuccess);
    }
    zCPoint edge(-1, -1);
    {
        CImNav8 mask(bits, nullptr);
        ASSERT_TRUE(mask.valid);
        for (int32_t y = 0; y < mask.height && edge.x < 0; ++y)
            for (int32_t x = 1; x < mask.width && edge.x < 0; ++x)
                if (mask.At(x, y) == 0 && mask.At(x - 1, y) >= 160) edge = zCPoint(x, y);
    }
    ASSERT_GE(edge.x, 0) << "the caption drew no letters";
    zCPoint at = edge;
    letters->PointToWindow(at);
    const auto windowPixel = [&] {
        (void)harness.backdrop->InvalidateBounds(0);
        harness.backdrop->RenderDirtyArea();
        CImNav window(harness.backdrop->offscreen, nullptr);
        return window.valid ? window.At(at.x, at.y) : 0u;
    };
    (void)pick->wheel->SetVisible(0, 0);
    const CPixel bare = windowPixel();
    (void)pick->caption->SetVisible(1, 0);
    const CPixel shaded = windowPixel();
    EXPECT_FALSE(harness.SavePaneShot("colour-picker-caption-shadow").empty());
    (void)pick->caption->SetVisible(0, 0);
    (void)pick->wheel->SetVisible(1, 0);
    EXPECT_LT(GreyLevel(shaded) + 20, GreyLevel(bare));
}

// Where the wheel was, the caption lies over whatever is under the pane: the paper, or
// the dark surround of a painting smaller than the window (or a dark painting). Its
// letters read over both.
TEST_F(ColourPickerTest, TheCaptionReadsOverThePaperAndOverADarkSurround) {
    ASSERT_NE(pick->caption, nullptr);
    ASSERT_GE(pick->caption->children.size, 1);
    PaneTextCheck check(harness);
    ASSERT_TRUE(check.LayDarkPainting());
    (void)pick->wheel->SetVisible(0, 0);
    (void)pick->caption->SetVisible(1, 0);
    check.CheckDrawnLetters("colour picker caption", pick->caption->children.data[0]);
    (void)pick->caption->SetVisible(0, 0);
    (void)pick->wheel->SetVisible(1, 0);
}

TEST_F(ColourPickerTest, MenuTicksTheModeAndDisablesTheTracingItem) {
    ASSERT_EQ(pick->SetPickerMode(4), kSuccess);
    int32_t picking = 0;
    (void)Send(MsgTo::kBackbone, kMsgTracingColourPick, nullptr, &picking);
    ASSERT_EQ(pick->ShowMenu(), kSuccess);
    auto* popups = PaneIn<CKV2PopupManager>(harness.backdrop);
    ASSERT_NE(popups, nullptr);
    ASSERT_GE(popups->menus.size, 1);
    CKV2PopupMenu* menu = popups->menus.data[0];
    int32_t ticks = 0;
    bool tracingDisabled = false;
    bool modeTicked = false;
    for (int32_t i = 0; i < menu->items.size; ++i) {
        CWidget* row = menu->items.data[i]->widget;
        const uint32_t id = row->GetUserValue(0);
        CWidget* mark = row->FindById(kPopupCheckMarkId);
        const bool ticked = mark && mark->IsVisible();
        ticks += ticked ? 1 : 0;
        if (id == kColPickModeItem + 4) modeTicked = ticked;
        if (id == kColPickTracingItem)
            tracingDisabled = row->FindById(kPopupItemLabelId)->GetOpacity() == kPopupItemDisabledOpacity;
    }
    EXPECT_TRUE(modeTicked);
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(tracingDisabled);
    // Choosing another mode from the menu.
    EXPECT_EQ(pick->OnMenuItem(menu, static_cast<int32_t>(kColPickModeItem + 2)), kSuccess);
    uint32_t mode = 0;
    ASSERT_EQ(pick->GetPickerMode(&mode), kSuccess);
    EXPECT_EQ(mode, 2u);
}

// The label of the value beside the colour is the string table's text, so it follows
// the interface language like the rest of the pane.
TEST_F(ColourPickerTest, TheValueLabelSpeaksTheInterfaceLanguage) {
    zCStringTable* table = gApplication->GetStringTable();
    ASSERT_NE(table, nullptr);
    const ScopedTableText translated(table, kColPickValueLabelId, zCString(u"Brillance"));
    ASSERT_TRUE(translated.Set());
    CColPick other;
    ASSERT_EQ(other.Create(harness.backdrop, nullptr), kSuccess);
    auto* label = dynamic_cast<CTxWidget*>(other.GetRootWidget()->FindById(kColPickValueLabelId));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText().ToUTF8(), "Brillance");
}

}  // namespace
