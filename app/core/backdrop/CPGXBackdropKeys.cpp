// The main backdrop's keyboard shortcuts and the hold loop of the 'H' and 'V' keys.

#include <algorithm>

#include "app/core/CoreMessages.h"
#include "app/core/app/CPGXApp.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/core/backdrop/Shortcut.h"
#include "app/core/stencil/CStencilHandle.h"
#include "app/paint/PaintMessages.h"
#include "app/tools/ToolMessages.h"
#include "app/tools/base/CToolBase.h"
#include "framework/shell/CAppMac.h"

namespace {

// Reads the modifiers from the live keyboard state at the moment of the call, not from the key
// event. Command, Shift and Option each set one bit in the result. If the application is absent or
// is not a CAppMac, the cast gives null and the result is 0, so the press counts as unmodified.
uint8_t HeldModifiers() {
    uint8_t held = 0;
    if (auto* app = dynamic_cast<CAppMac*>(gApplication.Get())) {
        if (app->IsCommandDown()) held |= kHeldCommand;
        if (app->IsShiftDown()) held |= kHeldShift;
        if (app->IsOptionDown()) held |= kHeldOption;
    }
    return held;
}

// The key with the modifiers held now, in the interface's language.
KeyPress PressOf(int32_t key) { return KeyPress{key, HeldModifiers(), InterfaceLanguageId()}; }

// The tool is a template argument, so a table row can name a ready-made function and needs no
// capture. The result of the send is dropped and the key answers 0.
template <int32_t kTool>
int32_t SelectTool(CPGXBackdrop& backdrop, const KeyPress&) {
    Send(MsgTo::kBackbone, kMsgToolChanged, &backdrop, kTool);
    return 0;
}

// Sends the message to the backbone; the key's result is 0.
template <const auto& kMessage>
int32_t Tell(CPGXBackdrop& backdrop, const KeyPress&) {
    Send(MsgTo::kBackbone, kMessage, &backdrop);
    return 0;
}

int32_t Quit(CPGXBackdrop&, const KeyPress&) {
    if (CPGXApp* app = GetPGXApp()) app->Quit();
    return 0;
}

// Steps the value by the amount and keeps it within 0..1.
float Stepped(float value, float step) { return std::clamp(value + step, 0.0f, 1.0f); }

// Shift makes the step ten times larger, and the other modifiers do not change it. Together with
// Stepped, 0.95 raised with Shift held gives 1.0 rather than 1.05, and 0.005 lowered without Shift
// gives 0.
float Step(const KeyPress& press) { return press.held & kHeldShift ? 0.1f : 0.01f; }

}  // namespace

// The span points into a static table, so it stays valid after the call and may be kept. The
// actions are lambdas without captures, so whatever they need must come through the backdrop and
// the press they are given. A row whose action is nullptr still claims its key: OnKeyDown reports
// the key as handled and does nothing.
std::span<const ShortcutRow> CPGXBackdrop::Shortcuts() {
    using Self = CPGXBackdrop;
    // The actions more than one row runs.
    // The copy's answer: a failure it did not tell itself is told as from the menu.
    static constexpr auto CopyCurrentLayer = [](Self& b, const KeyPress&) {
        // The backdrop keeps no copy of the current layer's number, so the backbone is asked for
        // it on each press.
        int32_t layer = 0;
        Query(MsgTo::kBackbone, kMsgSelectLayer, &b, &layer);
        return Send(MsgTo::kBackbone, kMsgCopyLayer, &b, layer);
    };
    // The cast and the comma drop the command's own result, so the key answers 0 whether or not
    // the export worked. Other rows written this way behave the same.
    static constexpr auto Export = [](Self& b, const KeyPress&) { return (void)b.ExportImage(), 0; };
    static constexpr auto OpenImage = [](Self& b, const KeyPress&) { return (void)b.OpenImageFile(0), 0; };
    // Unless every pane is hidden, the docked panes in the placement Tab takes them out
    // of next go to the other one.
    static constexpr auto ToggleDockedPlacement = [](Self& b, const KeyPress&) {
        // Example: with the toggle at 0, docked panes in placements 0, 1, 0 are all asked to go to
        // 1, and the toggle becomes 1. The next press asks all three to go to 0, so panes that
        // began apart move together from then on.
        if (b.panesHidden) return 0;
        const int32_t other = b.dockedPlacementToggle ? 0 : 1;
        const zCArray<CBackdropPane*>& docked = b.panes_.Docked();
        for (int32_t i = 0; i < docked.size; ++i)
            // pane layout is best effort: a pane that cannot move keeps its place
            if (docked.data[i]->GetPlacement() == b.dockedPlacementToggle) (void)docked.data[i]->SetPlacement(other, 1);
        // Changed after the loop, because the loop compares each pane with the old value. It
        // changes even when no pane moved, so the next press works in the opposite direction.
        b.dockedPlacementToggle = other;
        return 0;
    };
    static constexpr auto StartSprite = [](Self& b, const KeyPress&) { return b.sprite_.Start(), 0; };
    static constexpr auto NewLayer = [](Self& b, const KeyPress&) {
        CBackdropStateGuard guard(&b);
        const int32_t r = Send(MsgTo::kBackbone, kMsgNewLayer, &b, 0);
        if (r == 0) {
            // The guard is restored before Present, so the repaint starts from the restored state.
            // This happens when the message answered 0; any other answer skips both calls and is
            // returned as the key's result.
            guard.Restore();
            (void)b.Present();  // repainting is best effort: a missed mark is redrawn with the next change
        }
        return r;
    };
    // The 0 is what AnswerSavePrompt passes after a completed save; it passes 1 when the user
    // chose not to save. A fresh request from the keyboard therefore must not use 1. The same
    // holds for OpenPainting and OpenImageFile.
    static constexpr auto NewPainting = [](Self& b, const KeyPress&) { return (void)b.ShowNewFilePane(0), 0; };
    static constexpr auto OpenPaintingFile = [](Self& b, const KeyPress&) { return (void)b.OpenPainting(nullptr, 0), 0; };
    static constexpr auto Print = [](Self& b, const KeyPress&) {
        // Updates the cursor for no widget before the print message goes out. OnHeartbeat calls
        // the same method with a widget and forces the update.
        b.cursorManager.UpdateCursor(nullptr, nullptr, 0);
        Send(MsgTo::kBackbone, kMsgPrint, &b, 0);
        return 0;
    };
    static constexpr auto OpenReference = [](Self& b, const KeyPress&) { return (void)b.OpenReferenceImage(nullptr), 0; };
    // Nothing depends on the outcome here. AnswerSavePrompt uses the overload with a third
    // argument, because it must know whether the work reached a file before it goes on.
    static constexpr auto Save = [](Self& b, const KeyPress&) { return (void)b.SavePainting(0, nullptr), 0; };
    static constexpr auto ChooseTracing = [](Self& b, const KeyPress&) { return (void)b.ChooseTracingImage(), 0; };
    static constexpr auto ShowUpdate = [](Self& b, const KeyPress&) { return (void)b.ShowUpdatePane(), 0; };
    // Undo and redo are told as the menus tell them.
    static constexpr auto StepBack = [](Self& b, const KeyPress&) { return (void)StepHistory(&b, 1), 0; };
    // The second argument of StepHistory picks the direction: 1 undoes and 0 redoes.
    static constexpr auto StepForward = [](Self& b, const KeyPress&) { return (void)StepHistory(&b, 0), 0; };
    static constexpr auto PasteLayer = [](Self&, const KeyPress&) {
        return (void)Send(MsgTo::kBackbone, kMsgPasteLayer, nullptr), 0;
    };
    // Serves both arrow keys: Left lowers the size and any other key given to it raises it. The
    // size is read from the backbone, stepped within 0..1 and sent back by address. Example: 0.5
    // with Shift and Left becomes 0.4.
    static constexpr auto StepToolSize = [](Self& b, const KeyPress& press) {
        float size = 0.0f;
        Query(MsgTo::kBackbone, kMsgToolSize, &b, &size);
        size = Stepped(size, press.key == kKeyLeftArrow ? -Step(press) : Step(press));
        Send(MsgTo::kBackbone, kMsgToolSize, &b, &size);
        return 0;
    };
    // Up passes 1 and Down passes 0, so one action serves both rows.
    static constexpr auto AdjacentLayer = [](Self& b, const KeyPress& press) {
        return (void)b.SelectAdjacentLayer(press.key == kKeyUpArrow ? 1 : 0, 1), 0;
    };
    // The current tool's property the Up and Down keys step; the panes follow it.
    static constexpr auto StepKeyProperty = [](Self& b, const KeyPress& press) {
        // The id has to be filled in before the query, since it says which property is meant. The
        // same struct then carries the stepped value back.
        CToolPropertyValue property{kKeyStepPropertyId, 0.0f};
        Query(MsgTo::kBackbone, kMsgToolProperty, &b, &property);
        property.value = Stepped(property.value, press.key == kKeyUpArrow ? Step(press) : -Step(press));
        Send(MsgTo::kBackbone, kMsgToolProperty, &b, &property);
        // Sent after the new value has been set, so a pane that reads the property in response
        // finds the stepped value. The result of this last send becomes the key's answer.
        return Send(MsgTo::kBackbone, kMsgToolPropertyStepped, nullptr);
    };
    // Every stencil shown when fewer are visible than hidden, else every one hidden.
    static constexpr auto ShowOrHideEveryStencil = [](Self& b, const KeyPress&) {
        int32_t count = 0;
        // Without a count there is nothing to compare, so the stencils are left as they are.
        if (Query(MsgTo::kRoot, kMsgStencilCount, &b, &count) != 0) return 0;
        int32_t visible = 0;
        int32_t hidden = 0;
        for (int32_t i = 0; i < count; ++i) {
            CStencilQuery query{i, nullptr};
            Query(MsgTo::kRoot, kMsgStencilAt, &b, &query);
            // An index that yields no stencil counts as neither visible nor hidden, so it does not
            // sway the choice below.
            if (!query.stencil) continue;
            // Example: 1 visible and 3 hidden shows them all, while 3 visible and 1 hidden hides
            // them all. A tie such as 2 and 2 also hides them, because the comparison is strict.
            if (query.stencil->IsVisible())
                ++visible;
            else
                ++hidden;
        }
        (void)b.ShowAllStencils(visible < hidden ? 1 : 0);  // a command tells the user of its own failure; the key or message wants no answer
        return 0;
    };
    // Where a key has several rows, the one for any modifiers and any language comes after the
    // narrower ones. Keep that order when adding a row: to a lookup that takes the first match, a
    // general row placed earlier would hide the narrower rows below it.
    static constexpr ShortcutRow kRows[] = {
        {KeyCode('0'), kAnyModifiers, kAnyLanguage, SelectTool<kToolInkPen>},
        {KeyCode('1'), kCommand, kAnyLanguage, [](Self& b, const KeyPress&) { return (void)b.ShowAboutPane(), 0; }},
        {KeyCode('1'), kAnyModifiers, kAnyLanguage, SelectTool<kToolOilBrush>},
        {KeyCode('2'), kAnyModifiers, kAnyLanguage, SelectTool<kToolPencil>},
        {KeyCode('3'), kAnyModifiers, kAnyLanguage, SelectTool<kToolPaletteKnife>},
        {KeyCode('4'), kAnyModifiers, kAnyLanguage, SelectTool<kToolAirbrush>},
        {KeyCode('5'), kAnyModifiers, kAnyLanguage, SelectTool<kToolChalk>},
        {KeyCode('6'), kAnyModifiers, kAnyLanguage, SelectTool<kToolGlitter>},
        {KeyCode('7'), kAnyModifiers, kAnyLanguage, SelectTool<kToolPaintRoller>},
        {KeyCode('8'), kAnyModifiers, kAnyLanguage, SelectTool<kToolPaintTube>},
        {KeyCode('9'), kAnyModifiers, kAnyLanguage, SelectTool<kToolSampler>},
        {KeyCode('/'), kAnyModifiers, kAnyLanguage, Tell<kMsgHalfTurn>},
        {KeyCode('?'), kAnyModifiers, kAnyLanguage, Tell<kMsgHalfTurn>},
        {Letter('d'), kAnyModifiers, kAnyLanguage, Tell<kMsgFitPage>},
        {Letter('f'), kAnyModifiers, kAnyLanguage, [](Self& b, const KeyPress&) { return (void)b.ToggleStencilPicker(), 0; }},
        // A letter with Command acts as its Control code does with any modifiers.
        {Letter('c'), kCommand, kAnyLanguage, CopyCurrentLayer},
        {KeyCode(ControlKey('c')), kAnyModifiers, kAnyLanguage, CopyCurrentLayer},
        {Letter('c'), kAnyModifiers, kAnyLanguage,
         [](Self& b, const KeyPress&) {
             b.cursorManager.SetOutlineHidden(b.cursorManager.outlineHidden ? 0 : 1);
             return 0;
         }},
        {Letter('e'), kCommand, kAnyLanguage, Export},
        {KeyCode(ControlKey('e')), kAnyModifiers, kAnyLanguage, Export},
        {Letter('i'), kCommand, kAnyLanguage, OpenImage},
        {KeyCode(kKeyTab), kCommand, kAnyLanguage, OpenImage},
        {Letter('i'), kAnyModifiers, kAnyLanguage, ToggleDockedPlacement},
        {KeyCode(kKeyTab), kAnyModifiers, kAnyLanguage, ToggleDockedPlacement},
        {Letter('k'), kCommand, kAnyLanguage, StartSprite},
        {KeyCode(ControlKey('k')), kAnyModifiers, kAnyLanguage, StartSprite},
        {Letter('l'), kCommand, kAnyLanguage, NewLayer},
        {KeyCode(ControlKey('l')), kAnyModifiers, kAnyLanguage, NewLayer},
        {Letter('m'), kNoCommand, kAnyLanguage, SelectTool<kToolMove>},
        {Letter('m'), kAnyModifiers, kAnyLanguage, nullptr},
        {Letter('n'), kCommand, kAnyLanguage, NewPainting},
        {KeyCode(ControlKey('n')), kAnyModifiers, kAnyLanguage, NewPainting},
        {Letter('o'), kCommand, kAnyLanguage, OpenPaintingFile},
        {KeyCode(ControlKey('o')), kAnyModifiers, kAnyLanguage, OpenPaintingFile},
        // Control-P alone asks for Command as well.
        {Letter('p'), kCommand, kAnyLanguage, Print},
        {KeyCode(ControlKey('p')), kCommand, kAnyLanguage, Print},
        {KeyCode(ControlKey('q')), kAnyModifiers, kAnyLanguage, Quit},
        {Letter('r'), kCommand, kAnyLanguage, OpenReference},
        {KeyCode(ControlKey('r')), kAnyModifiers, kAnyLanguage, OpenReference},
        {Letter('r'), kAnyModifiers, kAnyLanguage, SelectTool<kToolRotate>},
        {Letter('s'), kCommand, kAnyLanguage, Save},
        {KeyCode(ControlKey('s')), kAnyModifiers, kAnyLanguage, Save},
        {Letter('s'), kAnyModifiers, kAnyLanguage, [](Self& b, const KeyPress&) { return (void)b.ToggleSwatchFloater(), 0; }},
        {Letter('t'), kCommand, kAnyLanguage, ChooseTracing},
        {KeyCode(ControlKey('t')), kAnyModifiers, kAnyLanguage, ChooseTracing},
        {Letter('t'), kAnyModifiers, kAnyLanguage,
         [](Self& b, const KeyPress&) { return (void)Send(MsgTo::kBackbone, kMsgShowTracingImage, &b, 2), 0; }},
        {Letter('u'), kCommand, kAnyLanguage, ShowUpdate},
        {KeyCode(ControlKey('u')), kAnyModifiers, kAnyLanguage, ShowUpdate},
        {Letter('v'), kCommand, kAnyLanguage, PasteLayer},
        {KeyCode(ControlKey('v')), kAnyModifiers, kAnyLanguage, PasteLayer},
        {Letter('v'), kAnyModifiers, kAnyLanguage,
         [](Self& b, const KeyPress&) { return (void)b.RunHoldLoop(kMsgMirrorVertical, kHoldKeyV), 0; }},
        {Letter('h'), kAnyModifiers, kAnyLanguage,
         [](Self& b, const KeyPress&) { return (void)b.RunHoldLoop(kMsgMirrorHorizontal, kHoldKeyH), 0; }},
        {Letter('y'), kCommand, kAnyLanguage, StepForward},
        {KeyCode(ControlKey('y')), kAnyModifiers, kAnyLanguage, StepForward},
        {Letter('z'), kShiftCommand, kAnyLanguage, StepForward},
        {Letter('z'), kCommand, kAnyLanguage, StepBack},
        {KeyCode(ControlKey('z')), kShift, kAnyLanguage, StepForward},
        {KeyCode(ControlKey('z')), kAnyModifiers, kAnyLanguage, StepBack},
        {Letter('z'), kAnyModifiers, kAnyLanguage, SelectTool<kToolZoom>},
        // Letters whose only row needs Command: taken, and nothing happens.
        {Letter('e'), kAnyModifiers, kAnyLanguage, nullptr},
        {Letter('k'), kAnyModifiers, kAnyLanguage, nullptr},
        {Letter('l'), kAnyModifiers, kAnyLanguage, nullptr},
        {Letter('n'), kAnyModifiers, kAnyLanguage, nullptr},
        {Letter('o'), kAnyModifiers, kAnyLanguage, nullptr},
        {Letter('p'), kAnyModifiers, kAnyLanguage, nullptr},
        {KeyCode(ControlKey('p')), kAnyModifiers, kAnyLanguage, nullptr},
        {Letter('u'), kAnyModifiers, kAnyLanguage, nullptr},
        {Letter('y'), kAnyModifiers, kAnyLanguage, nullptr},
        {KeyCode(kKeyEscape), kAnyModifiers, kAnyLanguage,
         [](Self& b, const KeyPress&) {
             // The stencil picker, open beside the painting, closes as a pane does.
             CBackdropPane* picker = b.Pane(CPaneKind::kStencilPicker);
             // Returns at once, so one Escape closes the picker and leaves hidden panes hidden. It
             // takes a second press to bring those back.
             if (picker && picker->IsShown()) return (void)picker->Hide(1, 1, 0, 0), 0;
             // The test makes Escape act on the panes just when they are hidden. Return calls the
             // same toggle without a test, so it works from either state.
             if (b.panesHidden) (void)b.ToggleAllPanes(1);  // a command tells the user of its own failure; the key or message wants no answer
             return 0;
         }},
        {KeyCode(kKeyReturn), kAnyModifiers, kAnyLanguage, [](Self& b, const KeyPress&) { return (void)b.ToggleAllPanes(1), 0; }},
        // The keys the language's keyboard moves.
        {KeyCode('+'), kShiftCommand, kLayoutLanguageId, Tell<kMsgZoomIn>},
        {KeyCode('+'), kAnyModifiers, kLayoutLanguageId, nullptr},
        {KeyCode('+'), kAnyModifiers, kAnyLanguage, Tell<kMsgZoomIn>},
        {KeyCode('-'), kAnyModifiers, kGermanLanguageId, Tell<kMsgZoomOut>},
        {KeyCode('-'), kCommand, kAnyLanguage, Tell<kMsgZoomOut>},
        {KeyCode('-'), kAnyModifiers, kAnyLanguage, SelectTool<kToolCrayon>},
        {KeyCode('='), kShift, kLayoutLanguageId, SelectTool<kToolCrayon>},
        {KeyCode('='), kAnyModifiers, kLayoutLanguageId, SelectTool<kToolEraser>},
        {KeyCode('='), kAnyModifiers, kGermanLanguageId, nullptr},
        {KeyCode('='), kCommand, kAnyLanguage, Tell<kMsgZoomIn>},
        {KeyCode('='), kAnyModifiers, kAnyLanguage, SelectTool<kToolEraser>},
        {KeyCode(kKeyApostrophe), kAnyModifiers, kGermanLanguageId, SelectTool<kToolEraser>},
        {KeyCode(kKeyApostrophe), kAnyModifiers, kAnyLanguage, nullptr},
        {KeyCode(kKeyCaret), kAnyModifiers, kLayoutLanguageId, SelectTool<kToolEraser>},
        {KeyCode(kKeyCaret), kAnyModifiers, kAnyLanguage, nullptr},
        {KeyCode(kKeyTilde), kAnyModifiers, kLayoutLanguageId, SelectTool<kToolEraser>},
        {KeyCode(kKeyTilde), kAnyModifiers, kAnyLanguage, nullptr},
        {KeyCode(kKeySharpS), kAnyModifiers, kGermanLanguageId, SelectTool<kToolCrayon>},
        {KeyCode(kKeySharpS), kAnyModifiers, kAnyLanguage, nullptr},
        // The tool's size, and the property the Up and Down keys step; with Command
        // Up and Down move through the layers.
        {KeyCode(kKeyLeftArrow), kNoCommand, kAnyLanguage, StepToolSize},
        {KeyCode(kKeyLeftArrow), kAnyModifiers, kAnyLanguage, nullptr},
        {KeyCode(kKeyRightArrow), kNoCommand, kAnyLanguage, StepToolSize},
        {KeyCode(kKeyRightArrow), kAnyModifiers, kAnyLanguage, nullptr},
        {KeyCode(kKeyUpArrow), kCommand, kAnyLanguage, AdjacentLayer},
        {KeyCode(kKeyUpArrow), kAnyModifiers, kAnyLanguage, StepKeyProperty},
        {KeyCode(kKeyDownArrow), kCommand, kAnyLanguage, AdjacentLayer},
        {KeyCode(kKeyDownArrow), kAnyModifiers, kAnyLanguage, StepKeyProperty},
        {KeyCode(kKeyPageUp), kAnyModifiers, kAnyLanguage,
         [](Self& b, const KeyPress&) { return Send(MsgTo::kBackbone, kMsgZoomIn, &b); }},
        {KeyCode(kKeyPageDown), kAnyModifiers, kAnyLanguage,
         [](Self& b, const KeyPress&) { return Send(MsgTo::kBackbone, kMsgZoomOut, &b); }},
        {KeyCode(kKeyF1), kAnyModifiers, kAnyLanguage, [](Self& b, const KeyPress&) { return (void)b.OpenHelpDocument(), 0; }},
        {KeyCode(kKeyF4), kOption, kAnyLanguage, Quit},
        {KeyCode(kKeyF4), kAnyModifiers, kAnyLanguage, nullptr},
        {KeyCode(kKeyF5), kAnyModifiers, kAnyLanguage,
         [](Self& b, const KeyPress&) {
             // The lighting state comes back as the query's return value, not through a pointer as
             // in the size and property actions. An answer of 0 sends 1, and any other answer
             // sends 0.
             const int32_t lighting = Query(MsgTo::kBackbone, kMsgLighting, &b, 1);
             Send(MsgTo::kBackbone, kMsgLighting, &b, lighting == 0 ? 1 : 0);
             return 0;
         }},
        {KeyCode(kKeyF6), kAnyModifiers, kAnyLanguage, ShowOrHideEveryStencil},
        {KeyCode(kKeyF7), kAnyModifiers, kAnyLanguage, nullptr},
        {KeyCode(kKeyF8), kAnyModifiers, kAnyLanguage, nullptr},
        {KeyCode(kKeyF11), kAnyModifiers, kAnyLanguage, nullptr},
    };
    return kRows;
}

int32_t CPGXBackdrop::OnKeyDown(zHandledCell* handled, int32_t key) {
    // Set before anything else, so the early return below also reports the key as handled. The
    // cast to CWidget comes first because a base class may sit at a different address than the
    // whole object, and the cell must hold the widget's address.
    if (handled) *handled = reinterpret_cast<zHandledCell>(static_cast<CWidget*>(this));
    // While the sprite is on, any key stops it and is used up by that. A shortcut pressed then
    // does not run and has to be pressed again.
    if (sprite_.IsOn()) {
        StopWalkingSprite();
        return 0;
    }
    // The press is built once, so the lookup and the action see the same modifiers even if a key
    // is released in between.
    const KeyPress press = PressOf(key);
    const ShortcutRow* row = FindShortcut(Shortcuts(), press);
    if (!row) {
        // No row wants this key, so the claim made at the top is withdrawn.
        if (handled) *handled = 0;
        return 0;
    }
    // A row without an action leaves the claim standing and answers 0. Example: 'e' without
    // Command is taken here and nothing happens.
    return row->action ? row->action(*this, press) : 0;
}

// True when a row matches and has no action, as for F7. It is false both for a key with no row and
// for one that runs something, such as 'h'. The modifiers are read afresh, so the answer holds for
// the moment of the call.
bool CPGXBackdrop::TakesKeyAsNothing(int32_t key) {
    const ShortcutRow* row = FindShortcut(Shortcuts(), PressOf(key));
    return row && !row->action;
}

// Flips a backbone flag for as long as the key is down, then flips it back. It does not return
// until the key is released or the application quits, and it handles events meanwhile, so other
// code of the backdrop can run inside this call. The message must accept an int32_t by address
// both as a query and as a send.
zResult CPGXBackdrop::RunHoldLoop(uint32_t message, int32_t keyCode) {
    // The loop below handles events, so a repeat of the held key, or the other hold key, can lead
    // back here. Such a nested call leaves without touching the flag; otherwise it would flip it
    // again in the middle of the hold.
    if (holdKeyGuard) return kSuccess;
    const int32_t savedGuard = holdKeyGuard;
    holdKeyGuard = 1;
    // With no such application the loop is skipped, and the flag is flipped and put straight back.
    auto* app = dynamic_cast<CAppMac*>(gApplication.Get());

    int32_t flag = 0;
    QueryBackbone(message, this, reinterpret_cast<intptr_t>(&flag));
    // Flips whatever state was found, so the hold also works when the flag was already set: 0
    // becomes 1 during the hold and returns to 0, while 1 becomes 0 and returns to 1.
    flag = flag == 0 ? 1 : 0;
    SendToBackbone(message, this, reinterpret_cast<intptr_t>(&flag));

    CBackdropPane* picker = Pane(CPaneKind::kColourPicker);
    CWidget* captured = picker ? picker->GetRootWidget() : nullptr;
    // Remembers whether the push succeeded, so that the pop after the loop matches it. Without a
    // picker, without its root widget or after a failed push, nothing is popped.
    const bool pushed = captured && PushCapture(captured) == kSuccess;
    // The 0 here pairs with the 1 sent after the loop. Do not add a return between the two, or the
    // bracket, the capture, the flag and the guard would be left as they are during the hold.
    Send(MsgTo::kBackbone, kMsgOperationBracket, this, 0);

    // The key's release arrives as an event: wait for events rather than spin.
    // a pass reports its failures through its own handlers; the loop goes on
    while (app && !app->IsQuitting() && app->IsKeyDown(keyCode)) (void)app->WaitForEvents(kHoldWaitMs);

    if (pushed) PopCapture();
    // Works from the local value and does not ask again, so a change made to the flag during the
    // hold is overwritten by the state found at the start.
    flag = flag == 0 ? 1 : 0;
    SendToBackbone(message, this, reinterpret_cast<intptr_t>(&flag));
    Send(MsgTo::kBackbone, kMsgOperationBracket, this, 1);
    // Runs while the guard is still set, so presses of a hold key that queued up during the hold
    // are used up here and do not start another loop.
    if (app) (void)app->ProcessEvents();  // a pass reports its failures through its own handlers; the loop goes on
    // Must stay last: from here on a new press can start a hold. The saved value is 0, since a set
    // guard returns at the top.
    holdKeyGuard = savedGuard;
    return kSuccess;
}
