// Every pane the program opens at a point or over a control, opened near each corner of
// the window (so against each of its edges): it lies wholly inside the window, its
// buttons within reach.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/panes/prompt/CNumericEntry.h"
#include "app/panes/prompt/CStringPrompt.h"
#include "app/panes/toolbox/CKV3Toolbox.h"
#include "tests/support/PaneHarness.h"
#include "tests/support/RecordingTarget.h"

namespace {

// How a pane is opened at a window point; the widget that shows it.
struct AtAPoint {
    const char* name;
    // Returns null when nothing came up, which ends the test at its first assertion.
    std::function<CWidget*(PaneHarness&, RecordingTarget&, const zCPoint&)> open;
};

// A pane that does not exist and one that is still hidden both give null, so an opening that
// silently did nothing is caught by the caller's null check.
CWidget* ShownRootOf(PaneHarness& h, CPaneKind kind) {
    CBackdropPane* pane = h.backdrop->Pane(kind);
    return pane && pane->IsShown() ? pane->GetRootWidget() : nullptr;
}

// Shows the pane of the kind with its set-up record; its root once shown.
CWidget* ShowWith(PaneHarness& h, CPaneKind kind, const void* record, RecordingTarget& owner) {
    // The record travels as a bare address with its type lost, so each caller must pass the type
    // its kind is given here: a point for the grain picker, a set-up object for the text prompt,
    // an array of words for the numeric entry. A missing pane is skipped and comes back as null.
    CBackdropPane* pane = h.backdrop->Pane(kind);
    if (pane) {
        EXPECT_EQ(pane->Show(0, 1, reinterpret_cast<intptr_t>(record), 0, &owner), kSuccess);
    }
    return ShownRootOf(h, kind);
}

// The size must follow the list: one entry too many does not compile, while one too few leaves an
// empty function at the end, which throws when called.
const std::array<AtAPoint, 8>& PointOpenings() {
    static const std::array<AtAPoint, 8> openings = {{
        {"floating colour over a swatch",
         [](PaneHarness& h, RecordingTarget& owner, const zCPoint& at) {
             // A swatch of 20 x 20 pixels around the point.
             CWidget swatch;
             // Near the top-left corner, at (4, 4), this gives (-6, -6) to (14, 14), so the swatch
             // itself hangs partly outside the window.
             swatch.bounds = zCRect(at.x - 10, at.y - 10, at.x + 10, at.y + 10);
             const uint32_t colour = 0xFF336699u;
             EXPECT_EQ(h.backdrop->ShowFloatingColour(&swatch, &colour, &owner), kSuccess);
             return ShownRootOf(h, CPaneKind::kFloatingColour);
         }},
        {"colour numbers by their top-left corner",
         [](PaneHarness& h, RecordingTarget& owner, const zCPoint& at) {
             EXPECT_EQ(h.backdrop->ShowNumericColourPicker(&owner, at, 0, 0xFF336699u), kSuccess);
             return ShownRootOf(h, CPaneKind::kNumericColourPicker);
         }},
        {"colour numbers by their bottom-right corner",
         [](PaneHarness& h, RecordingTarget& owner, const zCPoint& at) {
             // The same point with 3 in place of 0 as the corner. Hung this way at (4, 4), the
             // pane would lie almost wholly off the window unless it were moved in.
             EXPECT_EQ(h.backdrop->ShowNumericColourPicker(&owner, at, 3, 0xFF336699u), kSuccess);
             return ShownRootOf(h, CPaneKind::kNumericColourPicker);
         }},
        {"grain picker",
         [](PaneHarness& h, RecordingTarget& owner, const zCPoint& at) {
             return ShowWith(h, CPaneKind::kGrainPicker, &at, owner);
         }},
        {"text prompt",
         [](PaneHarness& h, RecordingTarget& owner, const zCPoint& at) {
             CStringPrompt::CStringPromptSetup record(0xB2D05F54u, at, zCString(u"Untitled"), 0, zCString(u""));
             return ShowWith(h, CPaneKind::kStringPrompt, &record, owner);
         }},
        {"numeric entry",
         [](PaneHarness& h, RecordingTarget& owner, const zCPoint& at) {
             // The point goes in the third and fourth words; words beyond the six listed are zero.
             std::array<int32_t, kNumericWordCount> record = {0, -1, at.x, at.y, 40, 0};
             return ShowWith(h, CPaneKind::kNumericEntry, record.data(), owner);
         }},
        {"layer information",
         [](PaneHarness& h, RecordingTarget&, const zCPoint& at) {
             auto* stack = dynamic_cast<zCCmdTarget*>(h.backdrop->Pane(CPaneKind::kLayerStack));
             EXPECT_EQ(h.backdrop->ShowLayerInfo(0, stack, at), kSuccess);
             return ShownRootOf(h, CPaneKind::kLayerInfo);
         }},
        {"popup menu",
         [](PaneHarness& h, RecordingTarget& owner, const zCPoint& at) -> CWidget* {
             auto* popups = dynamic_cast<CKV2PopupManager*>(h.backdrop->Pane(CPaneKind::kPopupManager));
             // Returning both a null literal and a widget pointer is why this lambda spells out
             // its return type.
             if (!popups) return nullptr;
             EXPECT_EQ(popups->ShowPopup(&owner, kToolboxTracingMenuId, 0, at, 0, nullptr, 0, nullptr, 0), kSuccess);
             // The menu's own widget is measured, not the root of the pane that manages the menus.
             return popups->openMenus.size > 0 ? popups->openMenus.data[0]->menuWidget : nullptr;
         }},
    }};
    return openings;
}

void CloseOpenedAt(PaneHarness& h, CWidget* shown) {
    auto* popups = dynamic_cast<CKV2PopupManager*>(h.backdrop->Pane(CPaneKind::kPopupManager));
    // Each Escape is sent only while a menu is open, and the limit of four keeps a menu that will
    // not close from looping forever.
    for (int32_t i = 0; popups && popups->openMenus.size > 0 && i < 4; ++i) (void)h.KeyDown(27);
    for (int32_t k = 0; k < kPaneKindCount; ++k) {
        CBackdropPane* pane = h.backdrop->Pane(static_cast<CPaneKind>(k));
        // The widget is only compared, never followed, since closing a menu above may already have
        // deleted it.
        if (pane && pane->GetRootWidget() == shown && pane->IsShown()) (void)pane->Hide(0, 1, 0, 0);
    }
}

// One harness serves all 32 openings (8 ways at 4 corners), so each must be closed before the
// next.
TEST(PanesAtAPoint, EachOpensInsideTheWindowNearEveryEdge) {
    PaneHarness harness;
    ASSERT_EQ(harness.Started(), kSuccess);
    // The bounds are read straight after opening, with no time run in between, so a pane must not
    // still be sliding into place.
    harness.backdrop->paneAnimationEnabled = 0;
    RecordingTarget owner;
    const zCRect window(0, 0, harness.backdrop->GetWidth(), harness.backdrop->GetHeight());
    const struct {
        const char* name;
        zCPoint at;
    } corners[] = {
        {"top-left", zCPoint(4, 4)},
        {"top-right", zCPoint(window.right - 4, 4)},
        {"bottom-left", zCPoint(4, window.bottom - 4)},
        {"bottom-right", zCPoint(window.right - 4, window.bottom - 4)},
    };
    for (const AtAPoint& opening : PointOpenings()) {
        for (const auto& corner : corners) {
            const std::string name = std::string(opening.name) + " at the " + corner.name;
            CWidget* shown = opening.open(harness, owner, corner.at);
            ASSERT_NE(shown, nullptr) << name;
            zCRect r(0, 0, shown->GetWidth(), shown->GetHeight());
            // Turns the widget's own rectangle, which starts at (0, 0), into window coordinates in
            // place.
            shown->RectToWindow(r);
            // A pane outside the window is reported and the loop goes on, so one run lists every
            // failing pair of pane and corner.
            EXPECT_TRUE(window.Contains(r)) << name << ": " << r.left << "," << r.top << " to " << r.right << ","
                                            << r.bottom;
            CloseOpenedAt(harness, shown);
        }
    }
}

}  // namespace
