#pragma once
// CDebugInfoWidget: a developer's panel for looking into a window's widget tree while
// the program runs. The backdrop's inspector opens it in the middle of the window for
// the widget under the mouse. It shows that widget's name, id and class, the event
// kinds and callbacks it has, its flags, opacity, hit threshold and rectangles, the
// reasons it may not receive events, and a list of its ancestors and its subtree. A
// click on a row shows that widget, a double click re-roots the list on it, and a
// widget can be searched by id or by part of its name. Escape, or a left press outside
// the panel, closes it; dragging its background moves it.

#include <cstdint>

#include "framework/core/containers/zCArray.h"
#include "framework/core/text/zCString.h"
#include "framework/core/time/CTimer.h"
#include "framework/widgets/shape/CRoRectWidget.h"

class CInspectorPanelMaker;
class CTableWidget;

// Ids of the panel's controls.
constexpr uint32_t kDebugEditId = 0x74786564;    // 'txed'
constexpr uint32_t kDebugByIdId = 0x62794944;    // 'byID'
constexpr uint32_t kDebugByNameId = 0x62794E4D;  // 'byNM'
constexpr uint32_t kDebugAssertId = 0x41737374;  // 'Asst'
constexpr uint32_t kDebugNoteId = 0x6E6F7465;    // 'note'
constexpr uint32_t kDebugListId = 0x7461626C;    // 'tabl'
constexpr uint32_t kDebugScrollId = 0x7363726C;  // 'scrl'
constexpr uint32_t kDebugGripId = 0x67726970;    // 'grip'

class CDebugInfoWidget : public CRoRectWidget {
public:
    // The panel's own look: square corners, a black border and title bar with the
    // title, and a drop shadow.
    CDebugInfoWidget();
    ~CDebugInfoWidget() override = default;

    // Creates the other controls for the panel's current size, fills the list for the
    // widget and shows it. kOutOfMemory when a control cannot be made; what was built
    // stays.
    [[nodiscard]] zResult BuildControls(CWidget* widget);
    // A label and a value field with the id; the value is framed by a cut-out.
    [[nodiscard]] zResult AddField(uint32_t id, const char* label, int32_t labelX, int32_t valueX, int32_t y,
                                   int32_t valueRight);
    [[nodiscard]] zResult AddButton(uint32_t id, const char* label, int32_t x, int32_t y, int32_t width,
                                    int32_t height);

    // Takes every key; Escape closes the panel.
    int32_t OnKeyDown(zHandledCell* handled, int32_t key) override;
    // Moves the panel with the mouse while the button is held.
    int32_t OnLeftDown(zHandledCell* handled, zCPoint* point) override;
    // A press outside closes the panel; the list's events move the scroll thumb and
    // show, or re-root the list on, the clicked widget.
    int32_t OnCommand(uint32_t id, intptr_t p1, intptr_t p2) override;
    // Left-button callbacks: the buttons (user data the panel) and the thumb (user data
    // the list).
    static int32_t OnButtonPressed(uintptr_t panel, CWidget* button, zHandledCell* handled, zCPoint* point);
    static int32_t OnThumbDrag(uintptr_t list, CWidget* thumb, zHandledCell* handled, zCPoint* point);

    // ---- what the panel shows ----
    // Writes the value fields and the warnings for the widget, which becomes the shown
    // widget.
    [[nodiscard]] zResult ShowWidgetInfo(CWidget* widget);
    // Why the widget may not receive events, written into the note.
    [[nodiscard]] zResult ListWarnings(CWidget* widget);
    // Appends the ancestor's problems for the widget to the text.
    [[nodiscard]] zResult CheckAncestor(CWidget* widget, CWidget* ancestor, zCString& text);
    // The list: the widget's ancestors from the root down, the widget selected, then
    // its subtree (the panel left out).
    [[nodiscard]] zResult FillTree(CTableWidget* list, CWidget* widget);
    [[nodiscard]] zResult AddSubtree(CWidget* widget, CTableWidget* list, zCString& indent, int32_t depth);
    // Searches the current window's tree, from the shown widget on and round to the
    // start, for the next widget with the id (the text's number) or whose name holds
    // the text in any letter case. An alert when none is found.
    [[nodiscard]] zResult FindWidgetById(zCString text);
    [[nodiscard]] zResult FindWidgetByName(zCString text);
    [[nodiscard]] zResult FindNextById(CWidget* widget, uint32_t id, int32_t depth);
    [[nodiscard]] zResult FindNextByName(CWidget* widget, const zCString& upperText, int32_t depth);

    // The widget a list row stands for; null for a row without one.
    CWidget* WidgetOfRow(CTableWidget* list, int32_t row);

    CWidget* shownWidget = nullptr;
    int32_t findState = 0;
    CWidget* lastClicked = nullptr;
    CTimer clickTimer;
    // The widgets of the list's rows: a row's id is its widget's place here plus one,
    // since a pointer does not fit a row id.
    zCArray<CWidget*> rowWidgets;

private:
    [[nodiscard]] zResult Close();
    [[nodiscard]] zResult PositionThumb(CTableWidget* list, int32_t redraw);
    [[nodiscard]] zResult AppendListRow(CTableWidget* list, const zCString& text, CWidget* widget, int32_t* row);
    template <class Match>
    [[nodiscard]] zResult FindNext(CWidget* widget, int32_t depth, const Match& match);
    template <class Walk>
    [[nodiscard]] zResult Find(const zCString& text, const Walk& walk);
};

// The id text of a widget: " %d,  (0x0%X)".
zCString DebugIdText(uint32_t id);
// A list row: the indent, the quoted name and "  - ID = " with the id text.
zCString DebugRowText(CWidget* widget, const zCString& indent);
// Installs the panel as the one the backdrop's inspector opens; returns the maker it
// replaces.
CInspectorPanelMaker* InstallDebugPanel();
