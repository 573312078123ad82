#pragma once
// The cursor manager's root over a real backdrop: its stock cursors are the backdrop's
// software cursors (the image widgets it lists by resource id), the widget cursor and
// the system arrow those of the application. The main backdrop installs one for its
// window; any backdrop with cursors in its list will do.

#include <cstdint>

#include "app/tools/cursor/CursorRoot.h"

class CBackdrop;

class CBackdropCursorRoot : public CCursorRoot {
public:
    explicit CBackdropCursorRoot(CBackdrop* backdrop) : backdrop_(backdrop) {}

    // Offers the query to the backdrop, which hands it to whatever answers for the
    // widget; the installed cursor manager answers for the canvas view when the
    // backdrop does not pass the query on to it.
    void QueryCursor(zCCmdTarget* widget, int32_t* id) override;
    int32_t IsCapturedByOther(zCCmdTarget* widget) override;
    // A stock id the backdrop does not list leaves the cursor as it was.
    void SelectCursorById(int32_t id) override;
    void ShowCursor() override;
    void HideCursor() override;
    void DropCursorWidget() override;
    int32_t IsWidgetCursorShown() override;
    void HideWidgetCursor() override;
    int32_t IsSystemCursorShown() override;
    void ShowSystemCursor() override;
    void HideSystemCursor() override;

private:
    CBackdrop* backdrop_;
};
