// The inspector: with Command and Shift held, a blinking block over the widget under
// the mouse while the button stays down; with Option held at the release, the
// debugging panel for that widget in the middle of the window.

#include <string>

#include "framework/core/time/CTimer.h"
#include "framework/host/alert.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/backdrop/InspectorPanel.h"
#include "framework/widgets/coloured/CCoWidget.h"
#include "framework/widgets/shell/WidgetKeys.h"
#include "framework/widgets/shell/WidgetShell.h"

namespace {

constexpr CPixel kFlashDark = 0xFF404030u;
constexpr CPixel kFlashLight = 0xFFA0A0B8u;
constexpr uint64_t kBlinkMs = 250;

int32_t Refuse(const char* text) {
    host::GetAlert().Show(host::AlertKind::kPlain, "Message", text);
    return kHandledResult;
}

}  // namespace

constinit zCServiceSlot<CInspectorPanelMaker> gInspectorPanelMaker;

int32_t CBackdrop::InspectWidget() {
    CWidgetShell* shell = GetWidgetShell();
    if (!shell) return kHandledResult;
    if (!shell->IsKeyDown(kKeyCommand) || !shell->IsKeyDown(kKeyShift)) return kSuccess;
    if (!rolloverSwitch || !shell->IsHeartbeatEnabled())
        return Refuse(
            "To use this feature, WidgetRollover MUST be enabled in the CBackdrop,and the CAppBase heartbeat must be "
            "beating.");
    CWidget* inspected = rolloverWidget;
    if (!inspected) return kHandledResult;
    if (CWidget* open = FindById(kDebugPanelId); open && open->name.Equals(kDebugPanelName)) return kSuccess;

    zCRect area = inspected->bounds;
    inspected->RectFromParent(area);
    inspected->RectToWindow(area);

    auto* flash = new CCoWidget;
    if (!flash) return Refuse("Couldn't add Flash widget");
    // The flash is only a hint: one that cannot take its place or colour still blinks.
    (void)flash->SetSize(area.right - area.left, area.bottom - area.top, 1);
    (void)flash->SetPosition(area.left, area.top, 1);
    (void)flash->SetVisible(1, 1);
    (void)flash->SetColour(kFlashDark, 1);
    flash->SetOpaque(1);
    CTimer reference;
    if (AddChild(flash, 1) != kSuccess) {
        delete flash;
        return Refuse("Couldn't add Flash widget");
    }
    // The loop holds the thread: only the flash's own presents reach the window.
    while (shell->IsLeftButtonHeld()) {
        while (reference.ElapsedMs() < kBlinkMs && shell->IsLeftButtonHeld()) {
        }
        (void)flash->SetColour(flash->GetColour() == kFlashLight ? kFlashDark : kFlashLight, 1);
        reference.Start();
    }
    // The flash went in at index 0; deleting it there cannot miss.
    (void)DeleteChildAt(0, 1);

    if (!shell->IsKeyDown(kKeyOption)) return kHandledResult;
    CInspectorPanelMaker* maker = gInspectorPanelMaker.Get();
    CWidget* panel = maker ? maker->CreatePanel() : nullptr;
    if (!panel) return Refuse("Couldn't create pInfoBack widget");
    // The panel's look is settled before it is added; a failure there only spoils its look.
    (void)maker->SetFillColour(panel, kFlashLight);
    (void)panel->SetSize(600, 450, 1);
    panel->GetLayoutSpec()->xCentred = 1;
    panel->GetLayoutSpec()->yCentred = 1;
    (void)panel->SetVisible(1, 1);
    panel->SetOpaque(1);
    if (AddChild(panel, 1) != kSuccess) {
        delete panel;
        return Refuse("Couldn't add pInfoBack widget");
    }
    if (maker->BuildControls(panel, inspected) != kSuccess) {
        // Already refusing: the panel is found, since it was just added.
        (void)DeleteChild(panel, 1);
        return Refuse("Couldn't setup information about widget");
    }
    // A panel the capture stack cannot take still shows and closes by its own button.
    (void)PushCapture(panel);
    return kHandledResult;
}
