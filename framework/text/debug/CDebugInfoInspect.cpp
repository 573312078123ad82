// What the debugging panel shows of a widget: its value fields, the warnings, the list
// of its ancestors and subtree, and the search of the window's tree.

#include <cstdarg>
#include <cstdio>

#include "framework/host/alert.h"
#include "framework/text/debug/CDebugInfoWidget.h"
#include "framework/text/table/CTableWidget.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/shell/WidgetShell.h"
#include "framework/widgets/widget/WidgetData.h"

namespace {

// Bounds the walks up through parents and down through children, so that a tree linked back to
// itself does not recurse or loop forever. The number is repeated in the text below and again in
// ListWarnings, so a change has to be made in all three places.
constexpr int32_t kMaxDepth = 100;
constexpr const char* kRecursionText = "*** Possible recursion error: Depth greater than 100 ***";

// Declared separately to carry the format attribute, which lets the compiler check the arguments
// against the format string.
zCString Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
zCString Printed(const char* format, ...) {
    // vsnprintf cuts longer output to fit. The longest text made here, four 32-bit numbers in
    // RectText, takes about 60 characters, but a widget's name has no such limit and must not be
    // passed through here.
    char buffer[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return zCString(buffer);
}

void Add(zCString& text, const char* piece) { text += zCString(piece); }

// Ends in a space because EventField puts its marks right after it; FlagTruth has nothing to
// follow and so has none.
const char* EventTruth(uint32_t mask, uint32_t bit) { return (mask & bit) ? " True " : " False "; }
const char* FlagTruth(int32_t value) { return value ? " True" : " False"; }
const char* Mark(CWidget* w, int32_t slot) { return w->GetCallback(slot) ? "+" : "o"; }

// The event's bit in the mask, then + or o for whether a callback is set in each slot. A widget
// that takes keys and has a key-down callback but no key-up one gives " True +o". A negative
// second slot means the event has a single callback.
zCString EventField(CWidget* w, uint32_t bit, int32_t firstSlot, int32_t secondSlot) {
    zCString text(EventTruth(w->GetEventMask(), bit));
    Add(text, Mark(w, firstSlot));
    if (secondSlot >= 0) Add(text, Mark(w, secondSlot));
    return text;
}

zCString RectText(const zCRect& r) { return Printed(" ( %d, %d ),  ( %d, %d)", r.left, r.top, r.right, r.bottom); }

CWidget* CurrentRootWidget() {
    CWidgetShell* shell = GetWidgetShell();
    return shell ? shell->GetWindowRoot(shell->GetCurrentWindow()) : nullptr;
}

// The ancestors, nearest first; at most 101, and `tooDeep` when there were more.
void Ancestors(CWidget* w, zCArray<CWidget*>& out, bool& tooDeep) {
    tooDeep = false;
    for (CWidget* a = w->parent; a; a = a->parent) {
        if (out.Add(a) != kSuccess) break;
        // Tested after adding, so the 101st ancestor is still kept in the list and ends the walk.
        // A parent chain that loops is stopped here as well.
        if (out.size > kMaxDepth) {
            tooDeep = true;
            break;
        }
    }
}

// The problems of a widget that keep events from it, each followed by `gap`.
void AddOwnProblems(CWidget* w, zCString& text, const char* prefix, const char* gap) {
    // The prefix and gap let the two callers share the tests: ListWarnings puts "Warning: " before
    // each problem of the widget itself, while CheckAncestor passes an empty prefix and writes one
    // heading for the whole ancestor.
    auto note = [&](const char* what) {
        Add(text, prefix);
        Add(text, what);
        Add(text, gap);
    };
    if (!w->IsVisible()) note("Not visible.");
    if (!w->IsActive()) note("Not Active.");
    if (!w->CanFocus()) note("Can't get focus.");
    // The limits themselves pass: opacity 39 is noted and 40 is not, and a threshold of 201 is
    // noted and 200 is not.
    if (w->GetOpacity() < 40) note("Opacity < 40");
    if (w->GetHitThreshold() > 200) note("OpaqueThreshold > 200");
    if (w->GetClassTag() == kWidgetClassTag && w->GetHitThreshold() == 0) note("CWidget may need OpaqueThreshold > 0");
}

}  // namespace

// The decimal form is signed and the hexadecimal one has a fixed 0 in front: 26 gives " 26,
// (0x01A)", and 0xFFFFFFFF gives " -1,  (0x0FFFFFFFF)".
zCString DebugIdText(uint32_t id) { return Printed(" %d,  (0x0%X)", int32_t(id), id); }

zCString DebugRowText(CWidget* widget, const zCString& indent) {
    zCString text(indent);
    text += u'"';
    text += widget->name;
    text += u'"';
    Add(text, "  - ID = ");
    text += DebugIdText(widget->resourceId);
    return text;
}

zResult CDebugInfoWidget::ShowWidgetInfo(CWidget* w) {
    // Set before the null test, so passing null forgets the shown widget while the fields keep
    // their old text. FindNext starts its search from this widget.
    shownWidget = w;
    if (!w) return kSuccess;
    // A field whose control is not in the panel counts as written, so the panel still works when
    // some of its controls are absent.
    auto set = [this](uint32_t id, const zCString& text) -> zResult {
        auto* field = dynamic_cast<CTxWidget*>(FindById(id));
        return field ? field->SetText(text, 1, 0) : kSuccess;
    };
    zCString name(" ");
    name += w->name;
    const uint32_t tag = w->GetClassTag();
    zCString type(" ");
    // The tag is spelled from its lowest byte up: 0x64636261 reads "abcd".
    for (int32_t shift = 0; shift < 32; shift += 8) type += char(uint8_t(tag >> shift));
    zCString scroll(FlagTruth(w->GetScrollOnMove()));
    // The stars mark a widget that scrolls on move while some ancestor has a front effect; the
    // search stops at the first effect found.
    if (w->GetScrollOnMove()) {
        bool marked = false;
        for (CWidget* a = w->parent; a && !marked; a = a->parent)
            for (int32_t place = 0; place < kEffectPlaces && !marked; ++place)
                if (a->GetFrontEffect(place)) marked = true;
        if (marked) Add(scroll, "  ***");
    }
    zCRect inParent = w->bounds;
    zCString client = RectText(inParent);
    if (w->parent) {
        // The widget's bounds are in its parent's coordinates, while the parent's bounds are in
        // those of its own parent. RectFromParent brings the latter into the same space before the
        // two are compared; stars mean the widget sticks out of its parent.
        zCRect own = w->parent->bounds;
        w->parent->RectFromParent(own);
        if (!own.Contains(inParent)) Add(client, "   ***");
    }
    zCRect inWindow = w->bounds;
    w->RectFromParent(inWindow);
    w->RectToWindow(inWindow);
    zCString area = RectText(inWindow);
    // A widget without a parent is not compared with the root. For the others the stars also
    // appear when the current window has no root to compare with.
    if (w->parent) {
        CWidget* root = CurrentRootWidget();
        if (!root || !root->bounds.Contains(inWindow)) Add(area, "   ***");
    }
    zCString render("   ");
    Add(render, Mark(w, kCallbackRender));

    // The ids are those BuildControls gives to its value controls, and FindById joins the two. A
    // new field needs an entry in both tables; one listed only here is skipped without a report.
    const struct {
        uint32_t id;
        zCString text;
    } fields[] = {
        {WidgetTag("name"), name},
        {WidgetTag("rsid"), DebugIdText(w->resourceId)},
        {WidgetTag("wgty"), type},
        {WidgetTag("evky"), EventField(w, kEventKeys, kCallbackKeyDown, kCallbackKeyUp)},
        {WidgetTag("evtm"), EventField(w, kEventTimer, kCallbackTimer, -1)},
        {WidgetTag("evhb"), EventField(w, kEventHeartbeat, kCallbackHeartbeat, -1)},
        {WidgetTag("evbl"), EventField(w, kEventLeftButton, kCallbackLeftDown, kCallbackLeftUp)},
        {WidgetTag("evbm"), EventField(w, kEventMiddleButton, kCallbackMiddleDown, kCallbackMiddleUp)},
        {WidgetTag("evbr"), EventField(w, kEventRightButton, kCallbackRightDown, kCallbackRightUp)},
        {WidgetTag("evmm"), EventField(w, kEventMouseMove, kCallbackMouseMove, -1)},
        {WidgetTag("evms"), EventField(w, kEventCommands, kCallbackCommand, -1)},
        {WidgetTag("rend"), render},
        {WidgetTag("flvs"), zCString(FlagTruth(w->IsVisible()))},
        {WidgetTag("flip"), zCString(FlagTruth(w->GetStayInParent()))},
        {WidgetTag("flgf"), zCString(FlagTruth(w->CanFocus()))},
        {WidgetTag("flac"), zCString(FlagTruth(w->IsActive()))},
        {WidgetTag("flpo"), zCString(FlagTruth(w->GetInheritOpacity()))},
        {WidgetTag("flob"), zCString(FlagTruth(w->IsOpaque()))},
        {WidgetTag("inop"), Printed(" %d", w->GetOpacity())},
        {WidgetTag("inot"), Printed(" %d", w->GetHitThreshold())},
        {WidgetTag("fldb"), scroll},
        {WidgetTag("crpr"), client},
        {WidgetTag("crbk"), area},
    };
    // The first failure ends the refresh, leaving the later fields and the warnings with the text
    // of the widget shown before.
    for (const auto& f : fields) {
        const zResult result = set(f.id, f.text);
        if (result != kSuccess) return result;
    }
    const zResult result = ListWarnings(w);
    if (result != kSuccess) return result;
    (void)Present();  // repainting is best effort: a missed mark is redrawn with the next change
    return kSuccess;
}

zResult CDebugInfoWidget::ListWarnings(CWidget* w) {
    if (!w) return kSuccess;
    auto* note = dynamic_cast<CTxWidget*>(FindById(kDebugNoteId));
    if (!note) return kSuccess;
    zCString text("");
    bool tooDeep = false;
    zCArray<CWidget*> ancestors;
    Ancestors(w, ancestors, tooDeep);
    if (tooDeep) text = zCString("*** Possible recursion error: Depth greater than 100 ***   ");
    // A widget that asks for no events gets no warnings about itself, but its ancestors are still
    // checked below.
    if (w->GetEventMask() != 0) AddOwnProblems(w, text, "Warning: ", "   ");
    // Ancestors come nearest first, so counting down lists the warnings from the outermost one
    // inward.
    for (int32_t i = ancestors.size - 1; i >= 0; --i) {
        const zResult result = CheckAncestor(w, ancestors.data[i], text);
        if (result != kSuccess) return result;
    }
    return note->SetText(text, 1, 0);
}

zResult CDebugInfoWidget::CheckAncestor(CWidget* w, CWidget* a, zCString& text) {
    // Collected apart from the result, so that an ancestor with nothing to report adds no heading.
    zCString problems("");
    AddOwnProblems(a, problems, "", "  ");
    const struct {
        uint32_t bit;
        const char* text;
    } events[] = {
        {kEventKeys, "eKeyEvent False.   "},
        {kEventTimer, "eTimerEvent False.   "},
        {kEventHeartbeat, "eHeartbeatEvent False.   "},
        {kEventMouseMove, "eMouseMoveEvent False.   "},
        {kEventLeftButton, "eLButtonEvent False.   "},
        {kEventMiddleButton, "eMButtonEvent False.   "},
        {kEventRightButton, "eRButtonEvent False.   "},
        {kEventCommands, "eMessageEvent False.   "},
    };
    // An event counts as blocked only when the widget wants it and the ancestor does not take it.
    // If the widget takes keys and timers and the ancestor only timers, just "eKeyEvent False." is
    // added.
    for (const auto& e : events)
        if ((w->GetEventMask() & e.bit) && !(a->GetEventMask() & e.bit)) Add(problems, e.text);
    if (problems.Length() == 0) return kSuccess;
    Add(text, "Warning: \"");
    text += a->name;
    Add(text, "\"  - ID = ");
    text += DebugIdText(a->resourceId);
    Add(text, " : ");
    text += problems;
    Add(text, "   ");
    return kSuccess;
}

CWidget* CDebugInfoWidget::WidgetOfRow(CTableWidget* list, int32_t row) {
    // Row ids are positions in rowWidgets counted from 1, so id 3 means data[2]. Ids outside that
    // range, 0 among them, answer null. The size is compared in 64 bits because a large id would
    // turn negative as a 32-bit int.
    const uint32_t id = list->GetRowId(row);
    return id >= 1 && int64_t(id) <= rowWidgets.size ? rowWidgets.data[id - 1] : nullptr;
}

zResult CDebugInfoWidget::AppendListRow(CTableWidget* list, const zCString& text, CWidget* widget, int32_t* row) {
    // The count before appending is the index the new row will have.
    const int32_t index = list->GetRowCount();
    zResult result = list->AppendRow(0);
    if (result != kSuccess) return result;
    if (row) *row = index;
    if ((result = list->SetCellText(index, 0, text, 0)) != kSuccess) return result;
    // The id is the array's size after the add, which is what WidgetOfRow expects. The recursion
    // notice passes no widget and gets no id here.
    if (widget) {
        if ((result = rowWidgets.Add(widget)) != kSuccess) return result;
        list->SetRowId(index, uint32_t(rowWidgets.size));
    }
    return kSuccess;
}

zResult CDebugInfoWidget::FillTree(CTableWidget* list, CWidget* w) {
    if (!w || !list) return kSuccess;
    // Rows and rowWidgets are emptied together, because the row ids are positions in that array
    // and would otherwise point at the wrong widgets.
    zResult result = list->DeleteAllRows(0);
    if (result != kSuccess) return result;
    rowWidgets.RemoveAll();
    bool tooDeep = false;
    zCArray<CWidget*> ancestors;
    Ancestors(w, ancestors, tooDeep);
    if (tooDeep && (result = AppendListRow(list, zCString(kRecursionText), nullptr, nullptr)) != kSuccess)
        return result;
    zCString indent("");
    for (int32_t i = ancestors.size - 1; i >= 0; --i) {
        CWidget* a = ancestors.data[i];
        if ((result = AppendListRow(list, DebugRowText(a, indent), a, nullptr)) != kSuccess) return result;
        Add(indent, "   ");
    }
    int32_t row = 0;
    // The selected row comes after the ancestors: with two of them it is row 2, or row 3 if the
    // recursion notice stands first.
    if ((result = AppendListRow(list, DebugRowText(w, indent), w, &row)) != kSuccess) return result;
    if ((result = list->SelectRow(row, 0)) != kSuccess) return result;
    Add(indent, " : ");
    for (int32_t i = 0; i < w->GetChildCount(); ++i) {
        CWidget* child = w->GetChildAt(i);
        // The panel sits in the tree it inspects, so its own controls are kept out of the list of
        // its parent's children.
        if (child == this) continue;
        // AddSubtree lengthens the indent it is given. Without a fresh copy for each child, every
        // sibling would stand deeper than the one before.
        zCString copy(indent);
        if ((result = AddSubtree(child, list, copy, 1)) != kSuccess) return result;
    }
    return kSuccess;
}

zResult CDebugInfoWidget::AddSubtree(CWidget* w, CTableWidget* list, zCString& indent, int32_t depth) {
    // At depth 101 the notice takes the widget's place and this branch ends; the walk then goes on
    // with the remaining siblings.
    if (depth > kMaxDepth) return AppendListRow(list, zCString(kRecursionText), nullptr, nullptr);
    zResult result = AppendListRow(list, DebugRowText(w, indent), w, nullptr);
    if (result != kSuccess) return result;
    Add(indent, " : ");
    for (int32_t i = 0; i < w->GetChildCount(); ++i) {
        zCString copy(indent);
        if ((result = AddSubtree(w->GetChildAt(i), list, copy, depth + 1)) != kSuccess) return result;
    }
    return kSuccess;
}

// ---- search ----

template <class Match>
zResult CDebugInfoWidget::FindNext(CWidget* w, int32_t depth, const Match& match) {
    // findState is 0 until the shown widget is reached, 1 while later widgets are being tested, 2
    // once one matches and 3 when the search has ended without a match. States 2 and 3 unwind the
    // whole recursion. The panel and its controls are not searched.
    if (!w || w == this || findState == 2 || findState == 3) return kSuccess;
    if (w != shownWidget) {
        if (findState == 1 && match(w)) {
            findState = 2;
            shownWidget = w;
            return kSuccess;
        }
    } else if (findState == 0) {
        // The starting widget is not tested on the first pass, so repeating a search moves on to
        // the next match instead of finding the same one again.
        findState = 1;
    } else if (findState == 1) {
        // The walk came round to where it started.
        findState = match(w) ? 2 : 3;
        return kSuccess;
    }
    // Ends the whole search, not just this branch. The widget at depth 101 has been tested by now,
    // but its children are not visited.
    if (depth >= kMaxDepth + 1) {
        findState = 3;
        return kSuccess;
    }
    for (int32_t i = 0; i < w->GetChildCount(); ++i) {
        const zResult result = FindNext(w->GetChildAt(i), depth + 1, match);
        if (result != kSuccess) return result;
        if (findState == 2 || findState == 3) return kSuccess;
    }
    return kSuccess;
}

// Takes a tree walk and runs it up to twice. With widgets A, B, C in tree order and B shown, the
// first walk passes A, starts at B and tests C; the second tests A and stops at B, which may match
// itself.
template <class Walk>
zResult CDebugInfoWidget::Find(const zCString& text, const Walk& walk) {
    findState = 0;
    CWidget* root = CurrentRootWidget();
    zResult result = walk(root);
    if (result != kSuccess) return result;
    // The shown widget was not met, because none is shown or it is outside this tree. The second
    // walk then tests the tree from its top.
    if (findState == 0) findState = 1;
    // The second walk wraps round to the start of the tree.
    if (findState == 1 && (result = walk(root)) != kSuccess) return result;
    // Not finding a widget is no failure: the alert tells the user, and the panel keeps showing
    // what it did.
    if (findState != 2) {
        zCString message(text);
        Add(message, " : Cant find that widget in the hierarchy.");
        host::GetAlert().Show(host::AlertKind::kPlain, "Message", message.ToUTF8());
        return kSuccess;
    }
    if ((result = FillTree(dynamic_cast<CTableWidget*>(FindById(kDebugListId)), shownWidget)) != kSuccess)
        return result;
    (void)Present();  // repainting is best effort: a missed mark is redrawn with the next change
    return ShowWidgetInfo(shownWidget);
}

zResult CDebugInfoWidget::FindNextById(CWidget* w, uint32_t id, int32_t depth) {
    // The id must be equal; unlike the name search, there is no partial match.
    return FindNext(w, depth, [id](CWidget* c) { return c->resourceId == id; });
}

zResult CDebugInfoWidget::FindNextByName(CWidget* w, const zCString& upperText, int32_t depth) {
    return FindNext(w, depth, [&upperText](CWidget* c) {
        // Matches part of a name in either case, so "BUT" finds "okButton". An empty search text
        // would be found in every name, so it is made to match none. The name is upper-cased in a
        // copy, leaving the widget's own untouched; upperText must come upper-cased already.
        if (c->name.Length() == 0 || upperText.Length() == 0) return false;
        zCString upper(c->name);
        upper.MakeUpper();
        return upper.Find(upperText) >= 0;
    });
}

zResult CDebugInfoWidget::FindWidgetById(zCString text) {
    // A negative number wraps round to the id that DebugIdText prints with that minus sign: -1
    // becomes 0xFFFFFFFF.
    const auto id = uint32_t(text.ToInt());
    return Find(text, [this, id](CWidget* root) { return FindNextById(root, id, 0); });
}

zResult CDebugInfoWidget::FindWidgetByName(zCString text) {
    // Upper-cased in place: the alert shows it so.
    text.MakeUpper();
    return Find(text, [this, &text](CWidget* root) { return FindNextByName(root, text, 0); });
}
