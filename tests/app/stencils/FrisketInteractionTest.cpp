// Handling stencils by hand, scripted through the fake widget shell (the pointer path,
// held keys and the button) against a recording backbone that also answers the tool
// query: which presses drag, what a drag does, the one undo notice per drag, and the
// stencil's messages (cursor query, rotation prompt reply, document units).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "app/paint/PaintMessages.h"
#include "app/tools/cursor/CKV2CursorManager.h"
#include "app/tools/cursor/CursorRoot.h"
#include "framework/core/text/CTextList.h"
#include "framework/core/text/zCString.h"
#include "framework/widgets/shell/WidgetKeys.h"
#include "framework/host/fake/FakeAlert.h"
#include "framework/host/fake/FakeDialogs.h"
#include "framework/imagefiles/ImageStreams.h"
#include "tests/app/stencils/StencilStage.h"
#include "tests/support/FileTypeRegistryScope.h"
#include "tests/support/QuietCanvasView.h"
#include "tests/support/RefusedWrites.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

using stencilstage::MakeShape;
using stencilstage::Resources;
using stencilstage::StencilStage;

namespace {

// A recording backbone that answers the current tool.
class InteractionBackbone : public RecordingBackbone {
public:
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override {
        if (id == kMsgCurrentToolId.id && !set) {
            if (int32_t* out = kMsgCurrentToolId.Arg(param)) *out = tool;
            return 0;
        }
        return RecordingBackbone::HandleMessage(id, sender, param, set);
    }
    int32_t tool = 0;
};

// The stage with the view at the window's origin and the tool answering backbone.
class InteractionStage : public StencilStage {
public:
    explicit InteractionStage(Resources resources = Resources::kSystem) : StencilStage(resources) {
        SetView(1.0f, 0.0f, zCPoint(0, 0));
    }
    // Presses at `press` (window coordinates) and moves through `path`, one point per
    // idle pass, then releases; the press callback's answer.
    int32_t Drag(CFrisketWidget* s, const zCPoint& press, std::vector<zCPoint> path) {
        shell.mouse = press;
        size_t next = 0;
        shell.onIdle = [&] {
            if (next < path.size()) shell.mouse = path[next++];
        };
        shell.leftHeldFor = static_cast<int>(path.size()) + 1;
        CWidget* out = nullptr;
        const zCPoint local(press.x - s->bounds.left, press.y - s->bounds.top);
        const int32_t r = OnStencilLeftDown(&manager, s, &out, local);
        shell.onIdle = nullptr;
        shell.leftHeldFor = 0;
        return r;
    }
    // A right press at `press` (window coordinates) held for `passes` idle passes, each
    // running `step` first; the press callback's answer, its widget in *out.
    int32_t RightPress(CFrisketWidget* s, const zCPoint& press, int passes, std::function<void()> step, CWidget** out) {
        shell.mouse = press;
        shell.onIdle = std::move(step);
        shell.rightHeldFor = passes;
        const int32_t r = OnStencilRightDown(&manager, s, out);
        shell.onIdle = nullptr;
        return r;
    }
    size_t Notices() const { return tools.With(kMsgRecordStencils.id).size(); }
    InteractionBackbone tools;
};

uint8_t InteractionSquare(int32_t, int32_t) { return 255; }

// A window root that counts the cursor manager's queries for a view.
class InteractionCursorRoot : public CCursorRoot {
public:
    void QueryCursor(zCCmdTarget* view, int32_t* id) override {
        queries += view != nullptr;
        *id = kCursorStandard;
    }
    int32_t IsCapturedByOther(zCCmdTarget*) override { return 0; }
    void SelectCursorById(int32_t) override {}
    void ShowCursor() override {}
    void HideCursor() override {}
    void DropCursorWidget() override {}
    int32_t IsWidgetCursorShown() override { return 0; }
    void HideWidgetCursor() override {}
    int32_t IsSystemCursorShown() override { return 1; }
    void ShowSystemCursor() override {}
    void HideSystemCursor() override {}

    int32_t queries = 0;

private:
    zCServiceScope<CCursorRoot> installed_{gCursorRoot, this};
};

// The canvas with a view, and the cursor manager over a counting root.
struct InteractionCursors {
    explicit InteractionCursors(CCanvas& canvas) : canvas_(canvas) { canvas.viewPort = &view; }
    ~InteractionCursors() { canvas_.viewPort = nullptr; }
    InteractionCursors(const InteractionCursors&) = delete;
    InteractionCursors& operator=(const InteractionCursors&) = delete;
    CCanvas& canvas_;
    QuietCanvasView view{400, 300};
    InteractionCursorRoot root;
    CKV2CursorManager cursors;
    zCServiceScope<CKV2CursorManager> installed{gCursorManager, &cursors};
};

}  // namespace

TEST(FrisketInteractionLeft, PencilPressGoesToTheCanvasSpaceMoves) {
    InteractionStage stage;
    CFrisketWidget* s = stage.Install(MakeShape(40, 40, InteractionSquare), 0, 1.0f, 0.0f, zCFPoint(0, 0));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(stage.Drag(s, zCPoint(160, 120), {zCPoint(170, 125)}), 0);
    EXPECT_EQ(s->centre, zCFPoint(0, 0));
    EXPECT_EQ(stage.Notices(), 0u);

    stage.shell.keysDown = {kKeySpace};
    EXPECT_EQ(stage.Drag(s, zCPoint(160, 120), {zCPoint(165, 122), zCPoint(170, 125)}), 0);
    EXPECT_EQ(s->centre, zCFPoint(10, 5));
    EXPECT_EQ(stage.Notices(), 1u);
    EXPECT_EQ(s->dragging, 0u);

    // Shift keeps the move to one axis.
    stage.shell.keysDown = {kKeySpace, kKeyShift};
    EXPECT_EQ(stage.Drag(s, zCPoint(170, 125), {zCPoint(190, 128)}), 0);
    EXPECT_EQ(s->centre, zCFPoint(30, 5));
    EXPECT_EQ(stage.Notices(), 2u);
}

TEST(FrisketInteractionLeft, RotateToolTurnsAboutThePivotInStepsWithShift) {
    InteractionStage stage;
    stage.tools.tool = 4911;
    CFrisketWidget* s = stage.Install(MakeShape(40, 40, InteractionSquare), 0, 1.0f, 0.0f, zCFPoint(0, 0));
    ASSERT_NE(s, nullptr);
    const double a = 50.0 / 360.0 * 6.283185307179586;
    const zCPoint to(160 + static_cast<int32_t>(std::lround(40 * std::cos(a))),
                     120 + static_cast<int32_t>(std::lround(40 * std::sin(a))));
    (void)stage.Drag(s, zCPoint(200, 120), {to});
    EXPECT_NEAR(s->rotation * 360.0f, 50.0f, 1.0f);
    (void)s->SetRotation(0.0f, 1, 1);
    stage.shell.keysDown = {kKeyShift};
    (void)stage.Drag(s, zCPoint(200, 120), {to});
    EXPECT_NEAR(s->rotation * 360.0f, 45.0f, 1e-3f);
    EXPECT_EQ(stage.Notices(), 2u);
}

TEST(FrisketInteractionLeft, ZoomToolScalesButNeverBelowTheMinimum) {
    InteractionStage stage;
    stage.tools.tool = 4912;
    CFrisketWidget* s = stage.Install(MakeShape(40, 40, InteractionSquare), 0, 1.0f, 0.0f, zCFPoint(0, 0));
    ASSERT_NE(s, nullptr);
    (void)stage.Drag(s, zCPoint(160, 120), {zCPoint(260, 120)});
    EXPECT_FLOAT_EQ(s->scale, 1.1f);
    (void)s->SetScale(0.6f, 1, 1);
    (void)stage.Drag(s, zCPoint(390, 120), {zCPoint(0, 120)});
    EXPECT_FLOAT_EQ(s->scale, s->MinimumScale());
}

TEST(FrisketInteractionRuler, RightEndDraggedOutStretchesFromTheFixedEnd) {
    struct Case {
        const char* name;
        std::set<int32_t> keys;
        zCPoint to;
        float length;
        float centreX;
        bool turned;
    };
    // The ruler: 350 long around view (160, 120); its right end at x = 335.
    const Case cases[] = {
        {"out along the axis", {}, zCPoint(385, 120), 400.0f, 25.0f, false},
        {"Option only stretches", {kKeyOption}, zCPoint(385, 160), 0.0f, 0.0f, false},
        {"Command only turns", {kKeyCommand}, zCPoint(334, 160), 350.0f, 0.0f, true},
    };
    for (const Case& c : cases) {
        InteractionStage stage(Resources::kFonts);
        CFrisketWidget* ruler = stage.InstallRuler(1, 1.0f, 0.0f, zCFPoint(0, 0));
        ASSERT_NE(ruler, nullptr);
        ASSERT_EQ(ruler->rulerLength, 350.0f);
        ASSERT_EQ(ruler->HitRulerEnd(zCPoint(334 - ruler->bounds.left, 120 - ruler->bounds.top)), 1) << c.name;
        stage.shell.keysDown = c.keys;
        EXPECT_EQ(stage.Drag(ruler, zCPoint(334, 120), {c.to}), 0) << c.name;
        if (c.length > 0.0f) {
            EXPECT_NEAR(ruler->rulerLength, c.length, 1e-3f) << c.name;
            EXPECT_NEAR(ruler->centre.x, c.centreX, 1e-3f) << c.name;
        } else {
            // Stretched to the mouse, unturned: the left end stays at -15.
            EXPECT_NEAR(ruler->rulerLength, std::hypot(385.0f + 15.0f, 40.0f), 1e-2f) << c.name;
            EXPECT_NEAR(ruler->centre.x - ruler->rulerLength / 2.0f, -175.0f, 1e-2f) << c.name;
        }
        EXPECT_EQ(ruler->rotation != 0.0f, c.turned) << c.name;
        EXPECT_EQ(stage.Notices(), 1u) << c.name;
        // The pivot keeps its canvas position.
        EXPECT_NEAR(ruler->centre.x + ruler->pivot.x, 0.0f, 1e-3f) << c.name;
    }
}

TEST(FrisketInteractionMessages, CursorAnswersAndRotationPromptReply) {
    InteractionStage stage(Resources::kFonts);
    CFrisketWidget* ruler = stage.InstallRuler(1, 1.0f, 0.0f, zCFPoint(0, 0));
    ASSERT_NE(ruler, nullptr);
    struct Case {
        std::set<int32_t> keys;
        int32_t tool;
        zCPoint mouse;
        int32_t cursor;
    };
    const Case cases[] = {
        {{}, 0, zCPoint(160, 120), 0},         {{kKeySpace}, 0, zCPoint(160, 120), 35},
        {{}, 4910, zCPoint(160, 120), 35},     {{kKeyCommand}, 0, zCPoint(160, 120), 40},
        {{}, 4911, zCPoint(160, 120), 40},     {{kKeyOption}, 0, zCPoint(160, 120), 42},
        {{}, 4912, zCPoint(160, 120), 42},     {{kKeySpace}, 0, zCPoint(334, 120), -1},
    };
    for (const Case& c : cases) {
        stage.shell.keysDown = c.keys;
        stage.tools.tool = c.tool;
        stage.shell.mouse = c.mouse;
        int32_t answer = 99;
        (void)ruler->HandleMessage(kMsgCursorQuery.id, ruler, msg_detail::Pack(&answer), 0);
        EXPECT_EQ(answer, c.cursor) << c.tool << " at " << c.mouse.x;
    }
    int32_t untouched = 99;
    (void)ruler->HandleMessage(kMsgCursorQuery.id, nullptr, msg_detail::Pack(&untouched), 0);
    EXPECT_EQ(untouched, 99);

    struct Reply {
        const char16_t* text;
        float turns;
    };
    const Reply replies[] = {{u"400", 0.0f}, {u"90", 0.25f}, {u" 0x2D ", 0.125f}, {u"", 0.0f}, {u"-30", 0.0f}};
    for (const Reply& r : replies) {
        (void)ruler->SetRotation(0.5f, 1, 1);
        const zCString text(r.text);
        (void)ruler->HandleMessage(kMsgTextPromptDone.id, nullptr, msg_detail::Pack(&text), 1);
        EXPECT_NEAR(ruler->rotation, r.turns, 1e-6f) << r.turns;
    }
}

TEST(FrisketInteractionMessages, DocumentUnitsMapToTheSecondScale) {
    InteractionStage stage(Resources::kFonts);
    CFrisketWidget* ruler = stage.InstallRuler(1, 1.0f, 0.0f, zCFPoint(0, 0));
    ASSERT_NE(ruler, nullptr);
    const int32_t cases[][2] = {{0, 1}, {2, 2}, {3, 3}, {1, 1}, {7, 1}, {-1, 1}};
    for (const auto& c : cases) {
        int32_t units = c[0];
        (void)ruler->HandleMessage(kMsgProjectUnits.id, nullptr, msg_detail::Pack(&units), 1);
        EXPECT_EQ(ruler->rulerUnitsB, c[1]) << c[0];
    }
}

TEST(FrisketInteractionRight, ClickAgainstDragsAndBringToFront) {
    struct Case {
        const char* name;
        std::set<int32_t> keys;
        zCPoint to;
        zCFPoint centre;
        size_t notices;
    };
    const Case cases[] = {
        {"a click", {}, zCPoint(160, 120), zCFPoint(0, 0), 0},
        {"4 pixels do nothing", {}, zCPoint(164, 116), zCFPoint(0, 0), 0},
        // The press point moves to where the drag starts: the stencil does not jump.
        {"5 pixels start a move", {}, zCPoint(165, 120), zCFPoint(0, 0), 1},
    };
    for (const Case& c : cases) {
        InteractionStage stage;
        CFrisketWidget* s = stage.Install(MakeShape(40, 40, InteractionSquare), 0, 1.0f, 0.0f, zCFPoint(0, 0));
        ASSERT_NE(s, nullptr);
        stage.shell.keysDown = c.keys;
        stage.shell.mouse = zCPoint(160, 120);
        const std::vector<zCPoint> path{c.to, c.to};
        size_t next = 0;
        stage.shell.onIdle = [&] {
            if (next < path.size()) stage.shell.mouse = path[next++];
        };
        stage.shell.rightHeldFor = 2;
        CWidget* out = nullptr;
        EXPECT_EQ(OnStencilRightDown(&stage.manager, s, &out), 0) << c.name;
        stage.shell.onIdle = nullptr;
        EXPECT_EQ(out, s) << c.name;
        EXPECT_EQ(s->centre, c.centre) << c.name;
        EXPECT_EQ(stage.Notices(), c.notices) << c.name;
        EXPECT_EQ(s->dragging, 0u) << c.name;
    }
}

TEST(FrisketInteractionRight, BusyCanvasKeepsTheMouse) {
    InteractionStage stage;
    CFrisketWidget* s = stage.Install(MakeShape(40, 40, InteractionSquare), 0, 1.0f, 0.0f, zCFPoint(0, 0));
    ASSERT_NE(s, nullptr);
    stage.canvas.strokeActive = 1;
    CWidget* out = nullptr;
    EXPECT_EQ(stage.RightPress(s, zCPoint(160, 120), 3, [&] { stage.shell.mouse = zCPoint(190, 120); }, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(stage.shell.idlePasses, 0);
    EXPECT_EQ(s->centre, zCFPoint(0, 0));
    EXPECT_EQ(stage.Notices(), 0u);
}

TEST(FrisketInteractionRight, ArrowShowsWhileHeldAndTheCursorIsUpdatedFirst) {
    InteractionStage stage;
    InteractionCursors cursors(stage.canvas);
    CFrisketWidget* s = stage.Install(MakeShape(40, 40, InteractionSquare), 0, 1.0f, 0.0f, zCFPoint(0, 0));
    ASSERT_NE(s, nullptr);
    stage.app.ShowWidgetCursor();
    int32_t queriesAtPress = -1;
    std::vector<std::pair<int32_t, int32_t>> seen;
    const auto step = [&] {
        if (queriesAtPress < 0) queriesAtPress = cursors.root.queries;
        seen.emplace_back(stage.app.IsSystemCursorShown(), stage.app.IsWidgetCursorShown());
        stage.shell.mouse.x += 10;
    };
    CWidget* out = nullptr;
    EXPECT_EQ(stage.RightPress(s, zCPoint(160, 120), 3, step, &out), 0);
    EXPECT_EQ(queriesAtPress, 1);
    ASSERT_FALSE(seen.empty());
    for (const auto& [system, widget] : seen) {
        EXPECT_EQ(system, 1);
        EXPECT_EQ(widget, 0);
    }
    // The widget cursor is back after the release.
    EXPECT_EQ(stage.app.IsSystemCursorShown(), 0);
    EXPECT_EQ(stage.app.IsWidgetCursorShown(), 1);
    EXPECT_GT(s->centre.x, 0.0f);
}

TEST(FrisketInteractionLeft, PlacingPressUpdatesTheCursorFirst) {
    struct Case {
        const char* name;
        uint32_t placing;
        int32_t queries;
    };
    const Case cases[] = {{"placing", 1, 1}, {"moving with Space", 0, 0}};
    for (const Case& c : cases) {
        InteractionStage stage;
        InteractionCursors cursors(stage.canvas);
        CFrisketWidget* s = stage.Install(MakeShape(40, 40, InteractionSquare), 0, 1.0f, 0.0f, zCFPoint(0, 0));
        ASSERT_NE(s, nullptr);
        stage.manager.placing = c.placing;
        stage.shell.keysDown = {kKeySpace};
        EXPECT_EQ(stage.Drag(s, zCPoint(160, 120), {zCPoint(170, 120)}), 0) << c.name;
        EXPECT_EQ(cursors.root.queries, c.queries) << c.name;
        EXPECT_EQ(s->centre, zCFPoint(10, 0)) << c.name;
        stage.manager.placing = 0;
    }
}

TEST(FrisketInteractionRight, OptionShiftBringsToFrontAndEnds) {
    InteractionStage stage;
    CFrisketWidget* back = stage.Install(MakeShape(40, 40, InteractionSquare), 0, 1.0f, 0.0f, zCFPoint(0, 0));
    CFrisketWidget* front = stage.Install(MakeShape(40, 40, InteractionSquare), 0, 1.0f, 0.0f, zCFPoint(5, 0));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(front, nullptr);
    // The frontmost child comes first.
    ASSERT_LT(stage.layer->IndexOfChild(front), stage.layer->IndexOfChild(back));
    stage.shell.keysDown = {kKeyOption, kKeyShift};
    CWidget* out = nullptr;
    EXPECT_EQ(stage.RightPress(back, zCPoint(160, 120), 5, [&] { stage.shell.mouse = zCPoint(180, 120); }, &out), 0);
    EXPECT_EQ(stage.shell.idlePasses, 1);
    EXPECT_EQ(back->scale, 1.0f);
    EXPECT_LT(stage.layer->IndexOfChild(back), stage.layer->IndexOfChild(front));
}

TEST(FrisketInteractionPivot, MarkerDragMovesThePivot) {
    InteractionStage stage;
    CFrisketWidget* s = stage.Install(MakeShape(40, 40, InteractionSquare), 0, 1.0f, 0.0f, zCFPoint(0, 0));
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->pivotMarker, nullptr);
    CWidget* marker = s->pivotMarker;
    const zCPoint start(marker->bounds.left, marker->bounds.top);
    stage.shell.mouse = zCPoint(100, 100);
    stage.shell.onIdle = [&] { stage.shell.mouse = zCPoint(112, 93); };
    stage.shell.leftHeldFor = 2;
    CWidget* out = nullptr;
    EXPECT_EQ(OnPivotMarkerLeftDown(s, marker, &out), 0);
    stage.shell.onIdle = nullptr;
    EXPECT_EQ(out, marker);
    EXPECT_EQ(zCPoint(marker->bounds.left, marker->bounds.top), zCPoint(start.x + 12, start.y - 7));
    EXPECT_NEAR(s->pivot.x - (start.x + 12 + 4 - 160 - 0.0f), 0.0f, 1e-3f);
    EXPECT_EQ(stage.Notices(), 1u);
}

TEST(FrisketInteractionMenu, MenuResourceListsTheItemsByStringId) {
    InteractionStage stage;
    CTextList menu;
    ASSERT_EQ(menu.GetFromRes(static_cast<uint32_t>(kStencilMenuId), nullptr, nullptr), kSuccess);
    const uint32_t expected[] = {kStencilItemFront,  kStencilItemStyle0,    kStencilItemStyle1,
                                 kStencilItemStyle2, kStencilItemFlipH,     kStencilItemFlipV,
                                 kStencilItemInvert, kStencilItemSaveImage, kStencilItemShow,
                                 kStencilItemResetPivot, kStencilItemRotationPrompt};
    ASSERT_EQ(menu.texts.size, 11);
    for (int32_t i = 0; i < 11; ++i) EXPECT_EQ(menu.GetIdAt(i), expected[i]) << i;
}

TEST(FrisketInteractionMenu, SaveShapeImageWritesPngThroughTheDialog) {
    FileTypeRegistryScope registry{FileTypeRegistryScope::kBuildCodecs};
    TempFolder folder;
    std::filesystem::create_directories(folder.File("data"));
    ScopedEnv dataHome{"XDG_DATA_HOME", folder.File("data").c_str()};
    InteractionStage stage;
    CImage8* shape = MakeShape(12, 7, [](int32_t x, int32_t y) { return static_cast<uint8_t>(x * 20 + y); });
    const std::vector<uint8_t> pixels = stencilstage::Bytes(shape);
    CFrisketWidget* s = stage.Install(shape, 0, 1.0f, 0.0f, zCFPoint(0, 0));
    ASSERT_NE(s, nullptr);
    host::FakeDialogs dialogs;
    // Cancelled: nothing written.
    dialogs.script.push_back({host::DialogAnswer::kCancelled, "", "", {}, {}});
    EXPECT_EQ(s->SaveShapeImage(), kSuccess);
    ASSERT_EQ(dialogs.saves.size(), 1u);
    EXPECT_EQ(dialogs.saves[0].types[static_cast<size_t>(dialogs.saves[0].selectedType)].find("PNG") !=
                  std::string::npos,
              true);
    const std::string target = folder.File("shape.png");
    WriteWholeFile(target, {1, 2, 3});
    dialogs.script.push_back({host::DialogAnswer::kChosen, folder.Path(), "shape.png", {}, {}});
    ASSERT_EQ(s->SaveShapeImage(), kSuccess);
    zCFile file;
    ASSERT_EQ(file.Open(TextPath(target), zCFile::kReadOnly), kSuccess);
    CImage8 back;
    ASSERT_EQ(LoadImage(&file, &back), kSuccess);
    EXPECT_EQ(stencilstage::Bytes(&back), pixels);
    // Only the chosen file: the one written beside it was renamed over it.
    int32_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

// A shape the system refuses to write is told once by the file's name and the system's
// reason, and nothing is left in the folder.
TEST(FrisketInteractionMenu, AShapeImageThatCannotBeWrittenIsToldByNameAndWhy) {
    FileTypeRegistryScope registry{FileTypeRegistryScope::kBuildCodecs};
    TempFolder folder;
    std::filesystem::create_directories(folder.File("data"));
    std::filesystem::create_directories(folder.File("chosen"));
    ScopedEnv dataHome{"XDG_DATA_HOME", folder.File("data").c_str()};
    InteractionStage stage;
    ASSERT_TRUE(AddNotSavedTexts(stage.app.stringTable, std::string(ZORVIK_RESOURCES_DIR) + "/system.zsf"));
    CFrisketWidget* s = stage.Install(MakeShape(12, 7, [](int32_t x, int32_t) { return static_cast<uint8_t>(x * 20); }),
                                      0, 1.0f, 0.0f, zCFPoint(0, 0));
    ASSERT_NE(s, nullptr);
    for (const RefusedWrite& row : kRefusedWrites) {
        SCOPED_TRACE(row.name);
        const std::string told = RunRefusingWrites(row.refusal, [&] {
            host::FakeDialogs dialogs;
            host::FakeAlert alerts;
            dialogs.script.push_back({host::DialogAnswer::kChosen, folder.File("chosen"), "shape.png", {}, {}});
            std::string text = std::to_string(s->SaveShapeImage());
            for (const auto& shown : alerts.shown) text += "\n" + shown.text;
            return text;
        });
        // Told without the application's report: under the framework's words for the code.
        const std::string said = NotSavedText(stage.app.stringTable, "shape.png", row.reasonId);
        EXPECT_EQ(told.substr(0, 2), "2\n");
        EXPECT_EQ(told.size() > said.size() ? told.substr(told.size() - said.size()) : told, said);
        EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 2) << "told once: " << told;
        EXPECT_TRUE(std::filesystem::is_empty(folder.File("chosen")));
    }
}
