// The swatch floater's cells through widget events: the grid's rows, one cell more for
// one swatch more, deleting with Alt held, the empty swatch, renaming in the list view
// and a canvas click that ends it, the file menu's disabled items and swatch files
// written and loaded back through scripted dialogs.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/backbone/CPGXBackbone.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/tools/ToolMessages.h"
#include "framework/host/fake/FakeDialogs.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/platform/CPenInputState.h"
#include "framework/text/edit/CTxEdWidget.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/image/CImWidget.h"
#include "framework/core/text/zCStringTable.h"
#include "tests/app/panes/swatches/SwatchFloaterWindow.h"
#include "tests/support/FifoWatch.h"
#include "tests/support/RefusedWrites.h"
#include "tests/support/SocketFile.h"

namespace {

class SwatchCellsTest : public swatchpanes::SwatchFloaterWindow {
protected:
    CTxEdWidget* Edit() { return dynamic_cast<CTxEdWidget*>(Child(kSwatchEditorId)->FindById(4131)); }
    void Key(int32_t key) {
        zHandledCell handled = 0;
        (void)harness.backdrop->DispatchKeyDown(&handled, key);
    }
    // How many pixels of the window's row through the point, from 30 left of it to 80
    // right, show paint of the start colour (blue well above red) rather than paper.
    int PaintedAlong(const zCPoint& at) {
        (void)harness.backdrop->InvalidateBounds(0);
        harness.backdrop->RenderDirtyArea();
        CImNav window(harness.backdrop->offscreen, nullptr);
        if (!window.valid) return -1;
        int painted = 0;
        for (int32_t x = at.x - 30; x < at.x + 80; ++x) {
            const uint32_t p = window.At(x, at.y);
            if ((p & 0xFFu) > ((p >> 16) & 0xFFu) + 60) ++painted;
        }
        return painted;
    }
    // The pointer at a window point, for the widgets and for the pen that paints.
    void Pointer(const zCPoint& at) {
        harness.Shell().mouse = at;
        if (CPenInputState* pen = harness.app.GetPenInputState())
            pen->SetSample(
                CPenSample{static_cast<float>(at.x), static_cast<float>(at.y), kNoPenPressure, 1.0f, 0.0f, 0});
    }
    CKV2PopupManager* Popups() {
        return PaneIn<CKV2PopupManager>(harness.backdrop);
    }
};

TEST_F(SwatchCellsTest, NineSwatchesInTheGridFillTwoRowsAndOneCell) {
    (void)harness.Click(PaneHarness::CentreOf(Child(kSwatchGridButtonId)));
    ASSERT_EQ(floater->viewMode, 0);
    for (uint32_t i = 0; i < 9; ++i) AddSwatch(0xFF000000u | (i * 0x1C1C1Cu));
    ASSERT_EQ(floater->swatchControls.size, 9);
    const int32_t w = Cell(0)->GetWidth();
    const int32_t h = Cell(0)->GetHeight();
    for (int32_t k = 0; k < 9; ++k) {
        EXPECT_EQ(Cell(k)->bounds.left, (k % 4) * (w + 10) + 8) << k;
        EXPECT_EQ(Cell(k)->bounds.top, 5 + (k / 4) * (h + 10)) << k;
        EXPECT_EQ(floater->swatchControls.data[k]->id, k);
    }
    EXPECT_EQ(floater->listWidget->GetHeight(), Cell(8)->bounds.bottom + 5);
    // The cells fit the viewport's width.
    EXPECT_LE(Cell(3)->bounds.right + 8, floater->Viewport()->GetWidth());
    EXPECT_FALSE(harness.SavePaneShot("swatches-grid").empty());
}

TEST_F(SwatchCellsTest, AddingASwatchMakesOneCellAndKeepsTheOthers) {
    for (uint32_t i = 0; i < 30; ++i) AddSwatch(0xFF000000u | i);
    ASSERT_EQ(floater->swatchControls.size, 30);
    std::vector<CWidget*> before;
    for (int32_t i = 0; i < 30; ++i) before.push_back(Cell(i));
    AddSwatch(0xFFABCDEFu);
    ASSERT_EQ(floater->swatchControls.size, 31);
    for (int32_t i = 0; i < 30; ++i) EXPECT_EQ(Cell(i), before[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(Cell(30)->bounds.top, Cell(29)->bounds.bottom);
}

// In either view, one swatch more beside a thousand adds exactly one widget to the list
// and leaves every other cell where it was.
TEST_F(SwatchCellsTest, OneMoreSwatchBesideAThousandMakesExactlyOneCell) {
    auto* backbone = dynamic_cast<CPGXBackbone*>(gBackbone.Get());
    ASSERT_NE(backbone, nullptr);
    CSwatchList& swatches = backbone->GetSwatches();
    for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(swatches.Append(CSwatchInfo::Create(0xFF000000u | i)), kSuccess);
    for (const int32_t view : {0, 1}) {
        SCOPED_TRACE(view);
        ASSERT_EQ(floater->SetViewMode(view, 0), kSuccess);
        ASSERT_EQ(floater->Rebuild(0), kSuccess);
        ASSERT_EQ(floater->swatchControls.size, SwatchCount());
        std::vector<CWidget*> before;
        for (int32_t i = 0; i < floater->swatchControls.size; ++i) before.push_back(Cell(i));
        const int32_t children = floater->listWidget->GetChildCount();
        AddSwatch(0xFFABCDEFu);
        EXPECT_EQ(floater->listWidget->GetChildCount(), children + 1);
        ASSERT_EQ(floater->swatchControls.size, static_cast<int32_t>(before.size()) + 1);
        int32_t moved = 0;
        for (size_t i = 0; i < before.size(); ++i) moved += Cell(static_cast<int32_t>(i)) != before[i] ? 1 : 0;
        EXPECT_EQ(moved, 0);
    }
}

TEST_F(SwatchCellsTest, AnAltClickDeletesItsSwatchAndTheLastLeavesAnEmptyGrid) {
    (void)harness.Click(PaneHarness::CentreOf(Child(kSwatchGridButtonId)));
    AddSwatch(0xFF112233u);
    AddSwatch(0xFF445566u);
    harness.Shell().keysDown.insert(131);
    // The release deletes the swatch, and the broadcast rebuilds the cells inside it.
    (void)harness.Click(PaneHarness::CentreOf(Cell(0)));
    harness.Heartbeat();
    EXPECT_EQ(SwatchCount(), 1);
    EXPECT_EQ(ColourOf(0), 0xFF445566u);
    ASSERT_EQ(floater->swatchControls.size, 1);
    (void)harness.Click(PaneHarness::CentreOf(Cell(0)));
    harness.Heartbeat();
    harness.Shell().keysDown.clear();
    EXPECT_EQ(SwatchCount(), 0);
    EXPECT_EQ(floater->swatchControls.size, 0);
    EXPECT_EQ(floater->listWidget->GetHeight(), 0);
}

TEST_F(SwatchCellsTest, ACellTakesItsSwatchsColourAndAnEmptyOneIsWhiteAndPicksNothing) {
    AddSwatch(0xFF3366CCu);
    AddSwatch(CSwatchInfo::kEmptyColour);
    uint32_t before = 0;
    ASSERT_EQ(Query(MsgTo::kBackbone, kMsgColourQuery, nullptr, &before), 0);
    ASSERT_NE(before, 0xFF3366CCu);
    for (int32_t i = 0; i < 2; ++i) {
        auto* cell = dynamic_cast<CImWidget*>(floater->ColourCell(floater->swatchControls.data[i]));
        ASSERT_NE(cell, nullptr);
        CImage* image = cell->GetImage();
        ASSERT_NE(image, nullptr);
        CImNav nav(image, nullptr);
        ASSERT_TRUE(nav.valid);
        const uint32_t middle = static_cast<uint32_t>(nav.At(image->width / 2, image->height / 2));
        EXPECT_EQ(middle & 0x00FFFFFFu, (i == 0 ? 0xFF3366CCu : 0x00FFFFFFu) & 0x00FFFFFFu) << i;
        EXPECT_EQ(middle >> 24, 0xFFu) << i;
        EXPECT_EQ(static_cast<uint32_t>(nav.At(0, 0)) >> 24, 0u) << i;
        EXPECT_EQ(cell->GetUserValue(0), 1u);
    }
    (void)harness.Click(PaneHarness::CentreOf(Cell(1)));
    uint32_t now = 0;
    ASSERT_EQ(Query(MsgTo::kBackbone, kMsgColourQuery, nullptr, &now), 0);
    EXPECT_EQ(now, before);
    (void)harness.Click(PaneHarness::CentreOf(Cell(0)));
    ASSERT_EQ(Query(MsgTo::kBackbone, kMsgColourQuery, nullptr, &now), 0);
    EXPECT_EQ(now, 0xFF3366CCu);
}

TEST_F(SwatchCellsTest, TheAddButtonRenamesTheNewSwatchAtOnceInTheListView) {
    ASSERT_EQ(floater->viewMode, 1);
    (void)harness.Click(PaneHarness::CentreOf(Child(kSwatchAddId)));
    ASSERT_EQ(SwatchCount(), 1);
    EXPECT_TRUE(Child(kSwatchEditorId)->IsVisible());
    ASSERT_NE(Edit(), nullptr);
    ASSERT_EQ(Edit()->SetText(zCString(u"Sky"), 0, 0), kSuccess);
    Key(13);
    EXPECT_FALSE(Child(kSwatchEditorId)->IsVisible());
    EXPECT_EQ(NameOf(0), "Sky");
    auto* label = dynamic_cast<CTxWidget*>(Cell(0)->FindById(kSwatchLabelId));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText().ToUTF8(), "Sky");
    EXPECT_EQ(label->GetOpacity(), kSwatchNamedOpacity);
    // Escape keeps the name.
    ASSERT_EQ(floater->StartRename(0, 1), kSuccess);
    ASSERT_EQ(Edit()->SetText(zCString(u"Sea"), 0, 0), kSuccess);
    Key(27);
    EXPECT_EQ(NameOf(0), "Sky");
}

// The name editor shows the name it opens with, selected: its text is laid out over
// the field, not left as an empty strip under the selection.
TEST_F(SwatchCellsTest, TheNameEditorShowsTheNameItOpensWith) {
    AddSwatch(0xFF804020u, "Mud");
    for (int32_t i = 0; i < 2; ++i) {
        if (i == 1) (void)harness.Click(PaneHarness::CentreOf(Child(kSwatchAddId)));
        else ASSERT_EQ(floater->StartRename(0, 1), kSuccess);
        CTxEdWidget* edit = Edit();
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(Child(kSwatchEditorId)->IsVisible());
        ASSERT_GT(edit->positions.size, 1);
        const int32_t textWidth = edit->positions.data[edit->positions.size - 1];
        EXPECT_EQ(edit->text.GetWidth(), textWidth) << i;
        EXPECT_GT(edit->text.GetHeight(), 0) << i;
        if (i == 1) (void)harness.SavePaneShot("swatch-rename-start");
        Key(27);
    }
}

// A press on the canvas while a name is being typed keeps the name and goes on to the
// canvas as though no editor had been open: the stroke is painted.
TEST_F(SwatchCellsTest, ACanvasClickWhileRenamingCommitsTheNameAndPaints) {
    AddSwatch(0xFF804020u, "Mud");
    ASSERT_EQ(floater->StartRename(0, 1), kSuccess);
    ASSERT_EQ(Edit()->SetText(zCString(u"Dusk"), 0, 0), kSuccess);
    // Over the canvas, away from every pane: a short stroke to the right.
    const zCPoint start(400, 300);
    ASSERT_EQ(PaintedAlong(start), 0);
    Pointer(start);
    harness.Shell().leftDownFor = 12;
    (void)harness.Click(start, 12, [&](int pass) { Pointer(start + zCPoint(4 * (pass + 1), 0)); });
    harness.RunFor(100);
    EXPECT_FALSE(Child(kSwatchEditorId)->IsVisible());
    EXPECT_EQ(NameOf(0), "Dusk");
    EXPECT_GT(PaintedAlong(start), 0);
    // The name's editor no longer holds the window's presses.
    EXPECT_EQ(harness.backdrop->captureStack.size, 0);
}

TEST_F(SwatchCellsTest, AnEmptyOrDefaultNameIsStoredAsUnnamed) {
    AddSwatch(0xFF102030u, "Mud");
    AddSwatch(0xFF405060u, "Moss");
    const zCString unnamed = harness.app.GetStringTable()->GetStringField(kSwatchUnnamedId, 0);
    const zCString typed[] = {zCString(u""), unnamed};
    for (int32_t i = 0; i < 2; ++i) {
        ASSERT_EQ(floater->StartRename(i, 1), kSuccess);
        ASSERT_EQ(Edit()->SetText(typed[i], 0, 0), kSuccess);
        Key(13);
        EXPECT_EQ(NameOf(i), "%%") << i;
        auto* label = dynamic_cast<CTxWidget*>(Cell(i)->FindById(kSwatchLabelId));
        EXPECT_EQ(label->GetText().ToUTF8(), unnamed.ToUTF8()) << i;
        EXPECT_EQ(label->GetOpacity(), kSwatchUnnamedOpacity) << i;
    }
    // The grid's swatch menu offers no renaming.
    (void)harness.Click(PaneHarness::CentreOf(Child(kSwatchGridButtonId)));
    ASSERT_EQ(floater->viewMode, 0);
    EXPECT_EQ(floater->ShowSwatchMenu(floater->swatchControls.data[0]), kSuccess);
    ASSERT_EQ(Popups()->openMenus.size, 1);
    CKV2PopupMenu* menu = Popups()->openMenus.data[0];
    for (int32_t i = 0; i < menu->items.size; ++i)
        if (menu->items.data[i]->widget->GetUserValue(0) == kSwatchRenameItem) {
            EXPECT_EQ(menu->items.data[i]->IsEnabled(), 0);
        }
}

// A name too long for its row ends in an ellipsis instead of being cut mid-letter; a
// short one shows whole.
TEST_F(SwatchCellsTest, ALongNameEndsInAnEllipsisAndAShortOneShowsWhole) {
    struct Case {
        const char16_t* typed;
        const char* shown;  // null: the start of the name and an ellipsis
    };
    const Case cases[] = {{u"Sky", "Sky"}, {u"Cadmium red deep hue", nullptr}};
    for (int32_t i = 0; i < 2; ++i) {
        AddSwatch(0xFF102030u, "Mud");
        ASSERT_EQ(floater->StartRename(i, 1), kSuccess);
        ASSERT_EQ(Edit()->SetText(zCString(cases[i].typed), 0, 0), kSuccess);
        Key(13);
        auto* label = dynamic_cast<CTxWidget*>(Cell(i)->FindById(kSwatchLabelId));
        ASSERT_NE(label, nullptr);
        const zCString shown = label->GetText();
        EXPECT_LE(label->GetRenderer()->GetTextWidth(shown.Data()), label->GetWidth()) << i;
        if (cases[i].shown) {
            EXPECT_EQ(shown.ToUTF8(), cases[i].shown);
        } else {
            ASSERT_GT(shown.Length(), 2);
            EXPECT_EQ(shown[shown.Length() - 1], u'\u2026') << shown.ToUTF8();
            EXPECT_EQ(zCString(cases[i].typed).Left(shown.Length() - 1).ToUTF8(), shown.Left(shown.Length() - 1).ToUTF8());
        }
        EXPECT_EQ(NameOf(i), zCString(cases[i].typed).ToUTF8()) << "the swatch keeps its whole name";
    }
}

TEST_F(SwatchCellsTest, SavingIsDisabledWhileEverySwatchIsEmpty) {
    AddSwatch(CSwatchInfo::kEmptyColour);
    (void)harness.Click(PaneHarness::CentreOf(Child(kSwatchFileButtonId)));
    ASSERT_EQ(Popups()->openMenus.size, 1);
    CKV2PopupMenu* menu = Popups()->openMenus.data[0];
    EXPECT_EQ(menu->descriptionId, static_cast<int32_t>(kSwatchFileMenuId));
    int32_t disabled = 0;
    for (int32_t i = 0; i < menu->items.size; ++i) {
        const uint32_t id = menu->items.data[i]->widget->GetUserValue(0);
        if (id == kSwatchSaveItem || id == kSwatchDeleteAllItem) {
            EXPECT_EQ(menu->items.data[i]->IsEnabled(), 0) << std::hex << id;
            ++disabled;
        }
        if (id == kSwatchLoadItem) {
            EXPECT_EQ(menu->items.data[i]->IsEnabled(), 1);
        }
    }
    EXPECT_EQ(disabled, 2);
}

TEST_F(SwatchCellsTest, SwatchFilesWrittenByTheFloaterLoadBackThroughIt) {
    AddSwatch(0xFF0000FFu, "Blue");
    AddSwatch(0xFF00FF00u);
    AddSwatch(0xFFFF0000u, "Red");
    const std::string folder = harness.folder_.File("saved");
    std::filesystem::create_directories(folder);
    host::FakeDialogs dialogs;
    dialogs.script.push_back({host::DialogAnswer::kChosen, folder, "mine", {}, {}});
    ASSERT_EQ(floater->LoadOrSaveFile(false), kSuccess);
    ASSERT_EQ(dialogs.saves.size(), 1u);
    const std::string saved = folder + "/mine.kswt";
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_TRUE(harness.alerts.shown.empty());

    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgDeleteSwatch, nullptr, -1), 0);
    ASSERT_EQ(floater->swatchControls.size, 0);
    // The file the user chose is opened as it is named.
    const std::string copy = folder + "/copy.txt";
    std::filesystem::copy_file(saved, copy);
    dialogs.script.push_back({host::DialogAnswer::kChosen, copy, "", {}, {}});
    ASSERT_EQ(floater->LoadOrSaveFile(true), kSuccess);
    EXPECT_FALSE(std::filesystem::exists(folder + "/copy.kswt"));
    ASSERT_EQ(SwatchCount(), 3);
    ASSERT_EQ(floater->swatchControls.size, 3);
    EXPECT_EQ(ColourOf(0), 0xFF0000FFu);
    EXPECT_EQ(NameOf(0), "Blue");
    EXPECT_EQ(NameOf(1), "%%");
    EXPECT_EQ(ColourOf(2), 0xFFFF0000u);

    // A file that is no swatch file is reported once and leaves the list.
    const std::string junk = folder + "/junk.kswt";
    { std::FILE* f = std::fopen(junk.c_str(), "wb"); ASSERT_NE(f, nullptr); std::fputs("nothing", f); std::fclose(f); }
    dialogs.script.push_back({host::DialogAnswer::kChosen, junk, "", {}, {}});
    const size_t alertsBefore = harness.alerts.shown.size();
    ASSERT_EQ(floater->LoadOrSaveFile(true), kSuccess);
    EXPECT_EQ(harness.alerts.shown.size(), alertsBefore + 1);
    EXPECT_EQ(SwatchCount(), 3);
    // A file that cannot be opened is reported once.
    dialogs.script.push_back({host::DialogAnswer::kChosen, folder + "/missing.kswt", "", {}, {}});
    ASSERT_EQ(floater->LoadOrSaveFile(true), kSuccess);
    EXPECT_EQ(harness.alerts.shown.size(), alertsBefore + 2);
    // A cancelled dialog reports nothing.
    ASSERT_EQ(floater->LoadOrSaveFile(true), kSuccess);
    EXPECT_EQ(harness.alerts.shown.size(), alertsBefore + 2);
}

// A swatch file chosen that is no file, a folder, a FIFO no program writes into or a
// socket, is refused at once and told by name in its own words; the swatches stay as
// they were.
TEST_F(SwatchCellsTest, ASwatchFileThatIsNoFileIsRefusedAtOnceInItsOwnWords) {
    AddSwatch(0xFF0000FFu, "Blue");
    const std::string folder = harness.folder_.File("chosen");
    std::filesystem::create_directories(folder + "/folder.kswt");
    FifoWatch fifo(folder + "/fifo.kswt");
    ASSERT_TRUE(fifo.Made());
    ASSERT_TRUE(MakeSocketFile(folder + "/socket.kswt"));
    const zCStringTable* table = harness.app.GetStringTable();
    const auto text = [&](uint32_t id) { return table->GetStringField(id, 0).ToUTF8(); };
    const struct {
        const char* name;
        uint32_t reason;
    } rows[] = {{"folder.kswt", 0xB2D06330}, {"fifo.kswt", 0xB2D06331}, {"socket.kswt", 0xB2D06331}};
    host::FakeDialogs dialogs;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        dialogs.script.push_back({host::DialogAnswer::kChosen, folder + "/" + row.name, "", {}, {}});
        harness.alerts.shown.clear();
        ASSERT_EQ(floater->LoadOrSaveFile(true), kSuccess);
        ASSERT_EQ(harness.alerts.shown.size(), 1u);
        EXPECT_EQ(harness.alerts.shown[0].title, text(110010));
        EXPECT_EQ(harness.alerts.shown[0].text, "\u201C" + std::string(row.name) + "\u201D could not be opened: " +
                                                    text(row.reason));
        EXPECT_EQ(SwatchCount(), 1);
    }
    EXPECT_EQ(fifo.Releases(), 0) << "the load waited on the FIFO";
}

// A swatch file the system refuses to write is told once by the file's name and the
// system's reason; the file there before keeps what it held, and nothing is left beside it.
TEST_F(SwatchCellsTest, ASwatchFileThatCannotBeWrittenIsToldByNameAndWhy) {
    AddSwatch(0xFF0000FFu, "Blue");
    const std::string folder = harness.folder_.File("saved");
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/mine.kswt") << "before";
    const zCStringTable& table = *harness.app.GetStringTable();
    for (const RefusedWrite& row : kRefusedWrites) {
        SCOPED_TRACE(row.name);
        const std::string told = RunRefusingWrites(row.refusal, [&] {
            host::FakeDialogs dialogs;
            dialogs.script.push_back({host::DialogAnswer::kChosen, folder, "mine", {}, {}});
            harness.alerts.shown.clear();
            (void)floater->LoadOrSaveFile(false);
            std::string text;
            for (const auto& shown : harness.alerts.shown) text += shown.title + " | " + shown.text + "\n";
            return text;
        });
        EXPECT_EQ(told, table.GetStringField(110012, 0).ToUTF8() + " | " +
                            NotSavedText(table, "mine.kswt", row.reasonId) + "\n");
        std::ifstream kept(folder + "/mine.kswt");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "before");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    }
}

}  // namespace
