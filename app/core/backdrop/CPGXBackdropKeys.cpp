// The main backdrop's keyboard shortcuts and the hold loop of the 'H' and 'V' keys.

#include <algorithm>

#include "app/core/CoreMessages.h"
#include "app/core/app/CPGXApp.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/core/stencil/CStencilHandle.h"
#include "app/paint/PaintMessages.h"
#include "app/tools/ToolMessages.h"
#include "app/tools/base/CToolBase.h"
#include "framework/shell/CAppMac.h"

namespace {

// Key codes as the window's key events give them.
enum : int32_t {
    kKeyTab = 9,
    kKeyReturn = 13,
    kKeyEscape = 27,
    kKeyApostrophe = 39,
    kKeyCaret = 94,
    kKeyTilde = 126,
    kKeySharpS = -33,
    kKeyF1 = -248,
    kKeyF4 = -245,
    kKeyF5 = -244,
    kKeyF6 = -243,
    kKeyF7 = -242,
    kKeyF8 = -241,
    kKeyF11 = -238,
    kKeyPageUp = -250,
    kKeyPageDown = -249,
    kKeyLeft = -256,
    kKeyRight = -255,
    kKeyUp = -254,
    kKeyDown = -253,
};

// Control with a letter arrives as the letter's place in the alphabet.
constexpr int32_t Control(char letter) { return letter - 'a' + 1; }

// The two language ids whose keyboards move some keys.
constexpr uint32_t kGermanLanguageId = 0xB2D05E28;
constexpr uint32_t kLayoutLanguageId = 0xB2D05E2C;

// The tools of the digits '2' to '9'.
constexpr int32_t kDigitTools[] = {4901, 4905, 4914, 4903, 4913, 4915, 4908, 4909};

struct Modifiers {
    bool command = false;
    bool shift = false;
    bool option = false;
};

Modifiers HeldModifiers() {
    Modifiers held;
    if (auto* app = dynamic_cast<CAppMac*>(gApplication.Get())) {
        held.command = app->IsCommandDown() != 0;
        held.shift = app->IsShiftDown() != 0;
        held.option = app->IsOptionDown() != 0;
    }
    return held;
}

uint32_t InterfaceLanguage() {
    CPGXApp* app = GetPGXApp();
    return app ? app->languageId : kFirstLanguageId;
}

void SelectTool(zCCmdTarget* sender, int32_t tool) { Send(MsgTo::kBackbone, kMsgToolChanged, sender, tool); }

// Steps the value by the amount and keeps it within 0..1.
float Stepped(float value, float step) { return std::clamp(value + step, 0.0f, 1.0f); }

bool Is(int32_t key, char letter) { return key == letter || key == letter - 'a' + 'A'; }

}  // namespace

int32_t CPGXBackdrop::OnKeyDown(zHandledCell* handled, int32_t key) {
    if (handled) *handled = reinterpret_cast<zHandledCell>(static_cast<CWidget*>(this));
    if (spriteState != 0) {
        StopWalkingSprite();
        return 0;
    }
    const Modifiers held = HeldModifiers();
    const uint32_t language = InterfaceLanguage();
    // A letter with the command key, or its Control code.
    const auto commanded = [&](char letter) { return (Is(key, letter) && held.command) || key == Control(letter); };

    if (key == '0') {
        SelectTool(this, 4904);
    } else if (key == '1') {
        if (held.command)
            (void)ShowAboutPane();  // a command tells the user of its own failure; the key or message wants no answer
        else
            SelectTool(this, 4900);
    } else if (key >= '2' && key <= '9') {
        SelectTool(this, kDigitTools[key - '2']);
    } else if (key == '/' || key == '?') {
        Send(MsgTo::kBackbone, kMsgHalfTurn, this);
    } else if (Is(key, 'd')) {
        Send(MsgTo::kBackbone, kMsgFitPage, this);
    } else if (Is(key, 'f')) {
        (void)ToggleStencilPicker();  // a command tells the user of its own failure; the key or message wants no answer
    } else if (commanded('c')) {
        int32_t layer = 0;
        Query(MsgTo::kBackbone, kMsgSelectLayer, this, &layer);
        Send(MsgTo::kBackbone, kMsgCopyLayer, this, layer);
    } else if (Is(key, 'c')) {
        cursorManager.SetOutlineHidden(cursorManager.outlineHidden ? 0 : 1);
    } else if (commanded('e')) {
        (void)ExportImage();  // a command tells the user of its own failure; the key or message wants no answer
    } else if (Is(key, 'i') || key == kKeyTab) {
        if (held.command) {
            (void)OpenImageFile(0);
        } else if (!panesHidden) {
            const int32_t other = dockedPlacementToggle ? 0 : 1;
            for (int32_t i = 0; i < paneList.size; ++i)
                // pane layout is best effort: a pane that cannot move keeps its place
                if (paneList.data[i]->GetPlacement() == dockedPlacementToggle) (void)paneList.data[i]->SetPlacement(other, 1);
            dockedPlacementToggle = other;
        }
    } else if (commanded('k')) {
        StartWalkingSprite();
    } else if (commanded('l')) {
        CBackdropStateGuard guard(this);
        const int32_t r = Send(MsgTo::kBackbone, kMsgNewLayer, this, 0);
        if (r == 0) {
            guard.Restore();
            (void)Present();  // repainting is best effort: a missed mark is redrawn with the next change
        }
        return r;
    } else if (Is(key, 'm')) {
        if (!held.command) SelectTool(this, 4910);
    } else if (commanded('n')) {
        (void)ShowNewFilePane(0);  // a command tells the user of its own failure; the key or message wants no answer
    } else if (commanded('o')) {
        (void)OpenPainting(nullptr, 0);
    } else if ((Is(key, 'p') || key == Control('p')) && held.command) {
        cursorManager.UpdateCursor(nullptr, nullptr, 0);
        Send(MsgTo::kBackbone, kMsgBackbone0009, this, 0);
    } else if (key == Control('q')) {
        if (CPGXApp* app = GetPGXApp()) app->Quit();
    } else if (commanded('r')) {
        // a command tells the user of its own failure; the key or message wants no answer
        (void)OpenReferenceImage(nullptr);
    } else if (Is(key, 'r')) {
        SelectTool(this, 4911);
    } else if (commanded('s')) {
        // a command tells the user of its own failure; the key or message wants no answer
        (void)SavePainting(0, nullptr);
    } else if (Is(key, 's')) {
        (void)ToggleSwatchFloater();
    } else if (commanded('t')) {
        (void)ChooseTracingImage();
    } else if (Is(key, 't')) {
        Send(MsgTo::kBackbone, kMsgShowTracingImage, this, 2);
    } else if (commanded('u')) {
        (void)ShowUpdatePane();  // a command tells the user of its own failure; the key or message wants no answer
    } else if (commanded('v')) {
        Send(MsgTo::kBackbone, kMsgPasteLayer, nullptr);
    } else if (Is(key, 'v')) {
        // a command tells the user of its own failure; the key or message wants no answer
        (void)RunHoldLoop(kMsgMirrorVertical, kHoldKeyV);
    } else if (Is(key, 'h')) {
        (void)RunHoldLoop(kMsgMirrorHorizontal, kHoldKeyH);
    } else if (commanded('y')) {
        Send(MsgTo::kBackbone, kMsgBackbone0008, this);
    } else if (commanded('z')) {
        if (held.shift)
            Send(MsgTo::kBackbone, kMsgBackbone0008, this);
        else
            Send(MsgTo::kBackbone, kMsgNotify0007, this);
    } else if (Is(key, 'z')) {
        SelectTool(this, 4912);
    } else if (Is(key, 'e') || Is(key, 'k') || Is(key, 'l') || Is(key, 'n') || Is(key, 'o') || Is(key, 'p') ||
               key == Control('p') || Is(key, 'u') || Is(key, 'y')) {
        // Their only row needs the command key: taken, and nothing happens.
    } else if (key == kKeyEscape) {
        // a command tells the user of its own failure; the key or message wants no answer
        if (panesHidden) (void)ToggleAllPanes(1);
    } else if (key == kKeyReturn) {
        (void)ToggleAllPanes(1);
    } else if (key == '+') {
        if (language != kLayoutLanguageId || (held.shift && held.command)) Send(MsgTo::kBackbone, kMsgZoomIn, this);
    } else if (key == '-') {
        if (language == kGermanLanguageId || held.command)
            Send(MsgTo::kBackbone, kMsgZoomOut, this);
        else
            SelectTool(this, 4902);
    } else if (key == '=') {
        // Taken but without effect on the German layout.
        if (language == kLayoutLanguageId)
            SelectTool(this, held.shift ? 4902 : 4906);
        else if (language != kGermanLanguageId && held.command)
            Send(MsgTo::kBackbone, kMsgZoomIn, this);
        else if (language != kGermanLanguageId)
            SelectTool(this, 4906);
    } else if (key == kKeyApostrophe) {
        if (language == kGermanLanguageId) SelectTool(this, 4906);
    } else if (key == kKeyCaret || key == kKeyTilde) {
        if (language == kLayoutLanguageId) SelectTool(this, 4906);
    } else if (key == kKeySharpS) {
        if (language == kGermanLanguageId) SelectTool(this, 4902);
    } else if (key == kKeyLeft || key == kKeyRight) {
        if (!held.command) {
            float size = 0.0f;
            Query(MsgTo::kBackbone, kMsgToolSize, this, &size);
            const float step = held.shift ? 0.1f : 0.01f;
            size = Stepped(size, key == kKeyLeft ? -step : step);
            Send(MsgTo::kBackbone, kMsgToolSize, this, &size);
        }
    } else if (key == kKeyUp || key == kKeyDown) {
        if (held.command) {
            // a command tells the user of its own failure; the key or message wants no answer
            (void)SelectAdjacentLayer(key == kKeyUp ? 1 : 0, 1);
        } else {
            CToolPropertyValue property{kKeyStepPropertyId, 0.0f};
            Query(MsgTo::kBackbone, kMsgToolProperty, this, &property);
            const float step = held.shift ? 0.1f : 0.01f;
            property.value = Stepped(property.value, key == kKeyUp ? step : -step);
            Send(MsgTo::kBackbone, kMsgToolProperty, this, &property);
            return Send(MsgTo::kBackbone, kMsgPane1038, nullptr);
        }
    } else if (key == kKeyPageUp) {
        return Send(MsgTo::kBackbone, kMsgZoomIn, this);
    } else if (key == kKeyPageDown) {
        return Send(MsgTo::kBackbone, kMsgZoomOut, this);
    } else if (key == kKeyF1) {
        (void)OpenHelpDocument();  // a command tells the user of its own failure; the key or message wants no answer
    } else if (key == kKeyF4) {
        if (held.option)
            if (CPGXApp* app = GetPGXApp()) app->Quit();
    } else if (key == kKeyF5) {
        const int32_t lighting = Query(MsgTo::kBackbone, kMsgLighting, this, 1);
        Send(MsgTo::kBackbone, kMsgLighting, this, lighting == 0 ? 1 : 0);
    } else if (key == kKeyF6) {
        int32_t count = 0;
        if (Query(MsgTo::kRoot, kMsgNotify1083, this, &count) == 0) {
            int32_t visible = 0;
            int32_t hidden = 0;
            for (int32_t i = 0; i < count; ++i) {
                CStencilQuery query{i, nullptr};
                Query(MsgTo::kRoot, kMsgNotify1084, this, &query);
                if (!query.stencil) continue;
                if (query.stencil->IsVisible())
                    ++visible;
                else
                    ++hidden;
            }
            // a command tells the user of its own failure; the key or message wants no answer
            (void)ShowAllStencils(visible < hidden ? 1 : 0);
        }
    } else if (key == kKeyF7 || key == kKeyF8 || key == kKeyF11) {
        // Taken, and nothing happens.
    } else {
        if (handled) *handled = 0;
        return 0;
    }
    return 0;
}

zResult CPGXBackdrop::RunHoldLoop(uint32_t message, int32_t keyCode) {
    if (holdKeyGuard) return kSuccess;
    const int32_t savedGuard = holdKeyGuard;
    holdKeyGuard = 1;
    auto* app = dynamic_cast<CAppMac*>(gApplication.Get());

    int32_t flag = 0;
    QueryBackbone(message, this, reinterpret_cast<intptr_t>(&flag));
    flag = flag == 0 ? 1 : 0;
    SendToBackbone(message, this, reinterpret_cast<intptr_t>(&flag));

    CBackdropPane* picker = Pane(CPaneKind::kColourPicker);
    CWidget* captured = picker ? picker->GetRootWidget() : nullptr;
    const bool pushed = captured && PushCapture(captured) == kSuccess;
    Send(MsgTo::kBackbone, kMsgViewChangeBracket, this, 0);

    // The key's release arrives as an event: wait for events rather than spin.
    // a pass reports its failures through its own handlers; the loop goes on
    while (app && !app->IsQuitting() && app->IsKeyDown(keyCode)) (void)app->WaitForEvents(kHoldWaitMs);

    if (pushed) PopCapture();
    flag = flag == 0 ? 1 : 0;
    SendToBackbone(message, this, reinterpret_cast<intptr_t>(&flag));
    Send(MsgTo::kBackbone, kMsgViewChangeBracket, this, 1);
    if (app) (void)app->ProcessEvents();  // a pass reports its failures through its own handlers; the loop goes on
    holdKeyGuard = savedGuard;
    return kSuccess;
}
