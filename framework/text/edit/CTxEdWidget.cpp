/*
 * Turns keys, mouse presses and calls into changes of one line of text and of two indexes into it,
 * caret and anchor. A typed key passes the numeric and length rules in OnKeyDown, then goes
 * through ComposeText, the base class's SetText, RebuildCharPositions and ScrollToChar. That order
 * matters: positions holds one entry more than the text has characters, and scrolling reads it, so
 * it must match the new text first. Around a change, RefreshCaret(0) marks the old caret area and
 * a later RefreshCaret marks the new one.
 */
#include "framework/text/edit/CTxEdWidget.h"

#include <cstdio>
#include <cstdlib>

#include "framework/core/app/zCCmdTarget.h"
#include "framework/core/text/CText.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/shell/TrackWhileHeld.h"
#include "framework/widgets/shell/WidgetKeys.h"
#include "framework/widgets/shell/WidgetShell.h"
#include "framework/widgets/widget/WidgetData.h"

namespace {

// 1 when the shell says the key is held; Command is Ctrl here.
int32_t IsShiftDown() {
    CWidgetShell* shell = GetWidgetShell();
    return shell && shell->IsKeyDown(kKeyShift) ? 1 : 0;
}

int32_t IsCommandDown() {
    CWidgetShell* shell = GetWidgetShell();
    return shell && shell->IsKeyDown(kKeyCommand) ? 1 : 0;
}

bool IsNavigationKey(int32_t key) { return key >= kKeyLeftArrow && key <= kKeyPageDown; }

}  // namespace

CTxEdWidget::CTxEdWidget() : blink(0, 100, 500, 2, CTimeTrack::kBackAndForth, 1) {
    blink.easing = kEaseSmoothstep;
    eventMask = 0xFFFFFFFFu;
    canFocus = 1;
}

CTxEdWidget::~CTxEdWidget() { positions.RemoveAll(); }

int32_t CTxEdWidget::TextLength() { return GetTextObject() ? GetTextObject()->text.Length() : 0; }

zCString CTxEdWidget::CurrentText() { return GetTextObject() ? GetTextObject()->text : zCString(); }

// The focus is looked up through the current window's root at each call, so a field in another
// window answers 0. So does a missing shell or a root that is no CBackdrop.
int32_t CTxEdWidget::IsWindowFocus() {
    CWidgetShell* shell = GetWidgetShell();
    if (!shell) return 0;
    auto* root = dynamic_cast<CBackdrop*>(shell->GetWindowRoot(shell->GetCurrentWindow()));
    return root && root->focusedWidget == this ? 1 : 0;
}

int32_t CTxEdWidget::Notify(uint32_t id) {
    if (notifyTarget) return notifyTarget->HandleMessage(id, this, 0, 1);
    return RouteMessage(id, reinterpret_cast<intptr_t>(this), 0);
}

int32_t CTxEdWidget::PassesNumeric(const zCString& text) {
    if (text.IsInteger()) return 1;
    return allowReals && text.IsNumber() ? 1 : 0;
}

// ---- keys ----

int32_t CTxEdWidget::OnKeyDown(zHandledCell* handled, int32_t key) {
    if (*handled) return 0;
    // Both the parent's focus and the window root's focus must be this field; otherwise the key
    // stays unhandled.
    if (!parent || parent->GetFocus() != this || !IsWindowFocus()) return 0;
    // Marks the caret and selection where they stand now; once the edit has changed the indexes,
    // their old rectangles can no longer be computed.
    zResult result = RefreshCaret(0);
    if (result != kSuccess) return result;
    const zHandledCell self = reinterpret_cast<zHandledCell>(this);
    // A control code is turned back into its letter first: 22 + 96 = 118, which is 'v'.
    if (IsCommandDown()) {
        // The window hands Command (Ctrl) with a letter over as the letter's control code.
        if (key >= 1 && key <= 26) key += 'a' - 1;
        // Lets through 'A' (65) to 'x' (120), the highest shortcut letter. Setting bit 0x20 then
        // folds capitals, so 86 ('V') becomes 118 ('v').
        if (key < 65 || key > 120) return 0;
        switch (key | 0x20) {
            // A shortcut is taken even when its edit fails; the text stays as the failure left it.
            case 'a': (void)SelectAll(1); break;
            case 'c': (void)Copy(); break;
            case 'v': (void)Paste(); break;
            case 'x': (void)Cut(); break;
            default: return 0;
        }
        *handled = self;
        return RefreshCaret(1);
    }
    // Codes up to 31 and forward delete act as editing keys; whatever gets past this block is
    // typed as a character.
    if ((key >= -65536 && key <= 31) || key == kKeyForwardDelete) {
        if (key == kKeyForwardDelete || key == kKeyBackspace) {
            if ((result = DeleteChar(key == kKeyBackspace ? 1 : 0)) != kSuccess) return result;
            *handled = self;
        } else if (IsNavigationKey(key)) {
            if ((result = MoveCaret(key)) != kSuccess) return result;
            *handled = self;
        } else if (key == kKeyReturn || key == 11) {
            *handled = self;
            // Returns straight from the notification, so no member is touched after the receiver
            // has run.
            return Notify(kCmdWidget0003);
        } else if (key == kKeyEscape) {
            *handled = self;
            return Notify(kCmdWidget0004);
        } else if (key == kKeyTab) {
            // Tab types nothing and stays unhandled, which leaves it to the caller.
            return 0;
        }
        return RefreshCaret(1);
    }
    const char16_t character = char16_t(key & 0xFFFF);
    // The rule is tested on the text as it would be after the key. ComposeText gets updateCaret 0
    // here, so a refused key leaves caret and anchor where they were.
    if (numeric) {
        zCString candidate;
        if ((result = ComposeText(character, &candidate, 0)) != kSuccess) return result;
        // A lone sign or a trailing decimal point is on its way to a number.
        candidate += u"0";
        // With the added 0, "-" is tested as "-0" and "12." as "12.0".
        if (!PassesNumeric(candidate)) {
            *handled = self;
            return 0;
        }
    }
    // The selection is replaced by the character, so it does not count. With a maximum of 10 and
    // 10 characters present, 3 selected give 10 - 3 + 1 = 8 and pass; none selected give 11 and
    // the key is swallowed.
    if (maxLength != -1) {
        const int32_t selected = caret > anchor ? caret - anchor : anchor - caret;
        if (TextLength() - selected + 1 > maxLength) {
            *handled = self;
            return 0;
        }
    }
    if ((result = InsertChar(character)) != kSuccess) return result;
    *handled = self;
    return RefreshCaret(1);
}

// Works on caret places, 0 to n - 1, where n - 1 lies behind the last character. It marks nothing
// for repainting itself; OnKeyDown calls RefreshCaret before and after it.
zResult CTxEdWidget::MoveCaret(int32_t key) {
    const int32_t n = positions.size;
    if (!GetTextObject() || n == 0) return kSuccess;
    const zCString value = CurrentText();
    const int32_t length = value.Length();
    auto isSpace = [&](int32_t i) { return i >= 0 && i < length && value.Data()[i] == u' '; };
    const bool command = IsCommandDown() != 0;
    // Command+Left: to the start of the word the caret is in, or of the one before.
    auto wordLeft = [&] {
        while (caret > 0 && isSpace(caret)) --caret;
        while (caret > 0 && !isSpace(caret - 1)) --caret;
    };
    // Command+Right: over the rest of the word and the spaces after it.
    auto wordRight = [&] {
        while (caret < n - 1 && !isSpace(caret)) ++caret;
        while (caret < n - 1 && isSpace(caret)) ++caret;
    };
    const bool leftward = key == kKeyLeftArrow || key == kKeyUpArrow;
    const bool rightward = key == kKeyRightArrow || key == kKeyDownArrow;
    // Without Shift the selection collapses: an arrow first goes to the selection's end
    // on its side, and moves one place only when there is no selection.
    const bool shift = IsShiftDown() != 0;
    if (leftward) {
        if (!shift && caret > anchor)
            caret = anchor;
        else if ((shift || caret == anchor) && caret > 0)
            --caret;
        // The word step starts from the place the single step or the collapse has reached. In "ab
        // cd" with the caret at 5, the arrow goes to 4 and wordLeft on to 3, the start of "cd".
        if (command) wordLeft();
    } else if (rightward) {
        // With the caret already at the right end of a selection neither branch applies without
        // Shift: the caret stays and only the anchor joins it below.
        if (!shift && caret < anchor)
            caret = anchor;
        else if ((shift || caret == anchor) && caret < n - 1)
            ++caret;
        if (command) wordRight();
    } else if (key == kKeyHome || key == kKeyPageUp) {
        caret = 0;
    } else if (key == kKeyEnd || key == kKeyPageDown) {
        caret = n - 1;
    }
    // Scrolling the caret into view only moves the view; the caret has moved either way.
    (void)ScrollToChar(caret);
    // With Shift the anchor stays put, so the selection stretches from it to the new caret.
    if (!shift) anchor = caret;
    return kSuccess;
}

// ---- typing and deleting ----

zResult CTxEdWidget::ComposeText(char16_t character, zCString* out, int32_t updateCaret) {
    const char16_t unit[2] = {character, 0};
    if (!GetTextObject()) {
        (void)out->Assign(unit);  // only out of memory fails: the text is then left short
        if (updateCaret) caret = anchor = 1;
        return kSuccess;
    }
    (void)out->Assign(GetTextObject()->text);
    // The character lands at the lower end of the selection, whichever of caret and anchor that
    // is. In "hello" with caret 1 and anchor 4, typing x deletes three characters at 1, leaving
    // "ho", and gives "hxo" with the caret at 2.
    int32_t at = caret;
    if (caret != anchor) {
        at = caret < anchor ? caret : anchor;
        out->Delete(at, caret > anchor ? caret - anchor : anchor - caret);
    }
    const zResult result = out->InsertChar(character, at);
    if (result != kSuccess) return result;
    // Reached only after a successful insertion, so a failure leaves both indexes unchanged.
    if (updateCaret) caret = anchor = at + 1;
    return kSuccess;
}

zResult CTxEdWidget::InsertChar(char16_t character) {
    zCString typed;
    zResult result = ComposeText(character, &typed, 1);
    // Calls the base version on purpose: this class's SetText would apply the numeric rule again
    // and end with everything selected.
    if (result == kSuccess) result = CTxImWidget::SetText(typed, 1, 0);
    if (result == kSuccess) result = RebuildCharPositions();
    if (result == kSuccess) result = ScrollToChar(caret);
    return result;
}

// A selection is deleted as a whole in either direction. Otherwise backspace removes the character
// before the caret and does nothing at 0, while forward delete at the end removes nothing and sets
// the same text again.
zResult CTxEdWidget::DeleteChar(int32_t backwards) {
    if (!GetTextObject()) return kSuccess;
    zCString rest = CurrentText();
    if (caret != anchor) {
        const int32_t start = caret < anchor ? caret : anchor;
        rest.Delete(start, caret > anchor ? caret - anchor : anchor - caret);
        caret = start;
    } else if (rest.Length() < 1) {
        caret = anchor = 0;
        return kSuccess;
    } else if (backwards) {
        if (caret == 0) return kSuccess;
        --caret;
        rest.Delete(caret, 1);
    } else if (caret < rest.Length()) {
        rest.Delete(caret, 1);
    }
    anchor = caret;
    zResult result = CTxImWidget::SetText(rest, 1, 0);
    if (result == kSuccess) result = RebuildCharPositions();
    if (result == kSuccess) result = ScrollToChar(caret);
    return result;
}

// ---- replacing the text ----

zResult CTxEdWidget::SetText(const zCString& value, int32_t layout, int32_t redraw) {
    zResult result = RefreshCaret(0);
    if (result != kSuccess) return result;
    zCString accepted(value);
    if (numeric) {
        // An integer field turns away text that is no number at all, but converts a decimal
        // instead of refusing it.
        if (!allowReals && !value.IsInteger()) {
            if (!value.IsNumber()) return kHandledResult;
            // An integer field takes a decimal rounded half away from zero.
            const char* digits8 = value.ToSystemCString();
            const float number = float(std::atof(digits8 ? digits8 : "0"));
            // The cast drops the fraction after the half is added: 2.5 becomes 3.0 and then 3,
            // -2.5 becomes -3. Zero takes the minus branch, and -0.5 is cut to 0.
            const double rounded = number > 0 ? double(number) + 0.5 : double(number) - 0.5;
            char digits[16];
            // The longest result, "-2147483648", needs 12 bytes with its terminator, so 16
            // suffice.
            std::snprintf(digits, sizeof digits, "%d", int(ClampToInt32(rounded)));
            (void)accepted.Assign(digits);  // only out of memory fails: the text is then left short
        } else if (!PassesNumeric(value)) {
            return kHandledResult;
        }
    }
    // Checked after rounding, so the converted text counts: "12.75" becomes "13" and fits a
    // maximum of 2.
    if (maxLength != -1 && accepted.Length() > maxLength) return kHandledResult;
    // Redraw is held back here because SelectAll below passes the caller's flag on.
    if ((result = CTxImWidget::SetText(accepted, layout, 0)) != kSuccess) return result;
    caret = anchor = 0;
    result = SelectAll(redraw);
    // Brings the start of the text into view, since the selection's caret sits at its end. It runs
    // even when selecting failed, and the earlier failure is the one returned.
    const zResult scrolled = ScrollToChar(0);
    return result != kSuccess ? result : scrolled;
}

// ---- selection ----

zResult CTxEdWidget::SetCaret(int32_t index, int32_t extend, int32_t redraw) {
    if (!GetTextObject() || positions.size == 0) return kSuccess;
    // The unsigned comparison refuses negative indexes along with those past the last place.
    if (uint32_t(index) >= uint32_t(positions.size)) return kHandledResult;
    caret = index;
    if (!extend) anchor = index;
    // As when moving: scrolling the new caret into view only moves the view.
    (void)ScrollToChar(index);
    (void)InvalidateBounds(redraw);  // repainting is best effort: a missed mark is redrawn with the next change
    return kSuccess;
}

zResult CTxEdWidget::SelectAll(int32_t redraw) {
    // The positions come first because the last caret place is read from them: "abc" has 4
    // entries, so the caret goes to 3.
    zResult result = RebuildCharPositions();
    if (result == kSuccess) result = RefreshCaret(0);
    if (result != kSuccess) return result;
    anchor = 0;
    caret = positions.size <= 1 ? 0 : positions.size - 1;
    OnHeartbeat();
    return RefreshCaret(redraw);
}

zResult CTxEdWidget::ClearSelection(int32_t redraw) {
    // Must precede the collapse: afterwards HasSelection is 0 and RefreshCaret would mark the
    // caret alone, leaving the inverted selection on screen.
    const zResult result = RefreshCaret(0);
    if (result != kSuccess) return result;
    anchor = caret;
    OnHeartbeat();
    return RefreshCaret(redraw);
}

void CTxEdWidget::RequestFocus(int32_t announce) {
    TakeFocus(announce);
    // Focus is taken whether or not the text could be selected.
    (void)SelectAll(1);
}

int32_t CTxEdWidget::DispatchCommand(uint32_t id, intptr_t p1, intptr_t p2) {
    if (id == kCmdWidget0001) {
        CWidgetShell* shell = GetWidgetShell();
        // The command naming this field is treated as its loss of focus: the selection collapses
        // if it shows only with focus, and phase 1 keeps DrawCaret from drawing the caret. For
        // another widget's command, a numeric field that holds the window focus sets the shell's
        // flag again.
        if (p1 == reinterpret_cast<intptr_t>(this)) {
            if (focusOnly) {
                const zResult result = ClearSelection(0);
                if (result != kSuccess) return result;
            }
            caretPhase = 1;
            (void)InvalidateBounds(1);  // repainting is best effort: a missed mark is redrawn with the next change
            if (numeric && shell) shell->SetNumericFieldFocused(0);
        } else if (numeric && shell && IsWindowFocus()) {
            shell->SetNumericFieldFocused(1);
        }
    }
    return CTxImWidget::DispatchCommand(id, p1, p2);
}

zResult CTxEdWidget::SetJustification(int32_t mode, int32_t layout, int32_t redraw) {
    // Kept because ScrollToChar returns to this placement whenever the text is narrower than the
    // field.
    justification = mode;
    text.GetLayoutSpec()->x = 0;
    PlaceTextChild(mode);
    if (layout) {
        const zResult result = UpdateLayout(0);
        if (result != kSuccess) return result;
    }
    if (redraw && image) return RefreshCaret(1);
    return kSuccess;
}

void CTxEdWidget::PlaceTextChild(int32_t mode) {
    CWidgetLayoutSpec* spec = text.GetLayoutSpec();
    // Mode 0 clears all these flags; ScrollToChar uses it to make x an offset from the left edge.
    spec->xRelative = 0;
    spec->xFromFarEdge = mode == 1 ? 1 : 0;
    spec->xAnchoredFar = mode == 1 ? 1 : 0;
    spec->xCentred = mode == 0 || mode == 1 ? 0 : 1;
}

// ---- the mouse ----

int32_t CTxEdWidget::HitPlace(int32_t x) {
    const int32_t n = positions.size;
    if (x >= text.GetWidth()) return n - 1;
    if (x <= 0) return 0;
    if (n == 1) return caret;
    // For a character from 10 to 20 the limit is 20 - 0.4 * 10 = 16: x = 15 gives the place before
    // it, x = 16 moves on to the next.
    const int32_t* p = positions.data;
    // Behind a character once the pointer passes 60 % of its width.
    for (int32_t i = 0; i < n - 1; ++i)
        if (double(p[i + 1]) - 0.4 * double(p[i + 1] - p[i]) > double(x)) return i;
    return n - 1;
}

zResult CTxEdWidget::SelectWordAtCaret() {
    const zCString value = CurrentText();
    const char16_t* units = value.Length() ? value.Data() : u"";
    const int32_t length = value.Length();
    const int32_t c = caret;
    // On a space only that space is selected, with the caret at its left end. Otherwise the
    // selection runs to the spaces on both sides: in "ab cd" place 4 gives anchor 3 and caret 5.
    if (c < length && units[c] == u' ') {
        anchor = c + 1;
        caret = c;
    } else {
        int32_t start = c;
        while (start > 0 && units[start - 1] != u' ') --start;
        int32_t end = c;
        while (end < length && units[end] != u' ') ++end;
        anchor = start;
        caret = end;
    }
    return RefreshCaret(1);
}

zResult CTxEdWidget::DragCaret() {
    // Only the caret follows the pointer; the anchor stays where the press put it, which makes the
    // selection. The text's position is read afresh at each step because ScrollToChar may have
    // slid it.
    return TrackWhileHeld(this, [this](zCPoint local) {
        PointFromGlobal(local);
        text.PointFromParent(local);
        zResult result = RefreshCaret(0);
        if (result != kSuccess) return result;
        caret = HitPlace(local.x);
        if ((result = ScrollToChar(caret)) != kSuccess) return result;
        return RefreshCaret(1);
    });
}

int32_t CTxEdWidget::OnLeftDown(zHandledCell* handled, zCPoint* point) {
    *handled = reinterpret_cast<zHandledCell>(this);
    zResult result = RebuildCharPositions();
    if (result != kSuccess) return result;
    if (positions.size == 0) {
        caret = anchor = 0;
        return kSuccess;
    }
    // Read before the timer restarts, so it measures the time since the previous press. Quick
    // presses count 0, 1, 2: place and drag, select the word, select everything. From 3 on a press
    // only places the caret.
    clickCount = clickTimer.ElapsedMs() < doubleClickMs ? clickCount + 1 : 0;
    clickTimer.Start();
    if ((result = RefreshCaret(0)) != kSuccess) return result;
    // The press is in the field's coordinates; subtracting the text child's left edge gives the
    // coordinates HitPlace expects.
    caret = anchor = HitPlace(point->x - text.bounds.left);
    if (clickCount == 1) {
        if ((result = SelectWordAtCaret()) != kSuccess) return result;
    } else if (clickCount == 2) {
        anchor = 0;
        caret = TextLength();
        if ((result = RefreshCaret(1)) != kSuccess) return result;
    } else if (clickCount == 0) {
        if ((result = ScrollToChar(caret)) != kSuccess) return result;
        const CWidgetBinding self(this);
        if ((result = DragCaret()) != kSuccess) return result;
        // The drag's idle passes may have deleted the field.
        if (!self.Widget()) return kSuccess;
    }
    return RefreshCaret(1);
}
