#pragma once
// The one-line text entry field: a text-image widget whose text child is what the user
// edits. It keeps a caret and an anchor (the selection lies between them), edits the
// text from keys, places the caret and selects words or everything with the mouse, can
// hold the text to a number, reports Enter and Esc as commands and exchanges text with
// the clipboard. It draws no text itself: the caret and the selection are pixels
// inverted over the finished drawing, and the text child slides sideways to keep the
// caret in view.
//
// Refused input is no error: a refused key is swallowed (0), a refused SetText
// answers kHandledResult and a refused paste does nothing (0).

#include <cstdint>

#include "framework/core/containers/zCArray.h"
#include "framework/core/text/zCString.h"
#include "framework/core/time/CTimeTrack.h"
#include "framework/core/time/CTimer.h"
#include "framework/text/widgets/CTxImWidget.h"

class zCCmdTarget;

// 'tewg'
constexpr uint32_t kTxEdWidgetClassTag = 0x74657767;

// Sent with p1 = the edit widget: Enter and Esc.
constexpr uint32_t kCmdWidget0003 = 0xF0000003;
constexpr uint32_t kCmdWidget0004 = 0xF0000004;
// The Edit menu's cut, copy and paste, sent by the window as messages to the focused
// widget.
constexpr uint32_t kCmdWidget000A = 0xF000000A;
constexpr uint32_t kCmdWidget000B = 0xF000000B;
constexpr uint32_t kCmdWidget000C = 0xF000000C;

class CTxEdWidget : public CTxImWidget {
public:
    struct CTxEdWidgetDataHolder : CTxImWidgetDataHolder {
        CPixel textColour = 0xFF000000u;
    };

    CTxEdWidget();
    ~CTxEdWidget() override;

    uint32_t GetClassTag() override { return kTxEdWidgetClassTag; }

    // Cut, copy and paste for their messages; 0 for any other id.
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;
    int32_t OnKeyDown(zHandledCell* handled, int32_t key) override;
    // Blinks the caret while this widget holds the window's key focus.
    int32_t OnHeartbeat() override;
    int32_t OnLeftDown(zHandledCell* handled, zCPoint* point) override;
    int32_t DispatchCommand(uint32_t id, intptr_t p1, intptr_t p2) override;
    // Takes the focus and selects all the text (a click takes it without selecting).
    void RequestFocus(int32_t announce) override;
    [[nodiscard]] zResult RedrawOpaqueArea(const zCRect& area, CImage* target, int32_t parentOpacity,
                                           zCRect& drawn) override;
    [[nodiscard]] zResult DrawTree(const zCRect& clip, CImage* target, int32_t parentOpacity) override;
    [[nodiscard]] zResult ReadData(zCStream* stream) override;

    // Replaces the whole text, which ends wholly selected; kHandledResult when refused
    // (the numeric rule, or longer than the maximum). Integer fields round a decimal
    // text.
    [[nodiscard]] zResult SetText(const zCString& text, int32_t layout, int32_t redraw) override;
    // Ignored: an edit field keeps no list.
    [[nodiscard]] zResult SetTextList(CTextList*) override { return kSuccess; }
    int32_t GetJustification() override { return justification; }
    // Places the text child: 0 left, 1 right, anything else centred.
    [[nodiscard]] zResult SetJustification(int32_t mode, int32_t layout, int32_t redraw) override;

    virtual void SetBlinkPeriod(int32_t milliseconds) { blink.duration = float(milliseconds); }
    virtual int32_t GetBlinkPeriod() { return int32_t(blink.duration); }
    [[nodiscard]] virtual zResult SelectAll(int32_t redraw);
    [[nodiscard]] virtual zResult ClearSelection(int32_t redraw);
    [[nodiscard]] virtual zResult Cut();
    [[nodiscard]] virtual zResult Copy();
    [[nodiscard]] virtual zResult Paste();
    // kHandledResult for an index past the caret places; the anchor follows unless extend
    // is set.
    [[nodiscard]] virtual zResult SetCaret(int32_t index, int32_t extend, int32_t redraw);
    // Stored only; the present text is not checked.
    virtual void SetNumeric(int32_t flag, int32_t reals) {
        numeric = flag;
        allowReals = reals;
    }
    // The text that typing the character would give; with updateCaret the caret and
    // anchor move behind it.
    [[nodiscard]] virtual zResult ComposeText(char16_t character, zCString* out, int32_t updateCaret);
    [[nodiscard]] virtual zResult InsertChar(char16_t character);
    // Backspace when backwards is 1, forward delete when 0.
    [[nodiscard]] virtual zResult DeleteChar(int32_t backwards);
    [[nodiscard]] virtual zResult RebuildCharPositions();
    // Inverts the selection, or the caret while its phase is 0, inside the area (parent
    // coordinates); kOutOfMemory when the target's pixels cannot be reached.
    [[nodiscard]] virtual zResult DrawCaret(const zCRect& area, CImage* target, int32_t opacity);
    // Marks the caret (and the selection) dirty; restart restarts the blink and presents.
    [[nodiscard]] virtual zResult RefreshCaret(int32_t restart);
    // Slides the text child so that the caret place stays 2 pixels inside the field.
    [[nodiscard]] virtual zResult ScrollToChar(int32_t index);
    // The navigation keys: arrows, Home, End, Page Up and Page Down.
    [[nodiscard]] virtual zResult MoveCaret(int32_t key);

    // The selected characters; without a selection the whole text when whole is set.
    zCString GetSelectedText(int32_t whole);
    // Replaces the selection by the text; a null text deletes the selection.
    [[nodiscard]] zResult InsertText(const zCString& text, int32_t redraw);
    [[nodiscard]] zResult DeleteSelection(int32_t redraw);
    // 1 when this widget is the focused widget of the current window's root widget.
    int32_t IsWindowFocus();
    // The caret and selection rectangles in the widget's coordinates.
    zCRect CaretRect();
    zCRect SelectionRect();
    int32_t HasSelection() { return positions.size >= 1 && caret != anchor ? 1 : 0; }
    // Sets the text child's horizontal layout flags for the placement mode.
    void PlaceTextChild(int32_t mode);

    [[nodiscard]] static zResult ParseChunk(CWidget* widget, CChunkTag tag, zCMemFile* stream,
                                            CWidgetDataHolder* holder);
    static CTxEdWidget* CreateFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory);
    static CTxEdWidget* CreateFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory);

    int32_t caret = 0;
    int32_t anchor = 0;
    zCArray<int32_t> positions;
    CTimeTrack blink;
    int32_t caretPhase = 0;
    int32_t focusOnly = 1;
    int32_t justification = 0;
    int32_t numeric = 0;
    int32_t allowReals = 1;
    int32_t maxLength = -1;
    zCCmdTarget* notifyTarget = nullptr;
    uint32_t doubleClickMs = 200;
    CTimer clickTimer;
    int32_t clickCount = 0;

private:
    int32_t TextLength();
    zCString CurrentText();
    // The caret place under x (text child coordinates).
    int32_t HitPlace(int32_t x);
    // Sends Enter or Esc to the notification target, else through the routing.
    int32_t Notify(uint32_t id);
    // The numeric rule for a whole text: integers only, or integers and decimals.
    int32_t PassesNumeric(const zCString& text);
    [[nodiscard]] zResult CopyOut(const char* failure);
    [[nodiscard]] zResult SelectWordAtCaret();
    [[nodiscard]] zResult DragCaret();
};
