// Presses on the panes as a hand makes them, dispatched from the window's root widget:
// every press on what a pane draws belongs to the pane, never to the canvas behind it,
// and every control a pane binds a press to takes a press at its middle.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/layers/CKV2LayerStack.h"
#include "app/panes/menubar/CKV2MenuBar.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/panes/tools/CKV2ToolPicker.h"
#include "app/tools/base/CToolBase.h"
#include "framework/host/fake/FakeDialogs.h"
#include "framework/text/edit/CTxEdWidget.h"
#include "tests/support/PaneHarness.h"
#include "tests/support/RecordingTarget.h"

namespace {

constexpr uint32_t kMultiplyBlendId = 0xB2D05ED3u;

// Counts the presses a widget's press handler is offered (the canvas's, a control's),
// and passes each on to the handler. Puts the handler back when it goes, unless the
// widget went first.
class PressProbe {
public:
    explicit PressProbe(CWidget* widget) : widget_(widget) {
        if (!widget_) return;
        saved_ = widget_->callbacks[kCallbackLeftDown];
        widget_->SetLeftDownCallback(&PressProbe::Pressed, reinterpret_cast<uintptr_t>(this));
    }
    ~PressProbe() {
        if (widget_) widget_->callbacks[kCallbackLeftDown] = saved_;
    }
    PressProbe(const PressProbe&) = delete;
    PressProbe& operator=(const PressProbe&) = delete;
    // The widget was deleted: nothing to put back.
    void Forget() { widget_ = nullptr; }

    int32_t presses = 0;

private:
    static int32_t Pressed(uintptr_t data, CWidget* widget, zHandledCell* handled, zCPoint* point) {
        auto* probe = reinterpret_cast<PressProbe*>(data);
        ++probe->presses;
        const CWidget::CallbackPair& own = probe->saved_;
        return own.fn ? reinterpret_cast<WidgetPointCallback>(own.fn)(own.userData, widget, handled, point) : 0;
    }

    CWidget* widget_;
    CWidget::CallbackPair saved_;
};

// Whether the widget is still in the tree (compared, never followed).
bool InTree(CWidget* tree, const CWidget* widget) {
    if (tree == widget) return true;
    for (int32_t i = 0; i < tree->GetChildCount(); ++i)
        if (InTree(tree->GetChildAt(i), widget)) return true;
    return false;
}

// A press and a release at the window point, as the window hands them to its root; what
// the press's handled cell named (null when nothing took it), only to be compared: it
// need not be a widget, nor still exist.
CWidget* PressAndRelease(PaneHarness& h, const zCPoint& at) {
    h.MoveTo(at);
    h.Shell().leftHeldFor = 1;
    zHandledCell handled = 0;
    zCPoint point = at;
    (void)h.backdrop->DispatchLeftDown(&handled, &point);
    h.Shell().leftHeldFor = 0;
    zHandledCell released = 0;
    point = h.Shell().mouse;
    (void)h.backdrop->DispatchLeftUp(&released, &point);
    return reinterpret_cast<CWidget*>(handled);
}

int32_t LayerCount() {
    int32_t count = 0;
    (void)Query(MsgTo::kBackbone, kMsgLayerCount, nullptr, &count);
    return count;
}

int32_t HistoryHasStep() {
    int32_t undoable = -1;
    (void)Query(MsgTo::kBackbone, kMsgCanUndo, nullptr, &undoable);
    return undoable;
}

// How a pane is brought up over the canvas as the program brings it up: what the
// painting holds first (once), then the showing (again whenever a press closed it).
struct PaneCase {
    const char* name;
    CPaneKind kind;
    std::function<void(PaneHarness&)> open;
    std::function<void(PaneHarness&)> prepare = {};
    // The grid's pitch over the pane's drawn area: coarser where each press costs more.
    int32_t step = 10;
    // The widget pressed when it is not the pane's root: a strip the pane keeps apart.
    uint32_t widgetId = 0;
};

void OpenDocked(PaneHarness& h, CPaneKind kind) {
    CBackdropPane* pane = h.backdrop->Pane(kind);
    ASSERT_NE(pane, nullptr);
    if (!pane->IsShown()) {
        ASSERT_EQ(pane->Show(0, 1, 0, 0, nullptr), kSuccess);
    }
}

void OpenCollapsed(PaneHarness& h, CPaneKind kind) {
    OpenDocked(h, kind);
    ASSERT_EQ(h.backdrop->Pane(kind)->SetPlacement(1, 0), kSuccess);
}

// Three layers: the top one named, the middle one multiplying, so that its row shows
// the blend badge.
void LayersWithABadge(PaneHarness&) {
    for (int32_t i = 0; i < 2; ++i) ASSERT_EQ(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, 0), kSuccess);
    zCString name(u"Evening sky");
    CLayerNameValue named;
    named.index = 2;
    named.name = &name;
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgLayerName, nullptr, &named), kSuccess);
    CLayerValue blend;
    blend.index = 1;
    blend.id = kMultiplyBlendId;
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgLayerBlendMode, nullptr, &blend), kSuccess);
}

// Who answers the panes that report to an owner.
RecordingTarget& Owner() {
    static RecordingTarget owner;
    return owner;
}

const std::vector<PaneCase>& PaneCases() {
    static const std::vector<PaneCase> cases = {
        {"menu bar", CPaneKind::kMenuBar, [](PaneHarness& h) { OpenDocked(h, CPaneKind::kMenuBar); }},
        {"menu titles", CPaneKind::kMenuBar, [](PaneHarness& h) { OpenDocked(h, CPaneKind::kMenuBar); }, {}, 10,
         kMenuTitlesId},
        {"menu bar slid up", CPaneKind::kMenuBar, [](PaneHarness& h) { OpenCollapsed(h, CPaneKind::kMenuBar); }},
        {"toolbox", CPaneKind::kToolbox, [](PaneHarness& h) { OpenDocked(h, CPaneKind::kToolbox); }},
        {"toolbox slid down", CPaneKind::kToolbox, [](PaneHarness& h) { OpenCollapsed(h, CPaneKind::kToolbox); }},
        {"tool picker", CPaneKind::kToolPicker, [](PaneHarness& h) { OpenDocked(h, CPaneKind::kToolPicker); }},
        {"tool picker collapsed", CPaneKind::kToolPicker,
         [](PaneHarness& h) { OpenCollapsed(h, CPaneKind::kToolPicker); }},
        {"tool controls", CPaneKind::kToolControls, [](PaneHarness& h) { OpenDocked(h, CPaneKind::kToolControls); }},
        {"colour picker", CPaneKind::kColourPicker, [](PaneHarness& h) { OpenDocked(h, CPaneKind::kColourPicker); }},
        {"layer stack", CPaneKind::kLayerStack, [](PaneHarness& h) { OpenDocked(h, CPaneKind::kLayerStack); },
         LayersWithABadge},
        {"swatches", CPaneKind::kSwatchFloater, [](PaneHarness& h) { OpenDocked(h, CPaneKind::kSwatchFloater); }},
        {"layer information", CPaneKind::kLayerInfo,
         [](PaneHarness& h) {
             auto* stack = dynamic_cast<zCCmdTarget*>(h.backdrop->Pane(CPaneKind::kLayerStack));
             ASSERT_EQ(h.backdrop->ShowLayerInfo(1, stack, zCPoint(700, 300)), kSuccess);
         },
         LayersWithABadge, 16},
        {"paper", CPaneKind::kPaperControls, [](PaneHarness& h) { OpenDocked(h, CPaneKind::kPaperControls); }, {},
         24},
        {"tracing controls", CPaneKind::kTraceControls,
         [](PaneHarness& h) { OpenDocked(h, CPaneKind::kTraceControls); }},
        {"new painting", CPaneKind::kNewFile, [](PaneHarness& h) { OpenDocked(h, CPaneKind::kNewFile); }, {}, 24},
        {"image size", CPaneKind::kResize, [](PaneHarness& h) { ASSERT_EQ(h.backdrop->ShowResizePane(0), kSuccess); }},
        {"floating colour", CPaneKind::kFloatingColour,
         [](PaneHarness& h) {
             const uint32_t colour = 0xFF336699u;
             (void)h.backdrop->ShowFloatingColour(nullptr, &colour, &Owner());
         }},
        {"colour numbers", CPaneKind::kNumericColourPicker,
         [](PaneHarness& h) {
             ASSERT_EQ(h.backdrop->ShowNumericColourPicker(&Owner(), zCPoint(600, 500), 3, 0xFF336699u), kSuccess);
         }},
        {"layer transform", CPaneKind::kLayerTransform,
         [](PaneHarness& h) { ASSERT_EQ(h.backdrop->ShowLayerTransformPanel(0), kSuccess); }},
        {"custom colours", CPaneKind::kCustomColour,
         [](PaneHarness& h) { ASSERT_EQ(h.backdrop->ShowCustomColourPane(), kSuccess); }},
        {"clean brush", CPaneKind::kCleanBrush,
         [](PaneHarness& h) {
             // It rises for a brush without automatic cleaning while the pointer is over
             // the window.
             (void)SendToBackbone(kMsgToolChanged, nullptr, kToolOilBrush);
             CBackdropPane* pane = h.backdrop->Pane(CPaneKind::kCleanBrush);
             ASSERT_NE(pane, nullptr);
             int32_t autoClean = 0;
             (void)pane->HandleMessage(kMsgToolChanged, nullptr, kToolOilBrush, 1);
             (void)pane->HandleMessage(kMsgToolOptionFlag, nullptr, reinterpret_cast<intptr_t>(&autoClean), 1);
             h.MoveTo(zCPoint(600, 300));
             h.RunFor(1500);
         }},
    };
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<PaneCase>& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// The application with one pane brought up, the canvas's presses counted. After each
// press the window is put back as it was: menus closed, panes a control opened hidden,
// panes it hid or moved shown again where they were.
class PanePresses : public ::testing::TestWithParam<PaneCase> {
protected:
    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        harness.backdrop->paneAnimationEnabled = 0;
        // A small painting: the presses are routed by the window's widgets, not by the
        // painting, and a press that adds a layer draws the whole painting again.
        CProjectInfo small(160, 120, zCString(u"small"), zCString(u""), 0);
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &small), kSuccess);
        if (GetParam().prepare) ASSERT_NO_FATAL_FAILURE(GetParam().prepare(harness));
        ASSERT_NO_FATAL_FAILURE(GetParam().open(harness));
        harness.RunFor(500);
        pane = harness.backdrop->Pane(GetParam().kind);
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(pane->IsShown());
        root = Root();
        ASSERT_NE(root, nullptr);
        for (int32_t k = 0; k < kPaneKindCount; ++k) {
            const auto kind = static_cast<CPaneKind>(k);
            CBackdropPane* p = kind == CPaneKind::kPopupManager ? nullptr : harness.backdrop->Pane(kind);
            shown.push_back(p && p->IsShown());
            placements.push_back(p ? p->GetPlacement() : 0);
        }
        probe.emplace(harness.backdrop->CanvasView());
        place = Corner();
        layers = LayerCount();
        // The window's own buttons take their presses without closing, shrinking or
        // resizing the window under the test.
        if (CBackdropPane* bar = harness.backdrop->Pane(CPaneKind::kMenuBar); bar && bar->GetRootWidget())
            for (uint32_t id : {kMenuBarQuitId, kMenuBarWindowModeId, kMenuBarMinimiseId})
                if (CWidget* button = bar->GetRootWidget()->FindById(id)) {
                    stubbed.emplace_back(button, button->callbacks[kCallbackLeftDown]);
                    button->callbacks[kCallbackLeftDown] = {reinterpret_cast<WidgetCallback>(&TakePress), 0};
                }
    }
    void TearDown() override {
        for (auto& [button, own] : stubbed) button->callbacks[kCallbackLeftDown] = own;
        probe.reset();
    }
    static int32_t TakePress(uintptr_t, CWidget* widget, zHandledCell* handled, zCPoint*) {
        *handled = reinterpret_cast<zHandledCell>(widget);
        return 0;
    }

    void PutBack() {
        // What a press opens may come up a moment after it.
        harness.RunFor(50);
        if (auto* popups = PaneIn<CKV2PopupManager>(harness.backdrop); popups && popups->layer && popups->layer->IsVisible())
            (void)popups->Finish(nullptr, -1);
        // A field a press began to edit gives up its edit, as Escape ends it.
        CWidget* focused = harness.backdrop;
        while (focused->focusPath && focused->focusPath != focused) focused = focused->focusPath;
        if (dynamic_cast<CTxEdWidget*>(focused) && focused->IsVisible()) (void)harness.KeyDown(27);
        // A layer a button added is taken back: the stack grows and moves with its rows.
        for (int32_t i = 0; i < 4 && LayerCount() > layers; ++i) (void)Send(MsgTo::kBackbone, kMsgUndo, nullptr);
        for (int32_t k = 0; k < kPaneKindCount; ++k) {
            const auto kind = static_cast<CPaneKind>(k);
            if (kind == CPaneKind::kPopupManager) continue;
            CBackdropPane* p = harness.backdrop->Pane(kind);
            if (!p) continue;
            if (p->IsShown() && !shown[k]) (void)p->Hide(0, 1, 0, 0);
            if (!p->IsShown() && shown[k]) {
                if (p == pane) GetParam().open(harness);
                else (void)p->Show(0, 1, 0, 0, nullptr);
            }
        }
        harness.RunFor(50);
        // A press on the handle slides the pane away: it slides back, as a second press
        // would bring it.
        const zCPoint now = Corner();
        if (now.x != place.x || now.y != place.y) {
            (void)pane->SetPlacement(placements[static_cast<int32_t>(GetParam().kind)], 1);
            harness.RunFor(1000);
        }
    }
    CWidget* Root() {
        CWidget* own = pane->GetRootWidget();
        return GetParam().widgetId ? harness.backdrop->FindById(GetParam().widgetId) : own;
    }
    zCPoint Corner() {
        zCPoint corner(0, 0);
        root = Root();
        if (root) root->PointToWindow(corner);
        return corner;
    }

    // The window points on a grid of `step` pixels over the root's bounds where the
    // pane's showing changes what the window shows.
    std::vector<zCPoint> DrawnPoints(int32_t step) {
        zCPoint corner(0, 0);
        root->PointToWindow(corner);
        const zCRect window(0, 0, harness.backdrop->GetWidth(), harness.backdrop->GetHeight());
        const zCRect area = zCRect(corner.x, corner.y, corner.x + root->GetWidth(), corner.y + root->GetHeight()) & window;
        std::vector<zCPoint> points;
        if (area.IsEmpty()) return points;
        std::vector<uint32_t> with;
        std::vector<uint32_t> without;
        EXPECT_TRUE(harness.RenderWindowArea(area, &with));
        // The flag alone: showing the root again through SetVisible would lay it out anew.
        root->visible = 0;
        EXPECT_TRUE(harness.RenderWindowArea(area, &without));
        root->visible = 1;
        if (with.size() != without.size()) return points;
        const int32_t width = area.right - area.left;
        for (int32_t y = step / 2; y < area.bottom - area.top; y += step)
            for (int32_t x = step / 2; x < width; x += step)
                if (with[y * width + x] != without[y * width + x]) points.emplace_back(area.left + x, area.top + y);
        return points;
    }

    PaneHarness harness;
    host::FakeDialogs dialogs;
    CBackdropPane* pane = nullptr;
    CWidget* root = nullptr;
    std::vector<bool> shown;
    std::vector<int32_t> placements;
    std::optional<PressProbe> probe;
    std::vector<std::pair<CWidget*, CWidget::CallbackPair>> stubbed;
    zCPoint place;
    int32_t layers = 0;
};

// A press anywhere the pane draws (its face, frame, labels, readouts and blank room) is
// the pane's: the canvas is never offered it.
TEST_P(PanePresses, NoPressOnWhatThePaneDrawsReachesTheCanvas) {
    const std::vector<zCPoint> points = DrawnPoints(GetParam().step);
    ASSERT_FALSE(points.empty()) << "the pane draws nothing";
    int32_t reached = 0;
    for (const zCPoint& at : points) {
        const int32_t before = probe->presses;
        (void)PressAndRelease(harness, at);
        if (probe->presses != before) {
            ++reached;
            ADD_FAILURE() << "the press at " << at.x << ", " << at.y << " reached the canvas";
        }
        PutBack();
        const zCPoint now = Corner();
        ASSERT_TRUE(now.x == place.x && now.y == place.y && pane->IsShown())
            << "the pane moved after the press at " << at.x << ", " << at.y << " to " << now.x << ", " << now.y;
        if (reached > 20) break;
    }
}

// Every control of the pane (a widget with a press handler of its own) takes a press at
// its middle itself.
TEST_P(PanePresses, EveryControlTakesAPressAtItsMiddle) {
    // Looked up again before each press: a press may rebuild the pane's widgets.
    const auto controls = [this] {
        std::vector<CWidget*> found;
        std::function<void(CWidget*)> walk = [&](CWidget* w) {
            if (!w->IsVisible() || !w->active) return;
            if (w->callbacks[kCallbackLeftDown].fn) found.push_back(w);
            for (int32_t i = 0; i < w->GetChildCount(); ++i) walk(w->GetChildAt(i));
        };
        walk(root);
        return found;
    };
    const size_t count = controls().size();
    ASSERT_GT(count, 0u);
    const zCRect window(0, 0, harness.backdrop->GetWidth(), harness.backdrop->GetHeight());
    for (size_t i = 0; i < count; ++i) {
        const std::vector<CWidget*> now = controls();
        if (i >= now.size()) break;
        CWidget* control = now[i];
        // Its middle must be in view: inside the window and every widget that holds it.
        const zCPoint middle = PaneHarness::CentreOf(control);
        bool inView = window.Contains(middle);
        for (CWidget* w = control->parent; w && inView; w = w->parent) {
            zCPoint corner(0, 0);
            w->PointToWindow(corner);
            const zCPoint local = middle - corner;
            inView = local.x >= 0 && local.y >= 0 && local.x < w->GetWidth() && local.y < w->GetHeight();
        }
        if (!inView) continue;
        const uint32_t id = control->resourceId;
        SCOPED_TRACE(testing::Message() << "control " << id << " at " << middle.x << ", " << middle.y);
        const int32_t before = probe->presses;
        int32_t answered = 0;
        {
            PressProbe own(control);
            CWidget* taker = PressAndRelease(harness, middle);
            answered = own.presses;
            if (!InTree(harness.backdrop, control)) own.Forget();
            // A control of its own lying over its middle (a row's thumbnail) answers for it.
            else if (answered == 0 && taker && taker != control && InTree(control, taker)) answered = 1;
        }
        EXPECT_EQ(probe->presses, before) << "the canvas was offered the press";
        EXPECT_EQ(answered, 1) << "its press handler did not run";
        PutBack();
    }
}

// The presses a hand makes on the tool picker where it shows no control: on its size
// readout, on the blank face above its tool buttons, and on the face left in view when
// it is collapsed. None paints on the canvas beneath or adds a step to the history.
TEST(ToolPickerPresses, APressOnThePickersFaceNeitherPaintsNorAddsAStep) {
    const struct {
        const char* name;
        bool collapsed;
        std::function<zCPoint(CWidget* root)> point;  // in window coordinates
    } cases[] = {
        {"the size readout", false,
         [](CWidget* root) { return PaneHarness::CentreOf(root->FindById(kToolPickerReadoutId)); }},
        {"the blank face above the tool buttons", false,
         [](CWidget* root) {
             CWidget* first = root->FindById(kToolPickerFirstButtonId);
             zCPoint at(first->GetWidth() / 2, -first->bounds.top / 2);
             first->PointToWindow(at);
             return at;
         }},
        {"the collapsed picker's face left of its handle", true,
         [](CWidget* root) {
             CWidget* handle = root->FindById(kToolPickerHandleId);
             zCPoint at(-4, handle->GetHeight() / 2);
             handle->PointToWindow(at);
             return at;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaneHarness harness;
        ASSERT_EQ(harness.Started(), kSuccess);
        harness.backdrop->paneAnimationEnabled = 0;
        CBackdropPane* picker = harness.backdrop->Pane(CPaneKind::kToolPicker);
        ASSERT_NE(picker, nullptr);
        if (!picker->IsShown()) ASSERT_EQ(picker->Show(0, 1, 0, 0, nullptr), kSuccess);
        if (c.collapsed) ASSERT_EQ(picker->SetPlacement(1, 0), kSuccess);
        harness.RunFor(500);
        const zCPoint at = c.point(picker->GetRootWidget());
        ASSERT_TRUE(zCRect(0, 0, harness.backdrop->GetWidth(), harness.backdrop->GetHeight()).Contains(at));
        ASSERT_EQ(HistoryHasStep(), 0);
        PressProbe canvas(harness.backdrop->CanvasView());
        (void)PressAndRelease(harness, at);
        EXPECT_EQ(canvas.presses, 0) << "the canvas was offered the press at " << at.x << ", " << at.y;
        EXPECT_EQ(HistoryHasStep(), 0) << "the press at " << at.x << ", " << at.y << " added a step";
    }
}

// A click on a layer row's blend badge opens the blend menu for that layer, its right
// edge 7 pixels left of the badge's top-left corner; the first layer's row shows no
// badge.
TEST(LayerBadgePresses, AClickOnTheBlendBadgeOpensTheBlendMenuBesideIt) {
    PaneHarness harness;
    ASSERT_EQ(harness.Started(), kSuccess);
    harness.backdrop->paneAnimationEnabled = 0;
    ASSERT_NO_FATAL_FAILURE(LayersWithABadge(harness));
    auto* stack = PaneIn<CKV2LayerStack>(harness.backdrop);
    ASSERT_NE(stack, nullptr);
    if (!stack->IsShown()) ASSERT_EQ(stack->Show(0, 1, 0, 0, nullptr), kSuccess);
    harness.RunFor(500);
    CWidget* badge = stack->FindRowWidget(1)->FindById(kRowBadgeId);
    ASSERT_NE(badge, nullptr);
    ASSERT_TRUE(badge->IsVisible());
    EXPECT_FALSE(stack->FindRowWidget(0)->FindById(kRowBadgeId)->IsVisible());
    zCPoint corner(0, 0);
    badge->PointToWindow(corner);
    (void)harness.Click(PaneHarness::CentreOf(badge));
    auto* popups = PaneIn<CKV2PopupManager>(harness.backdrop);
    ASSERT_NE(popups, nullptr);
    ASSERT_EQ(popups->openMenus.size, 1) << "no menu opened";
    CKV2PopupMenu* menu = popups->openMenus.data[0];
    EXPECT_EQ(menu->descriptionId, kBlendMenuId);
    EXPECT_EQ(popups->GetMenuBarIndex(), 1);
    zCPoint menuCorner(0, 0);
    menu->menuWidget->PointToWindow(menuCorner);
    EXPECT_EQ(menuCorner.x + menu->menuWidget->GetWidth(), corner.x - 7);
    EXPECT_EQ(menuCorner.y, std::min(corner.y, harness.backdrop->GetHeight() - menu->menuWidget->GetHeight()));
    (void)harness.SavePaneShot("layer-badge-blend-menu");
    (void)harness.KeyDown(27);
    EXPECT_EQ(popups->openMenus.size, 0);
}

INSTANTIATE_TEST_SUITE_P(Panes, PanePresses, ::testing::ValuesIn(PaneCases()), CaseName);

}  // namespace
