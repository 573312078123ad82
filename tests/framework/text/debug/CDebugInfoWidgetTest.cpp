/*
 * Drives the widget inspector's panel over small hand-built widget trees and checks what it shows,
 * finds and does with input. Most tests make a Window, whose Open adds the panel to the backdrop,
 * builds its controls for one widget and captures input for it. They then call the panel's methods
 * or send events through the backdrop, and read the results back as text through Field and Rows.
 * Expected strings, ids and positions follow from the tree that Window sets up, so changing that
 * tree changes many tables below. The last test lets the backdrop's own inspector open the panel
 * instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/host/fake/FakeAlert.h"
#include "framework/host/fake/FakeClock.h"
#include "framework/text/debug/CDebugInfoWidget.h"
#include "framework/text/table/CTableWidget.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/backdrop/InspectorPanel.h"
#include "framework/widgets/shell/WidgetKeys.h"
#include "tests/framework/text/ShippedFonts.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/FakeWidgetShell.h"

namespace {

// Packs four characters into one id with the first in the top byte, so "note" gives 0x6E6F7465.
// The string must have at least four characters, since t[0] to t[3] are read unchecked. Going
// through uint8_t keeps a negative char from setting higher bits.
uint32_t Tag(const char* t) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
           uint32_t(uint8_t(t[3]));
}

// Returns a bare pointer that nothing here deletes; it is meant to be handed to a parent through
// Adopt. Position and size are relative to that parent.
CWidget* Plain(uint32_t id, const char* name, int32_t x, int32_t y, int32_t w, int32_t h) {
    auto* widget = new CWidget;
    widget->resourceId = id;
    if (name) widget->name = zCString(name);
    *widget->GetLayoutSpec() = {.x = float(x), .y = float(y), .width = float(w), .height = float(h)};
    widget->visible = 1;
    // The panel warns about a threshold of 0, so 1 keeps the notes of an untouched tree empty.
    widget->hitThreshold = 1;
    return widget;
}

// The newest child goes to the front, at index 0, so the panel lists siblings in the reverse of
// the order in which they were adopted. Returns the child so that calls can be nested or stored.
CWidget* Adopt(CWidget* parent, CWidget* child) {
    EXPECT_EQ(parent->AddChild(child, 0), kSuccess);
    return child;
}

// A 1000 x 800 window: a pane "Tools Pane" (10) holding "Brush Button" (20) and
// "Eraser Button" (30), and a second pane "Layers Pane" (40) holding "brush size" (20).
// The panel is open over it for the brush button, as the inspector opens it.
struct Window {
    // Members are destroyed in reverse order, so the backdrop goes before the clock, the alerts,
    // the shell and last the fonts, whose destructor empties the font pool.
    ShippedFonts fonts;
    FakeWidgetShell shell;
    host::FakeAlert alerts;
    host::FakeClock clock{1000000};
    CBackdrop root;
    CWidget* tools;
    CWidget* brush;
    CWidget* eraser;
    CWidget* layers;
    CWidget* size;
    CDebugInfoWidget* panel = nullptr;

    Window() {
        root.window = shell.TheWindow();
        shell.root = &root;
        root.name = zCString("Main Backdrop");
        EXPECT_EQ(root.SetSize(1000, 800, 0), kSuccess);
        tools = Adopt(&root, Plain(10, "Tools Pane", 10, 10, 200, 300));
        brush = Adopt(tools, Plain(20, "Brush Button", 5, 5, 40, 40));
        eraser = Adopt(tools, Plain(30, "Eraser Button", 50, 5, 40, 40));
        layers = Adopt(&root, Plain(40, "Layers Pane", 300, 10, 200, 300));
        // Shares id 20 and the word "brush" with the brush button, which gives the search tests a
        // second match in another pane.
        size = Adopt(layers, Plain(20, "brush size", 5, 5, 40, 40));
    }
    // Adds the panel to the tree before building its controls, and captures last, so that keys and
    // presses sent to the backdrop reach a finished panel. A failed ASSERT leaves just this
    // function; the calling test goes on.
    void Open(CWidget* shown) {
        Place();
        ASSERT_EQ(panel->BuildControls(shown), kSuccess);
        ASSERT_EQ(root.PushCapture(panel), kSuccess);
    }
    // The panel as the inspector places it, before its controls are built.
    void Place() {
        // Overwrites the pointer without deleting an earlier panel. A test that places several has
        // to remove each from the backdrop first, as the memory test does.
        panel = new CDebugInfoWidget;
        ASSERT_EQ(panel->SetFillColour(0xFFA0A0B8u, 1, 1), kSuccess);
        ASSERT_EQ(panel->SetSize(600, 450, 1), kSuccess);
        // Centring puts the 600 x 450 panel at (1000 - 600) / 2 = 200 and (800 - 450) / 2 = 175.
        panel->GetLayoutSpec()->xCentred = 1;
        panel->GetLayoutSpec()->yCentred = 1;
        ASSERT_EQ(panel->SetVisible(1, 1), kSuccess);
        panel->SetOpaque(1);
        ASSERT_EQ(root.AddChild(panel, 1), kSuccess);
    }
    std::string Field(const char* id) {
        auto* field = dynamic_cast<CTxWidget*>(panel->FindById(Tag(id)));
        return field ? field->GetText().ToUTF8() : "<none>";
    }
    // Null unless BuildControls has made the table, so Rows needs an opened panel.
    CTableWidget* List() { return dynamic_cast<CTableWidget*>(panel->FindById(Tag("tabl"))); }
    std::vector<std::string> Rows() {
        std::vector<std::string> out;
        CTableWidget* list = List();
        for (int32_t r = 0; r < list->GetRowCount(); ++r) out.push_back(zCString(list->GetCellText(r, 0)).ToUTF8());
        return out;
    }
};

// Formats position and size as "left,top WxH", for example "200,175 600x450". The position is
// relative to the parent, which for most controls is the panel.
std::string RectOf(CWidget* w) {
    const zCRect& r = w->bounds;
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
}

// Every allocation from the n-th on fails, for each n until the build completes. The
// values of n are dealt out over four shards, so that ctest runs them side by side.
class DebugPanelWithoutMemory : public ::testing::TestWithParam<int> {};

// Serves as the step of the loop and as the end of the parameter range. The two must agree, or
// some values of n would be skipped or run twice.
constexpr int kWithoutMemoryShards = 4;

// Shard 2, for example, tries 2, 6, 10 and so on. One Window serves all rounds, so each also
// starts from whatever the failed build before it left behind.
TEST_P(DebugPanelWithoutMemory, TheControlsReportItInsteadOfStopping) {
    Window w;
    bool completed = false;
    // The limit of 20000 turns a build that never completes into a failed expectation instead of
    // an endless loop.
    for (int successes = GetParam(); successes < 20000 && !completed; successes += kWithoutMemoryShards) {
        w.Place();
        zResult result = kSuccess;
        {
            // The block confines the failures to the build; the expectations and the removal below
            // need working allocation.
            FailingAlloc failing(successes);
            result = w.panel->BuildControls(w.brush);
            // No allocation was refused if the build asked for no more than were granted. With 10
            // needed, a round with 6 sees at least a seventh call and goes on, while one with 10
            // ends the loop.
            completed = FailingAlloc::Calls() <= successes;
        }
        EXPECT_TRUE(result == kSuccess || result == kOutOfMemory) << successes << ": " << result;
        // Takes the possibly half-built panel out of the tree before the next Place replaces the
        // pointer.
        ASSERT_EQ(w.root.DeleteChild(w.panel, 0), kSuccess);
    }
    EXPECT_TRUE(completed);
}

INSTANTIATE_TEST_SUITE_P(Shards, DebugPanelWithoutMemory, ::testing::Range(0, kWithoutMemoryShards));

TEST(DebugPanelLayout, ControlsSitWhereTheyBelongInA600By450Panel) {
    Window w;
    w.Open(w.brush);
    struct Case {
        const char* id;
        const char* rect;
    };
    // Several right edges meet at 590, leaving a margin of 10 in the 600 wide panel: the note is
    // 10 + 580, the scroll bar 574 + 16. The list ends at 572, two short of the bar.
    const Case cases[] = {
        {"txed", "100,30 290x15"}, {"byID", "400,30 50x15"},  {"byNM", "460,30 50x15"},
        {"Asst", "540,30 50x15"},  {"name", "130,55 460x15"}, {"rsid", "130,72 230x15"},
        {"wgty", "516,72 74x15"},  {"evky", "106,97 74x15"},  {"evtm", "306,97 74x15"},
        {"evhb", "516,97 74x15"},  {"fldb", "516,190 74x15"}, {"crpr", "90,215 190x15"},
        {"crbk", "400,215 190x15"}, {"note", "10,240 580x45"}, {"tabl", "10,290 562x150"},
        {"scrl", "574,290 16x150"},
    };
    for (const Case& c : cases) {
        CWidget* control = w.panel->FindById(Tag(c.id));
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_EQ(RectOf(control), c.rect) << c.id;
    }
    EXPECT_EQ(RectOf(w.panel), "200,175 600x450");
    // The unchecked casts rely on the loop above, which has already stopped the test if either
    // control is missing.
    EXPECT_EQ(static_cast<CCoWidget*>(w.panel->FindById(Tag("txed")))->GetColour(), 0xFFBEBECEu);
    EXPECT_EQ(static_cast<CCoWidget*>(w.panel->FindById(Tag("byID")))->GetColour(), 0xFF6E6E7Eu);
    EXPECT_EQ(w.panel->resourceId, kDebugPanelId);
    EXPECT_EQ(w.panel->name.ToUTF8(), kDebugPanelName);
    EXPECT_EQ(w.panel->GetClassTag(), Tag("rrwg"));
    EXPECT_EQ(w.panel->FindById(Tag("grip"))->parent, w.panel->FindById(Tag("scrl")));
}

TEST(DebugPanelFields, ShowTheWidgetsNameIdClassEventsAndFlags) {
    Window w;
    // This is 0x6E616D65, the same value as Tag("name"), the id of the panel's own name field.
    // Field searches from the panel down, so it still reads the field and not this button.
    w.brush->resourceId = 1851878757;
    w.brush->SetLeftDownCallback([](uintptr_t, CWidget*, zHandledCell*, zCPoint*) { return 0; }, 0);
    w.Open(w.brush);
    struct Case {
        const char* id;
        const char* text;
    };
    // The hexadecimal part is a fixed "0x0" followed by the digits, not padding, so 0 reads 0x00
    // and 30 reads 0x01E. The corners in "crpr" are relative to the parent; "crbk" adds the pane's
    // offset of 10, so 5 becomes 15 and 45 becomes 55.
    const Case cases[] = {
        {"name", " Brush Button"},
        {"rsid", " 1851878757,  (0x06E616D65)"},
        {"wgty", " tgdw"},
        {"evky", " False oo"},
        {"evbl", " True +o"},
        {"evms", " True o"},
        {"rend", "   o"},
        {"flvs", " True"},
        {"flac", " True"},
        {"inop", " 255"},
        {"inot", " 1"},
        {"fldb", " False"},
        {"crpr", " ( 5, 5 ),  ( 45, 45)"},
        {"crbk", " ( 15, 15 ),  ( 55, 55)"},
    };
    for (const Case& c : cases) EXPECT_EQ(w.Field(c.id), c.text) << c.id;

    // Id 0, and a widget sticking out of its parent.
    w.eraser->resourceId = 0;
    // The right edge of 220 passes the pane's width of 200, which adds the asterisks.
    w.eraser->bounds = zCRect(180, 5, 220, 45);
    ASSERT_EQ(w.panel->ShowWidgetInfo(w.eraser), kSuccess);
    EXPECT_EQ(w.Field("rsid"), " 0,  (0x00)");
    EXPECT_EQ(w.Field("crpr"), " ( 180, 5 ),  ( 220, 45)   ***");
    EXPECT_EQ(w.panel->shownWidget, w.eraser);
}

TEST(DebugPanelWarnings, NameTheWidgetsAndItsAncestorsProblems) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*setUp)(Window&);
        const char* note;
    };
    const Case cases[] = {
        {"all well", [](Window&) {}, ""},
        {"parent without left button",
         [](Window& w) {
             w.brush->EnableEvents(kEventLeftButton, 0);
             w.tools->eventMask = kEventCommands;
         },
         "Warning: \"Tools Pane\"  - ID =  10,  (0x0A) : eLButtonEvent False.      "},
        {"hidden but taking no events, under a faint parent",
         [](Window& w) {
             // Hiding the button gives no warning here because its event mask is cleared too. The
             // last case hides it with its events left on and does get "Not visible."
             w.brush->visible = 0;
             w.brush->eventMask = 0;
             w.tools->opacity = 30;
         },
         "Warning: \"Tools Pane\"  - ID =  10,  (0x0A) : Opacity < 40     "},
        {"its own problems first",
         [](Window& w) {
             w.brush->visible = 0;
             w.brush->active = 0;
             w.brush->hitThreshold = 0;
         },
         "Warning: Not visible.   Warning: Not Active.   Warning: CWidget may need OpaqueThreshold > 0   "},
    };
    for (const Case& c : cases) {
        Window w;
        // Must come before Open, which fills in the note from the state the widgets have by then.
        c.setUp(w);
        w.Open(w.brush);
        EXPECT_EQ(w.Field("note"), c.note) << c.name;
    }
}

// Rows run from the backdrop down through the ancestors to the shown widget, then its children
// front to back, which puts the eraser before the brush.
TEST(DebugPanelList, ShowsAncestorsTheWidgetAndItsSubtreeButNotThePanel) {
    Window w;
    w.Open(w.tools);
    EXPECT_EQ(w.Rows(), (std::vector<std::string>{
                            "\"Main Backdrop\"  - ID =  0,  (0x00)",
                            "   \"Tools Pane\"  - ID =  10,  (0x0A)",
                            "    : \"Eraser Button\"  - ID =  30,  (0x01E)",
                            "    : \"Brush Button\"  - ID =  20,  (0x014)",
                        }));
    // One ancestor precedes the pane, so the shown widget is in row 1.
    EXPECT_EQ(w.List()->FindSelectedRow(0), 1);
    EXPECT_EQ(w.panel->WidgetOfRow(w.List(), 0), &w.root);
    EXPECT_EQ(w.panel->WidgetOfRow(w.List(), 3), w.brush);

    // Re-rooted on the backdrop, the panel itself is left out.
    ASSERT_EQ(w.panel->FillTree(w.List(), &w.root), kSuccess);
    const std::vector<std::string> rows = w.Rows();
    // The backdrop, two panes and three inner widgets make six; a listed panel would add at least
    // a seventh.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[1], " : \"Layers Pane\"  - ID =  40,  (0x028)");
    for (const std::string& row : rows) EXPECT_EQ(row.find("Debugging"), std::string::npos) << row;
}

TEST(DebugPanelList, CutsTreesDeeperThanAHundredLevels) {
    Window w;
    CWidget* deepest = w.eraser;
    // Nests 102 widgets with ids 1000 to 1101 below the eraser, two more than the list will
    // follow.
    for (int32_t i = 0; i < 102; ++i) deepest = Adopt(deepest, Plain(uint32_t(1000 + i), "level", 0, 0, 10, 10));
    w.Open(w.eraser);
    const std::vector<std::string> rows = w.Rows();
    // The backdrop, the pane, the eraser, 100 levels and the cut.
    ASSERT_EQ(rows.size(), 104u);
    EXPECT_EQ(rows.back(), "*** Possible recursion error: Depth greater than 100 ***");
    // The hundredth level has id 1000 + 99, so 1099 is the last widget before the cut, and 1100
    // and 1101 are dropped.
    EXPECT_NE(rows[rows.size() - 2].find("ID =  1099,"), std::string::npos);

    // From the bottom, the ancestors are cut the same way.
    ASSERT_EQ(w.panel->FillTree(w.List(), deepest), kSuccess);
    EXPECT_EQ(w.Rows().front(), "*** Possible recursion error: Depth greater than 100 ***");
    ASSERT_EQ(w.panel->ListWarnings(deepest), kSuccess);
    // A search backwards from position 0 can match only at the start, so this checks that the note
    // begins with the message.
    EXPECT_EQ(w.Field("note").rfind("*** Possible recursion error: Depth greater than 100 ***   ", 0), 0u);
}

TEST(DebugPanelSearch, FindsTheNextWidgetByIdOrNameAndWrapsRound) {
    struct Case {
        const char* name;
        bool byName;
        const char* text;
        // Pointers to members, because each case builds its own Window and no widget exists yet
        // when the table is made.
        CWidget* Window::*start;
        CWidget* Window::*found;  // null: not found
        const char* alert;
    };
    // The search goes front to back, children after their parent: backdrop, layers, size, tools,
    // eraser, brush. From the brush, id 20 therefore wraps round and meets "brush size" first;
    // from there it passes tools and eraser to reach the brush. The starting widget is tried last,
    // which is how id 30 finds itself.
    const Case cases[] = {
        {"round to the start for the next with the id", false, "20", &Window::brush, &Window::size, nullptr},
        {"on to the next, in hexadecimal", false, "0x14", &Window::size, &Window::brush, nullptr},
        {"its own id only", false, " 30 ", &Window::eraser, &Window::eraser, nullptr},
        {"an id nobody has", false, "77", &Window::brush, nullptr, "77 : Cant find that widget in the hierarchy."},
        {"an empty text is id 0", false, "", &Window::brush, &Window::tools, nullptr},
        {"part of a name in other case", true, "BUTTON", &Window::brush, &Window::eraser, nullptr},
        {"names wrap round", true, "brush", &Window::size, &Window::brush, nullptr},
        {"no name holds it", true, "pencil", &Window::brush, nullptr,
         "PENCIL : Cant find that widget in the hierarchy."},
    };
    for (const Case& c : cases) {
        Window w;
        // The backdrop's id is otherwise 0, and the search for an empty text would stop there
        // before reaching the pane, which is given id 0 next.
        w.root.resourceId = 5;
        w.tools->resourceId = 0;
        w.Open(w.*c.start);
        const zCString text(c.text);
        // A search without a match also returns kSuccess; it shows in the alert and in the
        // unchanged widget.
        ASSERT_EQ(c.byName ? w.panel->FindWidgetByName(text) : w.panel->FindWidgetById(text), kSuccess) << c.name;
        if (c.found) {
            EXPECT_EQ(w.panel->shownWidget, w.*c.found) << c.name;
            EXPECT_EQ(w.panel->findState, 2) << c.name;
            EXPECT_TRUE(w.alerts.shown.empty()) << c.name;
            // The list has to follow the search, with the found widget in its selected row.
            EXPECT_EQ(w.panel->WidgetOfRow(w.List(), w.List()->FindSelectedRow(0)), w.*c.found) << c.name;
        } else {
            EXPECT_EQ(w.panel->shownWidget, w.*c.start) << c.name;
            ASSERT_EQ(w.alerts.shown.size(), 1u) << c.name;
            EXPECT_EQ(w.alerts.shown[0].title, "Message");
            EXPECT_EQ(w.alerts.shown[0].text, c.alert) << c.name;
        }
    }
}

TEST(DebugPanelSearch, NeverFindsThePanelsOwnControls) {
    Window w;
    w.Open(w.brush);
    // 'note' is an id of the panel's note field only.
    ASSERT_EQ(w.panel->FindWidgetById(zCString("0x6E6F7465")), kSuccess);
    // The search skips the panel's subtree although FindById on the panel would find this id, so
    // the shown widget stays and one alert appears.
    EXPECT_EQ(w.panel->shownWidget, w.brush);
    EXPECT_EQ(w.alerts.shown.size(), 1u);
}

TEST(DebugPanelInput, KeysAreTakenAndEscapeClosesThePanelAfterTheDispatch) {
    Window w;
    w.Open(w.brush);
    zHandledCell handled = 0;
    // An ordinary key does nothing to the panel but is marked as handled, with the panel's address
    // as the mark.
    w.root.DispatchKeyDown(&handled, 'a');
    EXPECT_EQ(handled, reinterpret_cast<zHandledCell>(w.panel));
    EXPECT_EQ(w.root.IndexOfChild(w.panel), 0);

    handled = 0;
    w.root.DispatchKeyDown(&handled, kKeyEscape);
    EXPECT_EQ(handled, reinterpret_cast<zHandledCell>(w.panel));
    // Escape takes the panel out of the tree and off the capture stack at once, but the object
    // waits for the next heartbeat. After that, w.panel must not be used.
    EXPECT_EQ(w.root.IndexOfChild(w.panel), -1);
    EXPECT_EQ(w.root.captureStack.size, 0);
    w.root.DispatchHeartbeat();  // deletes it
    EXPECT_EQ(w.root.pendingDeletes.size, 0);
}

TEST(DebugPanelInput, APressOutsideClosesIt) {
    Window w;
    w.Open(w.brush);
    zHandledCell handled = 0;
    // Lies outside the panel, which starts at 200,175, and outside both panes. The press still
    // reaches the panel because it holds the capture.
    zCPoint outside(5, 5);
    w.root.DispatchLeftDown(&handled, &outside);
    EXPECT_EQ(w.root.IndexOfChild(w.panel), -1);
    EXPECT_EQ(w.root.captureStack.size, 0);
}

TEST(DebugPanelInput, TwoQuickClicksOnARowReRootTheList) {
    struct Case {
        const char* name;
        int32_t secondRow;
        uint64_t gapMs;
        bool reRooted;
    };
    // A gap of 499 ms counts as a double click and 500 does not. Rows 2 and 3 are the eraser and
    // the brush, so the last case is quick enough but changes rows.
    const Case cases[] = {
        {"within 499 ms", 3, 499, true},
        {"500 ms apart", 3, 500, false},
        {"another row", 2, 10, false},
    };
    for (const Case& c : cases) {
        Window w;
        w.Open(w.tools);
        CTableWidget* list = w.List();
        const auto listParam = reinterpret_cast<intptr_t>(list);
        ASSERT_EQ(list->SelectRow(3, 0), kSuccess);
        // The first click shows the brush in the fields and leaves the list rooted on the tools
        // pane, with four rows.
        ASSERT_EQ(w.panel->OnCommand(kCmdTable0005, listParam, 0), kSuccess);
        EXPECT_EQ(w.panel->shownWidget, w.brush) << c.name;
        w.clock.AdvanceMilliseconds(c.gapMs);
        ASSERT_EQ(list->SelectRow(c.secondRow, 0), kSuccess);
        ASSERT_EQ(w.panel->OnCommand(kCmdTable0005, listParam, 0), kSuccess);
        // Re-rooted on the brush: the backdrop, the pane and the brush, selected.
        EXPECT_EQ(w.Rows().size() == 3, c.reRooted) << c.name;
        // Holds whether or not the list was re-rooted: the fields describe the widget in the
        // selected row.
        EXPECT_EQ(w.panel->shownWidget, w.panel->WidgetOfRow(list, list->FindSelectedRow(0))) << c.name;
    }
}

TEST(DebugPanelInput, TheThumbFillsTheBarUntilTheListOverflows) {
    Window w;
    w.Open(w.brush);
    CWidget* bar = w.panel->FindById(Tag("scrl"));
    CWidget* grip = w.panel->FindById(Tag("grip"));
    CTableWidget* list = w.List();
    // The three rows for the brush fit, so the thumb takes the bar's full height of 150 and the
    // bar is dimmed to 80.
    ASSERT_EQ(w.panel->OnCommand(kCmdTable0001, reinterpret_cast<intptr_t>(list), 0), kSuccess);
    EXPECT_EQ(grip->GetHeight(), 150);
    EXPECT_EQ(bar->GetOpacity(), 80);

    for (int32_t i = 0; i < 200; ++i) Adopt(w.eraser, Plain(uint32_t(500 + i), "row", 0, 0, 1, 1));
    // Widgets added after opening are not in the list until it is filled again. Rooted on the
    // backdrop it now holds 6 + 200 rows, far more than fit.
    ASSERT_EQ(w.panel->FillTree(list, &w.root), kSuccess);
    ASSERT_EQ(w.panel->OnCommand(kCmdTable0001, reinterpret_cast<intptr_t>(list), 0), kSuccess);
    // The thumb shrinks as the list grows but keeps a height of at least 10.
    EXPECT_GE(grip->GetHeight(), 10);
    EXPECT_LT(grip->GetHeight(), 150);
    EXPECT_EQ(bar->GetOpacity(), 255);
}

TEST(DebugPanelInput, AssertTakesTheClickAndDoesNothingElse) {
    Window w;
    w.Open(w.brush);
    CWidget* assertButton = w.panel->FindById(Tag("Asst"));
    zHandledCell handled = 0;
    // The handler is static and gets its panel as the integer argument. It marks the click as
    // handled with the button's address, not the panel's as for keys.
    EXPECT_EQ(CDebugInfoWidget::OnButtonPressed(reinterpret_cast<uintptr_t>(w.panel), assertButton, &handled, nullptr),
              kSuccess);
    EXPECT_EQ(handled, reinterpret_cast<zHandledCell>(assertButton));
    EXPECT_EQ(w.panel->shownWidget, w.brush);
    EXPECT_TRUE(w.alerts.shown.empty());
}

}  // namespace

namespace {

// Reports a running heartbeat. Only the inspector test uses it; the Window tests keep the answer
// of FakeWidgetShell.
class BeatingShell : public FakeWidgetShell {
public:
    int32_t IsHeartbeatEnabled() override { return 1; }
};

TEST(DebugPanelInspector, TheInspectorOpensThePanelForTheWidgetUnderTheMouse) {
    ShippedFonts fonts;
    BeatingShell shell;
    host::FakeAlert alerts;
    CBackdrop root;
    root.window = shell.TheWindow();
    shell.root = &root;
    ASSERT_EQ(root.SetSize(800, 600, 0), kSuccess);
    CWidget* button = Adopt(&root, Plain(7, "Button", 10, 10, 30, 30));
    // Inside the button, which covers 10 to 40 both ways. TrackRollover has to run after the mouse
    // is placed and before the inspection, so that the backdrop knows which widget is under it.
    shell.mouse = zCPoint(20, 20);
    shell.keysDown = {kKeyCommand, kKeyShift, kKeyOption};
    root.SetWidgetRollover(1);
    root.TrackRollover();
    {
        // The inspection has to run inside this block, while the maker set by InstallDebugPanel is
        // in force.
        zCServiceScope<CInspectorPanelMaker> kept(gInspectorPanelMaker);
        InstallDebugPanel();
        EXPECT_EQ(root.InspectWidget(), 2);
    }
    EXPECT_TRUE(alerts.shown.empty());
    auto* panel = dynamic_cast<CDebugInfoWidget*>(root.GetChildAt(0));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->shownWidget, button);
    EXPECT_EQ(panel->GetColour(), 0xFFA0A0B8u);
    // Centred in the 800 x 600 backdrop: (800 - 600) / 2 = 100 and (600 - 450) / 2 = 75.
    EXPECT_EQ(RectOf(panel), "100,75 600x450");
    ASSERT_EQ(root.captureStack.size, 1);
    EXPECT_EQ(root.captureStack.data[0], panel);
    // A second inspection while it is open does nothing.
    EXPECT_EQ(root.InspectWidget(), 0);
    // Empties the capture stack, which still points to the panel, before the backdrop is
    // destroyed.
    root.PopCapture();
}

}  // namespace
