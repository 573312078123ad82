/*
 * Builds the floating panel that inspects the widgets of a window, and handles its input.
 * InstallDebugPanel registers a maker that creates the panel, colours it and has BuildControls lay
 * out the search box, buttons, value fields, warning text, list and scroll bar. The colour has to
 * be set before the controls are built, since the search box and buttons take shades of it.
 * Handlers find most controls again by resource id. Control between list and thumb runs both ways:
 * the list's commands reach OnCommand, which sizes and places the thumb, while dragging the thumb
 * scrolls the list.
 */
#include "framework/text/debug/CDebugInfoWidget.h"

#include "framework/core/app/zCAppServices.h"
#include "framework/text/edit/CTxEdWidget.h"
#include "framework/text/table/CTableWidget.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/backdrop/InspectorPanel.h"
#include "framework/widgets/coloured/CCoWidget.h"
#include "framework/widgets/effects/CWidgetEffectBorder.h"
#include "framework/widgets/effects/CWidgetEffectCutout.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "framework/widgets/shell/TrackWhileHeld.h"
#include "framework/widgets/shell/WidgetKeys.h"
#include "framework/widgets/shell/WidgetShell.h"
#include "framework/widgets/widget/WidgetData.h"

namespace {

// A shade of the colour on each of red, green and blue: toward white for a positive
// target, toward black otherwise; alpha kept.
CPixel Shade(CPixel colour, bool lighter) {
    // Each channel moves about five sixteenths of the way to its target and stays within 0 to 255.
    // For 128 the lighter shade is 128 + (128 * 80 >> 8) = 168, and the darker one 128 + (-127 *
    // 80 >> 8) = 128 - 40 = 88.
    CPixel out = colour & 0xFF000000u;
    for (int32_t shift = 0; shift <= 16; shift += 8) {
        const int32_t x = int32_t((colour >> shift) & 0xFF);
        const int32_t d = lighter ? 256 - x : 1 - x;
        // (d * 80) >> 8 is the floor of d * 80 / 256 for negative d too.
        out |= CPixel((x + ((d * 80) >> 8)) & 0xFF) << shift;
    }
    return out;
}

// The effect is returned unattached, so the caller has to hand it to a widget or delete it.
CWidgetEffectCutout* MakeCutout(float radius) {
    auto* cutout = new CWidgetEffectCutout;
    if (cutout) cutout->radius = radius;
    return cutout;
}

// A cut-out in place 0 of the front list, set at the opacity.
zResult AddCutout(CWidget* widget, float radius, int32_t opacity) {
    CWidgetEffectCutout* cutout = MakeCutout(radius);
    if (!cutout) return kOutOfMemory;
    // Not yet attached, so the opacity is only stored.
    (void)cutout->SetOpacity(opacity, 1);
    return widget->SetFrontEffect(cutout, 0, 0);
}

// Null without a shell, without a root, or when the root is not a CBackdrop; Close then does
// nothing.
CBackdrop* CurrentRoot() {
    CWidgetShell* shell = GetWidgetShell();
    CWidget* root = shell ? shell->GetWindowRoot(shell->GetCurrentWindow()) : nullptr;
    return dynamic_cast<CBackdrop*>(root);
}

// Drags only look at differences, so screen coordinates serve as well as the window's.
zCPoint MouseGlobal() {
    CWidgetShell* shell = GetWidgetShell();
    return shell ? shell->GetMouseGlobal() : zCPoint(0, 0);
}

// The bridge between the inspector and this panel. The static casts below do not check the type,
// so the panel passed in must be one that CreatePanel made.
class DebugPanelMaker : public CInspectorPanelMaker {
public:
    CWidget* CreatePanel() override { return new CDebugInfoWidget; }
    zResult SetFillColour(CWidget* panel, CPixel colour) override {
        return static_cast<CDebugInfoWidget*>(panel)->SetFillColour(colour, 1, 1);
    }
    zResult BuildControls(CWidget* panel, CWidget* widget) override {
        return static_cast<CDebugInfoWidget*>(panel)->BuildControls(widget);
    }
};

}  // namespace

CInspectorPanelMaker* InstallDebugPanel() {
    // Static, because Install is given its address and the maker has to outlive this call.
    static DebugPanelMaker maker;
    return gInspectorPanelMaker.Install(&maker);
}

CDebugInfoWidget::CDebugInfoWidget() {
    // All event bits are set, so the panel itself takes keys, clicks and commands.
    eventMask = 0xFFFFFFFFu;
    resourceId = kDebugPanelId;
    name = kDebugPanelName;
    // A constructor cannot report: what cannot be set up leaves the panel plainer, and
    // BuildControls reports the failures that matter.
    (void)SetRadius(0.0f, 1, 1);
    (void)SetBorderColour(0xFF000000u, 1, 1);
    (void)SetBorderWidth(2.5f, 1, 1);
    (void)SetBarHeight(25.0f, 1, 1);
    if (auto* title = new CTxWidget) {
        (void)title->SetPointSize(18.0f, 1, 1);
        (void)title->SetVisible(1, 1);
        (void)title->SetColour(0xFFE0E0FFu, 1);
        (void)title->SetText(zCString("Debugging Information for CWidgets"), 1, 1);
        title->GetLayoutSpec()->xCentred = 1;
        title->GetLayoutSpec()->y = 1.0f;
        // A child that could not be added still belongs to the caller, so it is deleted here. The
        // same holds for the other controls in this file.
        if (AddChild(title, 1) != kSuccess) delete title;
    }
    if (auto* shadow = new CWidgetEffectShadow) {
        (void)shadow->SetOpacity(100, 1);
        (void)shadow->SetOffset(zCPoint(5, 5), 1);
        (void)SetUnderEffect(shadow, 0, 1);
    }
}

zResult CDebugInfoWidget::BuildControls(CWidget* widget) {
    // The layout is worked out once from the panel's present size, which must therefore be set
    // beforehand. A width of 600 gives half 300, third 200 and two3 400.
    const int32_t w = GetWidth();
    const int32_t h = GetHeight();
    const int32_t half = w / 2;
    const int32_t third = w / 3;
    const int32_t two3 = 2 * third;
    zResult result = kSuccess;
    // Each control is set up before it is added: alone, its setters can only fail to
    // draw, and adding it reports what matters.

    auto* find = new CTxWidget;
    if (!find) return kOutOfMemory;
    (void)find->SetPointSize(12.0f, 1, 1);
    (void)find->SetVisible(1, 1);
    (void)find->SetText(zCString("Find Widget:"), 1, 1);
    (void)find->SetPosition(10, 30, 1);
    if ((result = AddChild(find, 0)) != kSuccess) {
        delete find;
        return result;
    }

    auto* edit = new CTxEdWidget;
    if (!edit) return kOutOfMemory;
    (void)edit->SetVisible(1, 1);
    (void)edit->SetPointSize(12.0f, 1, 1);
    (void)edit->CCoWidget::SetColour(Shade(GetColour(), true), 1);
    (void)edit->SetPosition(100, 30, 1);
    (void)edit->SetSize(w - 310, 15, 1);
    edit->SetOpaque(1);
    edit->resourceId = kDebugEditId;
    if ((result = AddChild(edit, 0)) != kSuccess) {
        delete edit;
        return result;
    }
    // From here the panel holds the edit box, so a failure returns without deleting it.
    if ((result = AddCutout(edit, 1.7f, 180)) != kSuccess) return result;

    struct Button {
        uint32_t id;
        const char* label;
        int32_t x;
    };
    // Placed from the right edge, each 50 wide. The edit box runs from 100 to w - 210, which
    // leaves 10 before the first button; the last button ends at w - 10.
    const Button buttons[] = {{kDebugByIdId, "By ID", w - 200}, {kDebugByNameId, "Name", w - 140},
                              {kDebugAssertId, "Assert", w - 60}};
    for (const Button& b : buttons)
        if ((result = AddButton(b.id, b.label, b.x, 30, 50, 15)) != kSuccess) return result;

    // valueRight is the right edge of the value, not its width; AddField takes the difference. At
    // a panel width of 600 the three columns hold values at 106 to 180, 306 to 380 and 516 to 590.
    struct Field {
        uint32_t id;
        const char* label;
        int32_t labelX, valueX, y, valueRight;
    };
    // These ids are the ones ShowWidgetInfo writes to. An id changed only here leaves its field
    // blank.
    const Field fields[] = {
        {WidgetTag("name"), "Resource Name:", 10, 130, 55, w - 10},
        {WidgetTag("rsid"), "Resource ID:", 10, 130, 72, half + 60},
        {WidgetTag("wgty"), "Widget Type:", half + 120, w - 84, 72, w - 10},
        {WidgetTag("evky"), "E Key:", 10, third - 94, 97, third - 20},
        {WidgetTag("evtm"), "E Timer:", third + 20, two3 - 94, 97, two3 - 20},
        {WidgetTag("evhb"), "E Heart:", two3 + 20, w - 84, 97, w - 10},
        {WidgetTag("evbl"), "E L Button:", 10, third - 94, 114, third - 20},
        {WidgetTag("evbm"), "E M Button:", third + 20, two3 - 94, 114, two3 - 20},
        {WidgetTag("evbr"), "E R Button:", two3 + 20, w - 84, 114, w - 10},
        {WidgetTag("evmm"), "E Mouse Move:", 10, third - 94, 131, third - 20},
        {WidgetTag("evms"), "E Message:", third + 20, two3 - 94, 131, two3 - 20},
        {WidgetTag("rend"), "RenderProc:", two3 + 20, w - 84, 131, w - 10},
        {WidgetTag("flvs"), "Visible:", 10, third - 94, 156, third - 20},
        {WidgetTag("flip"), "Stay In Parent:", third + 20, two3 - 94, 156, two3 - 20},
        {WidgetTag("flgf"), "Can Get Focus:", two3 + 20, w - 84, 156, w - 10},
        {WidgetTag("flac"), "Active:", 10, third - 94, 173, third - 20},
        {WidgetTag("flpo"), "Prop Opacity:", third + 20, two3 - 94, 173, two3 - 20},
        {WidgetTag("flob"), "Opaque Blit:", two3 + 20, w - 84, 173, w - 10},
        {WidgetTag("inop"), "Opacity:", 10, third - 94, 190, third - 20},
        {WidgetTag("inot"), "Opac Thresh:", third + 20, two3 - 94, 190, two3 - 20},
        {WidgetTag("fldb"), "Direct Blit:", two3 + 20, w - 84, 190, w - 10},
        {WidgetTag("crpr"), "Client Area:", 10, 90, 215, half - 20},
        {WidgetTag("crbk"), "Area Backdrop:", half + 10, half + 100, 215, w - 10},
    };
    for (const Field& f : fields) {
        if ((result = AddField(f.id, f.label, f.labelX, f.valueX, f.y, f.valueRight)) != kSuccess) return result;
    }

    // The warning text that ListWarnings fills: a fixed box from y 240 to 285, wrapped, just above
    // the list that starts at 290.
    auto* note = new CTxWidget;
    if (!note) return kOutOfMemory;
    (void)note->SetVisible(1, 1);
    (void)note->SetPointSize(12.0f, 1, 1);
    (void)note->SetColour(0xFFFF0000u, 1);
    (void)note->SetWrap(1, 1, 1);
    (void)note->SetPosition(10, 240, 1);
    note->SetAutoSize(0);
    (void)note->SetSize(w - 20, 45, 1);
    note->resourceId = kDebugNoteId;
    if ((result = AddChild(note, 0)) != kSuccess) {
        delete note;
        return result;
    }
    // The opaque flag is on only while the cut-out is attached. The result is tested after the
    // flag is cleared, so a failure does not leave it set.
    note->SetOpaque(1);
    result = AddCutout(note, 1.7f, 180);
    note->SetOpaque(0);
    if (result != kSuccess) return result;
    (void)Present();  // repainting is best effort: a missed mark is redrawn with the next change

    // The list and the bar start at 290, so this height leaves 10 below them: a panel 500 high
    // gives 200, ending at 490.
    const int32_t track = h - 300;
    auto* bar = new CCoWidget;
    if (!bar) return kOutOfMemory;
    (void)bar->SetSize(16, track, 1);
    (void)bar->SetPosition(w - 26, 290, 1);
    (void)bar->SetVisible(1, 1);
    (void)bar->SetColour(0x50606080u, 1);
    bar->resourceId = kDebugScrollId;
    // The cut-out goes on before the bar is added, so at this point the bar is still owned here
    // and a failure deletes it.
    if ((result = AddCutout(bar, 2.0f, 180)) != kSuccess) {
        delete bar;
        return result;
    }
    if ((result = AddChild(bar, 0)) != kSuccess) {
        delete bar;
        return result;
    }
    bar->EnableEvents(kEventMouseMove | kEventLeftButton | kEventMiddleButton | kEventRightButton | kEventWheel, 0);

    // The thumb starts as long as the track and is shortened by kCmdTable0001 in OnCommand. It is
    // a child of the bar, so its position counts from the bar's top.
    auto* grip = new CCoWidget;
    if (!grip) return kOutOfMemory;
    (void)grip->SetSize(16, track, 1);
    (void)grip->SetPosition(0, 0, 1);
    (void)grip->SetVisible(1, 1);
    (void)grip->SetColour(0x706090FFu, 1);
    grip->resourceId = kDebugGripId;
    if ((result = bar->AddChild(grip, 0)) != kSuccess) {
        delete grip;
        return result;
    }
    grip->SetStayInParent(1);

    auto* list = new CTableWidget;
    if (!list) return kOutOfMemory;
    // Both renderers get the same text size, so that selecting a row does not change how large its
    // text is.
    list->normalRenderer.pixelSize = 0;
    list->normalRenderer.pointSize = 12.0f;
    list->selectedRenderer.pixelSize = 0;
    list->selectedRenderer.pointSize = 12.0f;
    (void)list->CCoWidget::SetColour(0xFF9898B8u, 1);
    (void)list->SetEvenRowColour(0xFF9898C0u, 1);
    (void)list->SetTextShadow(0);
    list->SetSelectable(1);
    (void)list->SetMultipleSelection(0, 0);
    list->EnableEvents(0xFFFFFFFFu, 0);
    list->SetOpaque(1);
    list->resourceId = kDebugListId;
    if ((result = AddCutout(list, 2.0f, 180)) != kSuccess) {
        delete list;
        return result;
    }
    if ((result = AddChild(list, 0)) != kSuccess) {
        delete list;
        return result;
    }
    // Set before the list is sized and filled, so that commands raised by those steps can reach
    // OnCommand. The bar, thumb and list must be in the panel by then, since OnCommand looks them
    // up by id.
    list->listener = this;
    // Placed without drawing: filling and presenting below draw it.
    (void)list->SetSize(w - 38, track, 0);
    (void)list->SetPosition(10, 290, 0);
    (void)list->SetVisible(1, 0);

    // The user value is the list, not the panel. OnThumbDrag casts it back to CTableWidget*, so
    // exactly that pointer type has to be passed.
    grip->SetLeftDownCallback(&CDebugInfoWidget::OnThumbDrag, reinterpret_cast<uintptr_t>(list));

    // The tree comes first and the fields last, because ShowWidgetInfo records the widget as the
    // shown one and ends by presenting the panel.
    if ((result = FillTree(list, widget)) != kSuccess) return result;
    (void)Present();  // repainting is best effort: a missed mark is redrawn with the next change
    return ShowWidgetInfo(widget);
}

// Adds a label and, on the same line, an empty value box that carries the id; the label has none.
// With a panel 600 wide the box of "Resource Name:" runs from 130 to 590 and is 460 wide.
zResult CDebugInfoWidget::AddField(uint32_t id, const char* label, int32_t labelX, int32_t valueX, int32_t y,
                                   int32_t valueRight) {
    // As in BuildControls, each control is set up before it is added.
    auto* text = new CTxWidget;
    if (!text) return kOutOfMemory;
    (void)text->SetPointSize(12.0f, 1, 1);
    (void)text->SetVisible(1, 1);
    (void)text->SetText(zCString(label), 1, 1);
    (void)text->SetPosition(labelX, y, 1);
    zResult result = AddChild(text, 0);
    if (result != kSuccess) {
        delete text;
        return result;
    }
    auto* value = new CTxWidget;
    if (!value) return kOutOfMemory;
    (void)value->SetVisible(1, 1);
    (void)value->SetPointSize(12.0f, 1, 1);
    (void)value->SetPosition(valueX, y, 1);
    // The box keeps the width given here, so a long value does not grow into the next column.
    value->SetAutoSize(0);
    (void)value->SetSize(valueRight - valueX, 15, 1);
    value->resourceId = id;
    if ((result = AddChild(value, 0)) != kSuccess) {
        delete value;
        return result;
    }
    // As with the warning text, the flag is cleared before the result is returned, whether or not
    // the cut-out was attached.
    value->SetOpaque(1);
    result = AddCutout(value, 1.7f, 180);
    value->SetOpaque(0);
    return result;
}

zResult CDebugInfoWidget::AddButton(uint32_t id, const char* label, int32_t x, int32_t y, int32_t width,
                                    int32_t height) {
    auto* button = new CCoWidget;
    if (!button) return kOutOfMemory;
    button->SetOpaque(1);
    (void)button->SetVisible(1, 1);
    (void)button->SetPosition(x, y, 1);
    (void)button->SetSize(width, height, 1);
    button->EnableEvents(kEventLeftButton, 0);
    // The panel travels as the user value and OnButtonPressed casts it back to CDebugInfoWidget*,
    // so the two types must stay the same.
    button->SetLeftDownCallback(&CDebugInfoWidget::OnButtonPressed, reinterpret_cast<uintptr_t>(this));
    (void)button->SetColour(Shade(GetColour(), false), 1);
    button->resourceId = id;
    zResult result = AddChild(button, 0);
    if (result != kSuccess) {
        delete button;
        return result;
    }
    auto* text = new CTxWidget;
    if (!text) return kOutOfMemory;
    (void)text->SetPointSize(12.0f, 1, 1);
    (void)text->SetVisible(1, 1);
    (void)text->SetColour(0xFFFFFFFFu, 1);
    // The label lies over the button. Made inactive, it leaves presses to the button, whose
    // resource id OnButtonPressed needs.
    text->SetActive(0);
    (void)text->SetText(zCString(label), 1, 1);
    text->GetLayoutSpec()->xCentred = 1;
    text->GetLayoutSpec()->y = 0.0f;
    if ((result = button->AddChild(text, 0)) != kSuccess) {
        delete text;
        return result;
    }
    // The button already belongs to the panel here, so the returns below do not delete it.
    auto* border = new CWidgetEffectBorder;
    if (!border) return kOutOfMemory;
    if ((result = button->SetFrontEffect(border, 0, 0)) != kSuccess) return result;
    auto* shadow = new CWidgetEffectShadow;
    if (!shadow) return kOutOfMemory;
    shadow->radius = 2.0f;
    // Not yet attached, so the offset and opacity are only stored.
    (void)shadow->SetOffset(zCPoint(2, 2), 1);
    (void)shadow->SetOpacity(160, 1);
    return button->SetUnderEffect(shadow, 0, 0);
}

// ---- input ----

zResult CDebugInfoWidget::Close() {
    // Without a suitable root this answers kSuccess and the panel stays open.
    CBackdrop* root = CurrentRoot();
    if (!root) return kSuccess;
    // The capture is released first, while the panel is still in the tree, and only then is its
    // deletion queued.
    root->PopCapture();
    // The dispatch that called the handler may still use the panel on its way out.
    return root->DeleteChildAfterDispatch(this, 1);
}

// Marks whatever key arrives as handled, not just Escape, so that typing over the panel does not
// go on to other widgets.
int32_t CDebugInfoWidget::OnKeyDown(zHandledCell* handled, int32_t key) {
    *handled = reinterpret_cast<zHandledCell>(this);
    // The key is taken whether or not the panel could close.
    if (key == kKeyEscape) (void)Close();
    return kSuccess;
}

int32_t CDebugInfoWidget::OnLeftDown(zHandledCell* handled, zCPoint*) {
    zCPoint last = MouseGlobal();
    // Dragging answers nothing: a step that cannot move the panel leaves it where it was.
    (void)TrackWhileHeld(this, [&](const zCPoint& now) {
        (void)MoveBy(now.x - last.x, now.y - last.y, 1);
        // Each step moves the panel by the distance since the previous one: a pointer going from
        // 100 to 104 to 110 moves it 4, then 6. Without this line the second step would add the
        // full 10 again.
        last = now;
        return kSuccess;
    });
    *handled = reinterpret_cast<zHandledCell>(this);
    return kSuccess;
}

zResult CDebugInfoWidget::PositionThumb(CTableWidget* list, int32_t redraw) {
    CWidget* bar = FindById(kDebugScrollId);
    CWidget* grip = FindById(kDebugGripId);
    if (!bar || !grip) return kSuccess;
    // The list works out the place from both heights, so the thumb must have its new height before
    // this is called. The answer counts from the top of the bar.
    const int32_t y = list->GetThumbPosition(bar->GetHeight(), grip->GetHeight());
    return grip->SetY(y, redraw);
}

int32_t CDebugInfoWidget::OnCommand(uint32_t id, intptr_t p1, intptr_t p2) {
    // Table events count only from the panel's own list.
    auto* list = dynamic_cast<CTableWidget*>(FindById(kDebugListId));
    // A command from another table is treated as if there were no list, so the table cases below
    // do nothing.
    if (list && p1 != reinterpret_cast<intptr_t>(list)) list = nullptr;
    switch (id) {
        case kCmdWidget0005:
            // As with Escape: the command is taken whether or not the panel could close.
            (void)Close();
            return kSuccess;
        case kCmdTable0001: {
            CWidget* bar = FindById(kDebugScrollId);
            CWidget* grip = FindById(kDebugGripId);
            if (!list || !bar || !grip) return kSuccess;
            int32_t k = list->GetThumbLength(bar->GetHeight());
            // A long list would shrink the thumb to almost nothing; 10 keeps it large enough to
            // grab. On a bar of 200, a length of 4 becomes 10 and the bar is drawn at 255, while a
            // length of 200 fills the track and fades it to 80, as there is nothing to scroll.
            if (k < 10) k = 10;
            // Sized without drawing; PositionThumb below draws and reports.
            (void)grip->SetHeight(k, 0);
            (void)bar->SetOpacity(k >= bar->GetHeight() ? 80 : 255, 0);
            // Done after the height is set, because the position depends on it. p2 is passed on as
            // the redraw flag.
            return PositionThumb(list, int32_t(p2));
        }
        case kCmdTable0003:
            // The thumb follows the next scroll if it cannot follow this one.
            if (list) (void)PositionThumb(list, int32_t(p2));
            return kSuccess;
        case kCmdTable0005: {
            if (!list) return kSuccess;
            const int32_t row = list->FindSelectedRow(0);
            if (row >= 0) {
                CWidget* w = WidgetOfRow(list, row);
                // A second selection of the same widget within 500 ms acts as a double click and
                // rebuilds the list around that widget. After 300 ms the list is refilled; after
                // 600 ms only the fields are shown again. A row without a widget cannot do this.
                if (w && w == lastClicked && clickTimer.ElapsedMs() < 500) {
                    const zResult result = FillTree(list, w);
                    if (result != kSuccess) return result;
                }
                const zResult result = ShowWidgetInfo(w);
                if (result != kSuccess) return result;
                lastClicked = w;
            }
            // Restarted after the work is done, so time spent refilling the list does not count
            // toward the next interval.
            clickTimer.Start();
            return kSuccess;
        }
        default:
            return kSuccess;
    }
}

int32_t CDebugInfoWidget::OnButtonPressed(uintptr_t user, CWidget* button, zHandledCell* handled, zCPoint*) {
    auto* panel = reinterpret_cast<CDebugInfoWidget*>(user);
    if (button->resourceId == kDebugAssertId) {
        *handled = reinterpret_cast<zHandledCell>(button);
        return kSuccess;
    }
    auto* edit = dynamic_cast<CTxEdWidget*>(panel->FindById(kDebugEditId));
    // Without the edit box the press is answered with kSuccess but not marked as handled.
    if (!edit) return kSuccess;
    zResult result = kSuccess;
    if (button->resourceId == kDebugByIdId)
        result = panel->FindWidgetById(edit->GetText());
    else if (button->resourceId == kDebugByNameId)
        result = panel->FindWidgetByName(edit->GetText());
    // A failed search leaves the press unhandled. A search that finds nothing is not a failure, so
    // it goes on to mark it.
    if (result != kSuccess) return result;
    *handled = reinterpret_cast<zHandledCell>(button);
    return kSuccess;
}

int32_t CDebugInfoWidget::OnThumbDrag(uintptr_t user, CWidget* thumb, zHandledCell* handled, zCPoint*) {
    auto* list = reinterpret_cast<CTableWidget*>(user);
    // The list lives as long as the panel, which holds the thumb: while the thumb is in
    // the tree, so is the list.
    const CWidgetBinding watch(thumb);
    {
        // The guard lives only in this block, so the cursor state is put back before focus
        // changes, and also when the drag fails and returns early.
        CCursorStateGuard hidden;
        // The place is reckoned from where the drag began, not from the previous step, so rounding
        // in the list's scrolling does not add up. With the thumb at y 20, a press at 300 and the
        // pointer now at 350, the list is asked to scroll to 70.
        const zCPoint first = MouseGlobal();
        const zCPoint corner = thumb->TopLeft();
        CWidget* bar = thumb->parent;
        const int32_t track = bar ? bar->GetHeight() : thumb->GetHeight();
        const zResult result = TrackWhileHeld(thumb, [&](const zCPoint& now) {
            const zCPoint at(corner.x + (now.x - first.x), corner.y + (now.y - first.y));
            // The thumb is not moved here. The list scrolls, and its kCmdTable0003 command has
            // OnCommand place the thumb to match.
            return list->ScrollToThumb(track, thumb->GetHeight(), at, 1);
        });
        if (result != kSuccess) return result;
    }
    *handled = reinterpret_cast<zHandledCell>(thumb);
    // The panel may have gone while the button was held. The list is touched only if the thumb is
    // still in the tree, which is why the binding is made before the drag starts.
    if (watch.InTree()) list->TakeFocus(1);
    return kSuccess;
}
