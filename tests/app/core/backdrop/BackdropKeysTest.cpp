/*
 * Checks what keys do on the backdrop, once through the shortcut table alone and once through
 * OnKeyDown in a started application. The fixture's Press clears the backbone's record, sends one
 * key and keeps the taken mark; the tests then read the messages, the panes, the fakes or the
 * probe, and give the backbone's answers through onMessage. The rows of kKeyRows serve both ways,
 * while kOtherPresses adds the keys that the single tests try. A last check holds the table
 * against the README, so a new key that acts needs a press here and a line there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>

#include "app/core/CoreMessages.h"
#include "app/core/backdrop/Shortcut.h"
#include "app/paint/PaintMessages.h"
#include "app/tools/ToolMessages.h"
#include "app/tools/base/CToolBase.h"
#include "framework/shell/CAppMac.h"
#include "tests/app/core/backdrop/BackdropHandlersFixture.h"
#include "tests/support/BackdropProbe.h"

namespace startuptest {

namespace {

constexpr uint32_t kCtrl = host::kModCtrl;
constexpr uint32_t kShift = host::kModShift;
constexpr uint32_t kAlt = host::kModAlt;
// The row names further down call a language by the last byte of its id: 28 is kGerman and 2C is
// kLayout.
constexpr uint32_t kEnglish = 0xB2D05E26;
constexpr uint32_t kGerman = 0xB2D05E28;
constexpr uint32_t kLayout = 0xB2D05E2C;
// The row checks no parameter.
constexpr int64_t kAnyParam = std::numeric_limits<int64_t>::min();

// One key: what is pressed, and the one set message the backbone then receives (id 0:
// none), with its parameter; `taken` whether the backdrop took the key.
struct KeyRow {
    const char* name;
    // A character, a Control code from 1 to 26 (26 is Ctrl+Z), or a negative number for a key
    // without a character, such as -250 for Page Up.
    int32_t key;
    uint32_t modifiers;
    uint32_t language;
    uint32_t message;
    int64_t param;
    // Independent of the message: a key can be taken and send nothing, as F7 does, or be left
    // alone, as F2 is.
    bool taken;
};

// Several keys with Command come in two forms, as the letter and as the Control code, and each
// form has its own row: 'z' and 26 both undo. Sharp s also comes twice, as 0xDF and as the same
// byte read with a sign, 223 - 256 = -33. The language decides between rows with the same key, so
// a change to one of them has to be tried against the other languages listed here.
const KeyRow kKeyRows[] = {
    {"0 selects tool 4904", '0', 0, kEnglish, kMsgToolChanged, 4904, true},
    {"1 selects tool 4900", '1', 0, kEnglish, kMsgToolChanged, 4900, true},
    {"2", '2', 0, kEnglish, kMsgToolChanged, 4901, true},
    {"3", '3', 0, kEnglish, kMsgToolChanged, 4905, true},
    {"4", '4', 0, kEnglish, kMsgToolChanged, 4914, true},
    {"5", '5', 0, kEnglish, kMsgToolChanged, 4903, true},
    {"6", '6', 0, kEnglish, kMsgToolChanged, 4913, true},
    {"7", '7', 0, kEnglish, kMsgToolChanged, 4915, true},
    {"8", '8', 0, kEnglish, kMsgToolChanged, 4908, true},
    {"9", '9', 0, kEnglish, kMsgToolChanged, 4909, true},
    {"digits ignore the command key", '7', kCtrl, kEnglish, kMsgToolChanged, 4915, true},
    {"m", 'm', 0, kEnglish, kMsgToolChanged, 4910, true},
    {"M", 'M', 0, kEnglish, kMsgToolChanged, 4910, true},
    {"m with Command is taken and does nothing", 'm', kCtrl, kEnglish, 0, 0, true},
    {"r", 'r', 0, kEnglish, kMsgToolChanged, 4911, true},
    {"z", 'z', 0, kEnglish, kMsgToolChanged, 4912, true},
    {"Ctrl+Z undoes", 26, kCtrl, kEnglish, kMsgUndo, kAnyParam, true},
    {"Command-z undoes", 'z', kCtrl, kEnglish, kMsgUndo, kAnyParam, true},
    {"Shift+Ctrl+Z redoes", 26, kCtrl | kShift, kEnglish, kMsgRedo, kAnyParam, true},
    {"Ctrl+Y redoes", 25, kCtrl, kEnglish, kMsgRedo, kAnyParam, true},
    {"Command-y redoes", 'y', kCtrl, kEnglish, kMsgRedo, kAnyParam, true},
    {"Shift+Command-z redoes", 'Z', kCtrl | kShift, kEnglish, kMsgRedo, kAnyParam, true},
    {"/ turns the view", '/', 0, kEnglish, kMsgHalfTurn, kAnyParam, true},
    {"? turns the view", '?', 0, kEnglish, kMsgHalfTurn, kAnyParam, true},
    {"d fits the page", 'd', 0, kEnglish, kMsgFitPage, kAnyParam, true},
    {"D fits the page", 'D', 0, kEnglish, kMsgFitPage, kAnyParam, true},
    {"t toggles the tracing image", 't', 0, kEnglish, kMsgShowTracingImage, 2, true},
    {"Ctrl+V pastes a layer", 22, kCtrl, kEnglish, kMsgPasteLayer, kAnyParam, true},
    {"Command-v pastes a layer", 'v', kCtrl, kEnglish, kMsgPasteLayer, kAnyParam, true},
    {"Command-p prints", 'p', kCtrl, kEnglish, kMsgPrint, 0, true},
    {"Ctrl+P prints", 16, kCtrl, kEnglish, kMsgPrint, 0, true},
    {"Control-P needs Command", 16, 0, kEnglish, 0, 0, true},
    {"Page Up zooms in", -250, 0, kEnglish, kMsgZoomIn, kAnyParam, true},
    {"Page Down zooms out", -249, 0, kEnglish, kMsgZoomOut, kAnyParam, true},
    {"F5 turns the lighting over", -244, 0, kEnglish, kMsgLighting, 1, true},
    {"F7 is taken", -242, 0, kEnglish, 0, 0, true},
    {"F8 is taken", -241, 0, kEnglish, 0, 0, true},
    {"F11 is taken", -238, 0, kEnglish, 0, 0, true},
    {"F4 without Option is taken", -245, 0, kEnglish, 0, 0, true},
    {"Left with Command is taken", -256, kCtrl, kEnglish, 0, 0, true},
    {"Right with Command is taken", -255, kCtrl, kEnglish, 0, 0, true},
    // The language rows.
    {"+ zooms in", '+', 0, kEnglish, kMsgZoomIn, kAnyParam, true},
    {"+ on 2C needs Shift and Command", '+', 0, kLayout, 0, 0, true},
    {"+ on 2C with Shift only", '+', kShift, kLayout, 0, 0, true},
    {"+ on 2C with Shift and Command", '+', kShift | kCtrl, kLayout, kMsgZoomIn, kAnyParam, true},
    {"- on 28 zooms out", '-', 0, kGerman, kMsgZoomOut, kAnyParam, true},
    {"- selects tool 4902", '-', 0, kEnglish, kMsgToolChanged, 4902, true},
    {"Command - zooms out", '-', kCtrl, kEnglish, kMsgZoomOut, kAnyParam, true},
    {"= on 2C selects tool 4906", '=', 0, kLayout, kMsgToolChanged, 4906, true},
    {"Shift = on 2C selects tool 4902", '=', kShift, kLayout, kMsgToolChanged, 4902, true},
    {"= on 28 does nothing", '=', 0, kGerman, 0, 0, true},
    {"= selects tool 4906", '=', 0, kEnglish, kMsgToolChanged, 4906, true},
    {"Command = zooms in", '=', kCtrl, kEnglish, kMsgZoomIn, kAnyParam, true},
    {"apostrophe on 28 selects tool 4906", 39, 0, kGerman, kMsgToolChanged, 4906, true},
    {"apostrophe elsewhere does nothing", 39, 0, kEnglish, 0, 0, true},
    {"^ on 2C selects tool 4906", '^', 0, kLayout, kMsgToolChanged, 4906, true},
    {"^ elsewhere does nothing", '^', 0, kGerman, 0, 0, true},
    {"~ on 2C selects tool 4906", '~', 0, kLayout, kMsgToolChanged, 4906, true},
    {"~ elsewhere does nothing", '~', 0, kEnglish, 0, 0, true},
    {"sharp s as a signed byte on 28 selects tool 4902", -33, 0, kGerman, kMsgToolChanged, 4902, true},
    {"sharp s as a signed byte elsewhere does nothing", -33, 0, kLayout, 0, 0, true},
    {"sharp s as the window types it on 28 selects tool 4902", 0xDF, 0, kGerman, kMsgToolChanged, 4902, true},
    {"sharp s as the window types it elsewhere does nothing", 0xDF, 0, kEnglish, 0, 0, true},
    // Letters whose only row needs Command.
    {"e without Command", 'e', 0, kEnglish, 0, 0, true},
    {"k without Command", 'k', 0, kEnglish, 0, 0, true},
    {"l without Command", 'L', 0, kEnglish, 0, 0, true},
    {"n without Command", 'n', 0, kEnglish, 0, 0, true},
    {"o without Command", 'o', 0, kEnglish, 0, 0, true},
    {"p without Command", 'p', 0, kEnglish, 0, 0, true},
    {"u without Command", 'u', 0, kEnglish, 0, 0, true},
    {"y without Command", 'Y', 0, kEnglish, 0, 0, true},
    // Keys without a row.
    {"a is not taken", 'a', 0, kEnglish, 0, 0, false},
    {"q is not taken", 'q', 0, kEnglish, 0, 0, false},
    {"Ctrl+D is not taken", 4, kCtrl, kEnglish, 0, 0, false},
    {"F2 is not taken", -247, 0, kEnglish, 0, 0, false},
    {"Home is not taken", -252, 0, kEnglish, 0, 0, false},
};

// The presses the other tests of this file make, each checked there.
struct OtherPress {
    int32_t key;
    uint32_t modifiers;
};
// No result is stated here: the list only tells the table test which rows the other tests reach,
// all in kEnglish. It has to be kept in step with those tests by hand, since an entry that no test
// presses any more would still count its row as reached.
const OtherPress kOtherPresses[] = {
    {3, kCtrl}, {'c', kCtrl}, {'c', 0}, {'C', 0}, {27, 0}, {13, 0}, {-256, 0}, {-255, kShift},
    {-254, kShift}, {-253, 0}, {9, 0}, {'i', 0}, {'1', kCtrl}, {'f', 0}, {'s', 0}, {21, kCtrl},
    {15, kCtrl}, {'i', kCtrl}, {-245, kAlt}, {17, kCtrl}, {'h', 0}, {-243, 0},
    // KeysAskForAFileOrOpenADocument
    {5, kCtrl}, {'e', kCtrl}, {9, kCtrl}, {'o', kCtrl}, {'r', kCtrl}, {18, kCtrl}, {'s', kCtrl}, {19, kCtrl},
    {'t', kCtrl}, {20, kCtrl}, {-248, 0},
    // KeysStartTheWalkingSprite, KeysOpenTheNewPaintingPane, KeysOpenTheirPanesAndDialogs
    {'k', kCtrl}, {11, kCtrl}, {'n', kCtrl}, {14, kCtrl}, {'u', kCtrl},
    // TheLayerKeys, VHoldsTheOtherMirror
    {'l', kCtrl}, {12, kCtrl}, {-254, kCtrl}, {-253, kCtrl}, {'v', 0},
};

// Translates the input unit's modifier bits, which Press takes, into the held bits that
// FindShortcut compares: kCtrl | kShift becomes kHeldCommand | kHeldShift. A modifier without a
// line here would be lost and the press looked up as if it were not held.
KeyPress AsPress(int32_t key, uint32_t modifiers, uint32_t language) {
    KeyPress press{key, 0, language};
    if (modifiers & kCtrl) press.held |= kHeldCommand;
    if (modifiers & kShift) press.held |= kHeldShift;
    if (modifiers & kAlt) press.held |= kHeldOption;
    return press;
}

}  // namespace

// Each row of the shortcut table is the one that answers some press of these tests, and
// a press is taken exactly when a row answers it: a row that an earlier one hides, or a
// key the table forgets, shows here.
TEST(ShortcutTable, EveryRowAnswersAPressTheTestsCheck) {
    // Holds the addresses of rows, not copies, so two rows for the same key stay apart. This needs
    // Shortcuts() to hand out the same storage on each call.
    std::set<const ShortcutRow*> reached;
    for (const KeyRow& row : kKeyRows) {
        const ShortcutRow* found = FindShortcut(CPGXBackdrop::Shortcuts(), AsPress(row.key, row.modifiers, row.language));
        EXPECT_EQ(found != nullptr, row.taken) << row.name;
        reached.insert(found);
    }
    for (const OtherPress& press : kOtherPresses)
        reached.insert(FindShortcut(CPGXBackdrop::Shortcuts(), AsPress(press.key, press.modifiers, kEnglish)));
    const std::span<const ShortcutRow> rows = CPGXBackdrop::Shortcuts();
    // A row not reached is either hidden by an earlier one that answers the same presses or is
    // pressed by no entry of the two lists; the message prints the row's conditions to help tell
    // which.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_TRUE(reached.count(&rows[i])) << "row " << i << ": key " << rows[i].key.code << " held "
                                             << int(rows[i].modifiers.held) << " not held "
                                             << int(rows[i].modifiers.notHeld) << " language " << std::hex
                                             << rows[i].language;
}

TEST_F(BackdropHandlersTest, TheKeyTable) {
    for (const KeyRow& row : kKeyRows) {
        SCOPED_TRACE(row.name);
        // Each row expects 0 as the result, also for a key that is not taken; only the cell that
        // Handled reads tells the two apart.
        EXPECT_EQ(Press(row.key, row.modifiers, row.language), 0);
        EXPECT_EQ(Handled(), row.taken);
        if (!row.taken) {
            EXPECT_EQ(handled, 0);
        }
        // Queries are left out, so a key may ask the backbone for a value without breaking its
        // row; only messages that set something count.
        const std::vector<RecordingTarget::Message> sets = Sets();
        if (row.message == 0) {
            EXPECT_TRUE(sets.empty()) << std::hex << (sets.empty() ? 0 : sets[0].id);
            continue;
        }
        ASSERT_EQ(sets.size(), 1u) << std::hex << (sets.empty() ? 0 : sets[0].id);
        EXPECT_EQ(sets[0].id, row.message) << std::hex << sets[0].id;
        // An open parameter needs a mark of its own, as 0 is a value that the print rows check.
        if (row.param != kAnyParam) {
            EXPECT_EQ(sets[0].param, row.param);
        }
    }
}

// An undo or a redo that cannot be applied is told once, whichever key asks for it; one
// that is applied, or finds nothing to do, tells nothing.
TEST_F(BackdropHandlersTest, AFailedUndoOrRedoByKeyIsTold) {
    const struct {
        const char* name;
        int32_t key;
        uint32_t modifiers;
        uint32_t message;
    } keys[] = {
        {"Ctrl+Z", 26, kCtrl, kMsgUndo},
        {"Command-z", 'z', kCtrl, kMsgUndo},
        {"Ctrl+Y", 25, kCtrl, kMsgRedo},
        {"Shift+Command-z", 'Z', kCtrl | kShift, kMsgRedo},
    };
    for (const auto& k : keys) {
        for (const zResult answer : {kStreamError, kOutOfMemory, kSuccess, kHandledResult}) {
            // Only the message under test gets the answer being tried; any other is answered with
            // kSuccess, so an alert points to the undo or redo alone.
            backbone.onMessage = [&](uint32_t id, int64_t) -> int32_t { return id == k.message ? answer : kSuccess; };
            alerts.shown.clear();
            EXPECT_EQ(Press(k.key, k.modifiers), 0) << k.name;
            const bool failed = answer == kStreamError || answer == kOutOfMemory;
            EXPECT_EQ(alerts.shown.size(), failed ? 1u : 0u) << k.name << ", answer " << answer;
        }
    }
}

TEST_F(BackdropHandlersTest, CommandCCopiesTheCurrentLayer) {
    // Plays the backbone: the query for the current layer is answered with 4, the copy with 9. The
    // two numbers differ so that the layer passed on and the result handed back cannot be mixed
    // up.
    backbone.onMessage = [this](uint32_t id, int64_t param) {
        // The same message id reads and sets the layer. The recorder has stored the message before
        // this runs, so its set flag tells which of the two it is.
        if (id == kMsgSelectLayer && !backbone.messages.back().set) *reinterpret_cast<int32_t*>(param) = 4;
        return id == kMsgCopyLayer ? 9 : 0;
    };
    for (int32_t key : {3, static_cast<int32_t>('c')}) {
        EXPECT_EQ(Press(key, kCtrl), 9) << "the copy's answer, for the window to tell what the copy did not";
        ASSERT_EQ(Sets().size(), 1u);
        EXPECT_EQ(Sets()[0].id, kMsgCopyLayer);
        EXPECT_EQ(Sets()[0].param, 4);
    }
    // Without Command, c hides or shows the brush outline.
    const int32_t outline = backdrop->cursorManager.outlineHidden;
    Press('c');
    EXPECT_NE(backdrop->cursorManager.outlineHidden, outline);
    EXPECT_TRUE(Sets().empty());
    Press('C');
    EXPECT_EQ(backdrop->cursorManager.outlineHidden, outline);
}

TEST_F(BackdropHandlersTest, AnyKeyWhileTheSpriteRunsOnlyStopsIt) {
    // Both running states are tried, with a key that would otherwise select tool 4904. Even a
    // query to the backbone would fail the check for an empty record.
    for (int32_t state : {1, 2}) {
        BackdropProbe(backdrop).spriteState = state;
        EXPECT_EQ(Press('0'), 0);
        EXPECT_EQ(BackdropProbe(backdrop).spriteState, 0);
        EXPECT_TRUE(backbone.messages.empty());
        EXPECT_TRUE(Handled());
    }
}

TEST_F(BackdropHandlersTest, EscapeTogglesOnlyWhenEveryPaneIsHiddenAndReturnAlways) {
    ASSERT_EQ(backdrop->PanesHidden(), 0);
    // With the panes showing, Escape is taken and changes nothing. After Return has hidden them,
    // the same key brings them back.
    Press(27);
    EXPECT_EQ(backdrop->PanesHidden(), 0);
    EXPECT_TRUE(Handled());
    Press(13);
    EXPECT_NE(backdrop->PanesHidden(), 0);
    Press(27);
    EXPECT_EQ(backdrop->PanesHidden(), 0);
    Press(13);
    EXPECT_NE(backdrop->PanesHidden(), 0);
    Press(13);
    EXPECT_EQ(backdrop->PanesHidden(), 0);
}

TEST_F(BackdropHandlersTest, TheToolSizeKeysStepAndClamp) {
    struct Row {
        const char* name;
        int32_t key;
        uint32_t modifiers;
        float before;
        float after;
    };
    const Row rows[] = {
        {"Left at 0.005 gives 0", -256, 0, 0.005f, 0.0f},
        {"Shift+Right at 0.995 gives 1", -255, kShift, 0.995f, 1.0f},
        {"Right steps 0.01", -255, 0, 0.5f, 0.51f},
        {"Shift+Left steps 0.1", -256, kShift, 0.5f, 0.4f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // -1 lies outside the range of the size, so it stays visible if the key sends nothing.
        float sent = -1.0f;
        backbone.onMessage = [&](uint32_t id, int64_t param) {
            if (id != kMsgToolSize) return 0;
            float* value = reinterpret_cast<float*>(param);
            // One message reads and writes the size through the same pointer. The query gets the
            // row's value; the set is noted after the step and the clamp, so 0.005 - 0.01 arrives
            // as 0 and 0.995 + 0.1 as 1.
            if (backbone.messages.back().set)
                sent = *value;
            else
                *value = row.before;
            return 0;
        };
        EXPECT_EQ(Press(row.key, row.modifiers), 0);
        EXPECT_NEAR(sent, row.after, 1e-6f);
    }
}

TEST_F(BackdropHandlersTest, UpAndDownStepTheKeysPropertyAndTellThePanes) {
    float sent = -1.0f;
    uint32_t property = 0;
    backbone.onMessage = [&](uint32_t id, int64_t param) {
        if (id == kMsgToolPropertyStepped) return 7;
        if (id != kMsgToolProperty) return 0;
        auto* record = reinterpret_cast<CToolPropertyValue*>(param);
        property = record->stringId;
        // The query answers 0.95 each time, whatever was set before. Up with Shift gives 0.95 +
        // 0.1, held at 1; Down gives 0.95 - 0.01 = 0.94.
        if (backbone.messages.back().set)
            sent = record->value;
        else
            record->value = 0.95f;
        return 0;
    };
    EXPECT_EQ(Press(-254, kShift), 7) << "the panes' answer";
    EXPECT_EQ(property, kKeyStepPropertyId);
    EXPECT_NEAR(sent, 1.0f, 1e-6f);
    EXPECT_EQ(backbone.messages.back().id, kMsgToolPropertyStepped);
    EXPECT_EQ(backbone.messages.back().sender, nullptr);
    EXPECT_EQ(Press(-253), 7);
    EXPECT_NEAR(sent, 0.94f, 1e-6f);
}

TEST_F(BackdropHandlersTest, TabCollapsesTheDockedPanesInTurnUnlessAllAreHidden) {
    // Without a docked pane the two loops below would check nothing and pass.
    ASSERT_GT(backdrop->Panes().Docked().size, 0);
    Press(9);
    EXPECT_EQ(BackdropProbe(backdrop).dockedPlacementToggle, 1);
    for (int32_t i = 0; i < backdrop->Panes().Docked().size; ++i) EXPECT_EQ(backdrop->Panes().Docked().data[i]->GetPlacement(), 1);
    Press('i');
    EXPECT_EQ(BackdropProbe(backdrop).dockedPlacementToggle, 0);
    for (int32_t i = 0; i < backdrop->Panes().Docked().size; ++i) EXPECT_EQ(backdrop->Panes().Docked().data[i]->GetPlacement(), 0);
    BackdropProbe(backdrop).panesHidden = 1;
    Press(9);
    EXPECT_EQ(BackdropProbe(backdrop).dockedPlacementToggle, 0);
    BackdropProbe(backdrop).panesHidden = 0;
}

TEST_F(BackdropHandlersTest, KeysOpenTheirPanesAndDialogs) {
    Press('1', kCtrl);
    EXPECT_NE(backdrop->Pane(CPaneKind::kAbout), nullptr);
    Press('f');
    ASSERT_NE(backdrop->Pane(CPaneKind::kStencilPicker), nullptr);
    EXPECT_EQ(backdrop->Pane(CPaneKind::kStencilPicker)->IsShown(), 1);
    const int32_t swatches = PaneOf(CPaneKind::kSwatchFloater)->shown;
    Press('s');
    EXPECT_NE(PaneOf(CPaneKind::kSwatchFloater)->shown, swatches);
    Press(21, kCtrl);
    EXPECT_NE(backdrop->Pane(CPaneKind::kUpdate), nullptr);
    Press(15, kCtrl);
    EXPECT_EQ(dialogs.opens.size(), 1u) << "Ctrl+O asks for a painting";
    Press('i', kCtrl);
    EXPECT_EQ(dialogs.opens.size(), 2u) << "Command-I asks for an image";
}

TEST_F(BackdropHandlersTest, KeysAskForAFileOrOpenADocument) {
    // The tracing images' dialog opens in the user's folder, made in the data home.
    std::filesystem::create_directories(config.File("data"));
    struct Row {
        const char* name;
        // 5, 18 and 20 are the Control codes of E, R and T. 9 is the code of Tab and also of
        // Ctrl+I, so that entry stands for both.
        int32_t key;
    } rows[] = {
        {"Ctrl+E exports", 5},      {"Command-e exports", 'e'},         {"Command-Tab opens an image", 9},
        {"Command-o opens", 'o'},   {"Command-r a reference image", 'r'}, {"Ctrl+R a reference image", 18},
        {"Command-t a tracing image", 't'},
        {"Ctrl+T a tracing image", 20},
    };
    // A dialog, a launched document, or the alert that one could not be had.
    const auto asked = [&] {
        // None of these lists is cleared during the test, so the sum only grows and a rise proves
        // that the last key asked for something. It does not tell which of them it was.
        return dialogs.opens.size() + dialogs.saves.size() + dialogs.folderStarts.size() + launcher.opened.size() +
               alerts.shown.size();
    };
    for (const Row& row : rows) {
        const size_t before = asked();
        Press(row.key, kCtrl);
        EXPECT_GT(asked(), before) << row.name;
    }
    const size_t before = asked();
    Press(-248);
    EXPECT_GT(asked(), before) << "F1 opens the help document";
    // An unchanged painting is not saved, but the save asks about it, and the swatches
    // stay as they are.
    for (int32_t key : {static_cast<int32_t>('s'), 19}) {
        // Without Command, s turns the swatch floater over, so an unchanged floater shows that the
        // press was not treated as a plain s.
        const int32_t swatches = PaneOf(CPaneKind::kSwatchFloater)->shown;
        Press(key, kCtrl);
        EXPECT_FALSE(backbone.messages.empty()) << key;
        EXPECT_EQ(PaneOf(CPaneKind::kSwatchFloater)->shown, swatches) << key;
    }
}

TEST_F(BackdropHandlersTest, KeysStartTheWalkingSprite) {
    BackdropProbe probe(backdrop);
    for (int32_t key : {static_cast<int32_t>('k'), 11}) {
        // A key pressed while the sprite runs only stops it, so the second key needs the sprite at
        // rest first.
        probe.spriteState = 0;
        Press(key, kCtrl);
        EXPECT_EQ(probe.spriteState, 1) << key;
    }
    probe.spriteState = 0;
}

TEST_F(BackdropHandlersTest, KeysOpenTheNewPaintingAndUpdatePanes) {
    for (int32_t key : {static_cast<int32_t>('n'), 14}) {
        Press(key, kCtrl);
        RecordingPane* pane = PaneOf(CPaneKind::kNewFile);
        ASSERT_NE(pane, nullptr) << key;
        EXPECT_EQ(pane->shown, 1) << key;
        pane->shown = 0;
    }
    Press('u', kCtrl);
    EXPECT_NE(backdrop->Pane(CPaneKind::kUpdate), nullptr);
}

TEST_F(BackdropHandlersTest, TheLayerKeys) {
    // Command-L and Ctrl+L add a layer and return the backbone's answer.
    backbone.onMessage = [](uint32_t id, int64_t) { return id == kMsgNewLayer ? 9 : 0; };
    for (int32_t key : {static_cast<int32_t>('l'), 12}) {
        EXPECT_EQ(Press(key, kCtrl), 9) << key;
        ASSERT_EQ(Sets().size(), 1u);
        EXPECT_EQ(Sets()[0].id, kMsgNewLayer);
    }
    // With Command, Up and Down move from the current layer instead of stepping the
    // tool's property.
    backbone.onMessage = nullptr;
    // -254 is Up and -253 is Down. No callback answers the query for the current layer now, so
    // only the asking is checked and not where the move ends.
    for (int32_t key : {-254, -253}) {
        Press(key, kCtrl);
        bool askedForTheLayer = false;
        for (const auto& message : backbone.messages) {
            EXPECT_NE(message.id, kMsgToolProperty) << key;
            askedForTheLayer = askedForTheLayer || (message.id == kMsgSelectLayer && !message.set);
        }
        EXPECT_TRUE(askedForTheLayer) << key;
    }
}

TEST_F(BackdropHandlersTest, VHoldsTheOtherMirror) {
    std::vector<int32_t> flags;
    backbone.onMessage = [&](uint32_t id, int64_t param) {
        if (id == kMsgMirrorVertical && backbone.messages.back().set) flags.push_back(*reinterpret_cast<int32_t*>(param));
        return 0;
    };
    // The key has not been noted as held, so the hold ends at once and both changes happen within
    // this press: 1 for the hold, 0 after it.
    EXPECT_EQ(Press('v'), 0);
    EXPECT_EQ(flags, (std::vector<int32_t>{1, 0}));
}

TEST_F(BackdropHandlersTest, QuitKeys) {
    // F4 quits only with Option; the key table has it without, taken and sending nothing.
    Press(-245, kAlt);
    EXPECT_TRUE(app.IsQuitting());
}

TEST_F(BackdropHandlersTest, ControlQQuits) {
    Press(17, kCtrl);
    EXPECT_TRUE(app.IsQuitting());
}

TEST_F(BackdropHandlersTest, TheHoldLoopTurnsItsFlagOverWhileTheKeyIsHeld) {
    RecordingPane* picker = PaneOf(CPaneKind::kColourPicker);
    ASSERT_NE(picker, nullptr);
    CWindowEvent hold;
    hold.kind = CWindowEvent::Kind::Key;
    hold.key.down = true;
    hold.key.key = 'H';
    // The held key is named by its capital letter, although the press below sends h. It has to be
    // noted before the press, or the loop finds the key already up.
    app.NoteHeldInput(hold);

    std::vector<int32_t> flags;
    std::vector<int64_t> brackets;
    backbone.onMessage = [&](uint32_t id, int64_t param) {
        if (id == kMsgMirrorHorizontal) {
            auto* flag = reinterpret_cast<int32_t*>(param);
            if (backbone.messages.back().set)
                flags.push_back(*flag);
            else
                *flag = 0;
        }
        if (id == kMsgOperationBracket) brackets.push_back(param);
        return 0;
    };
    int waits = 0;
    size_t during = 0;
    bool released = false;
    // Runs inside OnKeyDown, on each pass of the hold loop, and is how the test looks at the state
    // while the key is down and then lets it go.
    loop.onProcess = [&] {
        if (released) return;
        ++waits;
        EXPECT_EQ(TopCapture(), picker->GetRootWidget());
        EXPECT_EQ(BackdropProbe(backdrop).holdKeyGuard, 1);
        // A second hold key while one runs starts nothing.
        const size_t before = backbone.messages.size();
        // A cell of its own and a direct call instead of Press, which would clear the backbone's
        // record and overwrite the mark of the press still running.
        zHandledCell nested = 0;
        backdrop->OnKeyDown(&nested, 'v');
        backdrop->OnKeyDown(&nested, 'h');
        EXPECT_EQ(backbone.messages.size(), before);
        during = flags.size();
        // The key is released on the third pass, so the loop has to end after three waits; without
        // this the press would not return.
        if (waits == 3) {
            released = true;
            hold.key.down = false;
            app.NoteHeldInput(hold);
        }
    };

    EXPECT_EQ(Press('h'), 0);
    EXPECT_EQ(loop.waitPasses, 3) << "one wait for each pass while held";
    EXPECT_EQ(loop.lastWaitTimeout, kHoldWaitMs);
    EXPECT_EQ(during, 1u);
    EXPECT_EQ(flags, (std::vector<int32_t>{1, 0})) << "inverted, then restored";
    EXPECT_EQ(brackets, (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(TopCapture(), nullptr);
    EXPECT_EQ(BackdropProbe(backdrop).holdKeyGuard, 0);
    // The callback refers to locals of this test, so it is taken out before they go, in case the
    // loop runs again while the application is closed.
    loop.onProcess = nullptr;
}

TEST_F(BackdropHandlersTest, F6ShowsEveryStencilWhenFewerAreVisibleThanHidden) {
    // Without stencils both counts are 0: they are hidden.
    Press(-243);
    EXPECT_TRUE(Handled());
    ASSERT_NE(stencils, nullptr);
    EXPECT_EQ(stencils->lastSet, 0);
}

namespace {

// A row's key as the README writes it: modifiers first ("Shift+Ctrl+Z"), letters in
// capitals, the other keys by name.
std::string KeyName(const ShortcutRow& row) {
    // The modifiers are added in a fixed order, Shift, Ctrl, Alt, because the names are compared
    // with the README as whole strings.
    std::string modifiers;
    if (row.modifiers.held & kHeldShift) modifiers += "Shift+";
    if (row.modifiers.held & kHeldCommand) modifiers += "Ctrl+";
    if (row.modifiers.held & kHeldOption) modifiers += "Alt+";
    const int32_t code = row.key.code;
    switch (code) {
        case kKeyTab: return modifiers + "Tab";
        case kKeyReturn: return modifiers + "Return";
        case kKeyEscape: return modifiers + "Escape";
        case kKeyLeftArrow: return modifiers + "Left";
        case kKeyRightArrow: return modifiers + "Right";
        case kKeyUpArrow: return modifiers + "Up";
        case kKeyDownArrow: return modifiers + "Down";
        case kKeyPageUp: return modifiers + "PageUp";
        case kKeyPageDown: return modifiers + "PageDown";
        case kKeySharpS: return modifiers + "\xC3\x9F";
        default: break;
    }
    // The function keys follow one another: F1 is -248, so -244 gives -244 + 248 + 1 = 5, F5.
    if (code >= kKeyF1 && code <= kKeyF11) return modifiers + "F" + std::to_string(code - kKeyF1 + 1);
    if (code >= 1 && code <= 26) {
        // A Control code: the letter with Ctrl, once.
        if (!(row.modifiers.held & kHeldCommand)) modifiers += "Ctrl+";
        // 26 gives Z. A row for the letter z with Command gives the same name, and the set in the
        // test below folds the two into one.
        return modifiers + static_cast<char>('A' + code - 1);
    }
    if (row.key.eitherCase) return modifiers + static_cast<char>(code - 'a' + 'A');
    if (code > 32 && code < 127) return modifiers + static_cast<char>(code);
    return modifiers + "key " + std::to_string(code);
}

// The keys the README's "Keys" section lists: the first column of its indented lines,
// keys parted by ", ".
std::set<std::string> ReadmeKeys() {
    std::ifstream in(ZORVIK_README);
    std::set<std::string> keys;
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) {
            inSection = line == "## Keys";
            continue;
        }
        if (!inSection || line.rfind("    ", 0) != 0) continue;
        // The column ends at the first two spaces after the indent. In a line of four spaces, "F1,
        // Ctrl+O" and two spaces the find gives 14, so 10 characters are kept; without a gap the
        // length is huge and the rest of the line is taken.
        std::string column = line.substr(4, line.find("  ", 4) - 4);
        // The last key sets start past the end and stops the loop. A line indented by six spaces
        // or more gives an empty column and so an empty key, which the reverse check reports.
        for (size_t start = 0; start <= column.size();) {
            const size_t comma = column.find(", ", start);
            const size_t end = comma == std::string::npos ? column.size() : comma;
            keys.insert(column.substr(start, end - start));
            start = end + 2;
        }
    }
    return keys;
}

}  // namespace

// Every key that does something is in the README, and the README names no key the
// table does not take.
TEST(ShortcutTable, TheReadmeListsEveryKeyThatActs) {
    // Rows without an action are left out, so a README entry for a key that is merely taken is
    // reported too.
    std::set<std::string> table;
    for (const ShortcutRow& row : CPGXBackdrop::Shortcuts())
        if (row.action) table.insert(KeyName(row));
    const std::set<std::string> readme = ReadmeKeys();
    ASSERT_FALSE(readme.empty()) << ZORVIK_README;
    for (const std::string& key : table) EXPECT_TRUE(readme.count(key)) << "not in the README: " << key;
    for (const std::string& key : readme) EXPECT_TRUE(table.count(key)) << "in the README, not in the table: " << key;
}

}  // namespace startuptest
