#pragma once
// CKV2About: the modal about pane. It covers the window with a blurred copy of what the
// window showed and lays a column of panels beside an emblem: the title and version, an
// information table, further text, a link button to the provider's web page, the
// version lines with a long text, and a close button. A program shipped with provider
// resources ("provider.zrf" and "provider.zsf" in the resources folder) also gets the
// provider's logo panel with its text in the interface language, and the provider's
// page behind the link. Return, Escape and the close button hide it.
//
// Only http and https addresses are opened; anything else is reported as a page that
// could not be opened.

#include <cstdint>

#include "app/panes/kit/CKV2Pane.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/text/zCString.h"

constexpr int32_t kAboutPaneId = 1100;
constexpr uint32_t kAboutEmblemId = 1101;
constexpr uint32_t kAboutTubeId = 1102;
constexpr uint32_t kAboutDropId = 1104;
constexpr uint32_t kAboutHiddenChildId = 15;
constexpr uint32_t kAboutTitlePanelId = 1110;
constexpr uint32_t kAboutTitleId = 1111;
constexpr uint32_t kAboutTablePanelId = 1120;
constexpr uint32_t kAboutTextPanelId = 1130;
constexpr uint32_t kAboutLinkId = 1140;
constexpr uint32_t kAboutLinkLabelId = 1141;
constexpr uint32_t kAboutVersionPanelId = 1150;
constexpr uint32_t kAboutVersionLineId = 1151;
constexpr uint32_t kAboutSecondLineId = 1152;
constexpr uint32_t kAboutLongTextId = 1154;
constexpr uint32_t kAboutCloseId = 1160;
// Texts: the version (field 1), the title's end, the page without a provider, and the
// failed open.
constexpr uint32_t kAboutVersionTextId = 100;
constexpr uint32_t kAboutTitleTextId = 101;
constexpr uint32_t kAboutPageTextId = 0xB2D05E18;
constexpr uint32_t kAboutOpenFailedId = 0xB2D05E19;
// The panels stand 10 pixels apart, 40 pixels right of the middle.
constexpr int32_t kAboutPanelGap = 10;
constexpr int32_t kAboutColumnGap = 40;
constexpr int32_t kAboutLongTextWidth = 380;
constexpr int32_t kAboutProviderTextWidth = 300;
constexpr float kAboutBlurRadius = 40.0f;
constexpr float kAboutGlowLit = 80.0f;

class CKV2About : public CKV2Pane {
public:
    CKV2About();
    ~CKV2About() override = default;

    // 22 when a button has no highlight, 24 without the frame or an animated value.
    zResult Setup() override;
    int32_t OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;
    // Shows itself over the blurred window; 2.
    zResult OnShowing(int32_t fade, int32_t redraw, intptr_t arg, intptr_t arg2) override;
    // Lets go of the mouse and the keys and shrinks away; 2.
    zResult OnHiding(int32_t fade, int32_t redraw, int32_t reason, int32_t value) override;

    // The provider's logo panel and page, when the program ships with them.
    void LoadProviderResources();
    // The two letters the provider's texts are keyed by for the language id.
    static const char16_t* LanguageCode(uint32_t languageId);
    // Opens the page: the provider's, else the built-in one; failures are reported.
    void OpenProviderPage();

    static int32_t OnKeyDown(uintptr_t pane, CWidget* root, zHandledCell* handled, int32_t key);
    static int32_t OnButtonHover(uintptr_t pane, CWidget* button);
    static int32_t OnButtonPressed(uintptr_t pane, CWidget* button, zHandledCell* handled, zCPoint* point);

    // Kept by the pane.
    zCArray<CWidget*> widgets;
    // The column's panels in their order.
    zCArray<CWidget*> panels;
    // The provider's page; empty without one.
    zCString providerPage;
    // The provider's logo panel; null without one.
    CWidget* logoPanel = nullptr;

private:
    // Gives a button its highlight, its animated value and its callbacks.
    zResult SetUpButton(CWidget* button, CWidgetBinding& binding);
    // The frame over a panel's own image.
    static void DrawPanelFace(CWidget* panel);
    // Stores the panel's height and appends it to the column.
    void AddPanel(CWidget* panel);
    // The window's picture, shrunk, blurred and stretched over the root.
    void BlurBackground();

    CWidgetBinding linkBinding_;
    CWidgetBinding closeBinding_;
};
