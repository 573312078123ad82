/*
 * Sends messages to a layer manager by id and checks four things: the returned number, the record
 * an answer is written into, the layer list, and what the recording backbone, root, canvas, undo
 * and clipboard saw. The param is either a plain number or the address of a record, and the set
 * flag picks between changing and asking. Build takes the list from the bottom up: E is a group's
 * end marker, S: or C: its open or closed start marker, which lies above the members. Table rows
 * get a new fixture each, so no list or log carries over between them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/imaging/image/CImage8.h"
#include "tests/app/paint/PaintCellFixtures.h"
#include "tests/app/paint/layer/LayerManagerFixture.h"
#include "tests/support/RecordingLayerServices.h"

namespace {

// Records travel to the manager as a number that holds their address, so an answer lands in the
// caller's own variable. The record has to stay alive until HandleMessage returns.
int64_t Address(const void* p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); }

// With set at 1 the message changes something, with 0 it asks. The result is whatever the manager
// returns, which for most tests is 0 while the real answer comes back through the record behind
// param.
int32_t Send(LayerManagerFixture& f, uint32_t id, int64_t param, int32_t set = 1, zCCmdTarget* sender = nullptr) {
    return f.manager.HandleMessage(id, sender, param, set);
}

// The first message the backbone received, or 0.
uint32_t FirstBackboneId(const LayerManagerFixture& f) {
    return f.backbone.messages.empty() ? 0 : f.backbone.messages.front().id;
}

// Used where the mark has to come after the change, so that its place at the end of the traffic
// counts. The empty check matters: back() on an empty vector is undefined.
uint32_t LastBackboneId(const LayerManagerFixture& f) {
    return f.backbone.messages.empty() ? 0 : f.backbone.messages.back().id;
}

// ---- settings: a set changes the layer, a query answers what it holds ----

TEST(LayerMessages, SettingsAreSetAndAnsweredPerLayer) {
    struct Case {
        const char* name;
        uint32_t id;
        CLayerValue set;
        std::function<int32_t(CLayerBase*)> held;  // what the layer holds after the set
        int32_t expectedHeld;
        uint32_t expectedAnswer;  // word 1 of the query's record, bit for bit
        // Needed where the set would otherwise match a freshly built layer. A set that changes
        // nothing sends no modified message, so the check on the first backbone message would fail
        // for "show" if the layer had not been hidden beforehand.
        std::function<void(CLayerBase*)> from = nullptr;  // the layer's state before the set
    };
    // Copies the float's bytes into an integer, since reading a float through an integer pointer
    // breaks the aliasing rules. 0.25f gives 0x3E800000.
    auto bits = [](float v) {
        uint32_t u = 0;
        std::memcpy(&u, &v, 4);
        return u;
    };
    auto value = [](int32_t index, uint32_t word) {
        CLayerValue v;
        v.index = index;
        v.id = word;
        return v;
    };
    // Fills the float view of the record, whereas the helper above fills the id. The checks below
    // read both through id, which works because f and id share the same word.
    auto valueF = [](int32_t index, float f) {
        CLayerValue v;
        v.index = index;
        v.f = f;
        return v;
    };
    // Blend ids count up from 0xB2D05ECC, so 0xB2D05EE5 is 0x19 further and gives mode 25. The
    // next number, 0xB2D05EE6, is not mode 26: that one has its own id, 0xB2D05F6B, and the
    // unknown id falls back to 0. Height ids run from 0xB2D05F6D to 0xB2D05F6F for modes 0 to 2,
    // and 0xB2D05F70 falls back to 0 as well. Any visibility value such as 0.5 is stored as shown
    // and answered as 1.0.
    const Case cases[] = {
        {"opacity", kMsgLayerOpacity, valueF(1, 0.25f), [](CLayerBase* l) { return int32_t(l->GetOpacity() * 100); }, 25,
         bits(0.25f)},
        {"hide", kMsgLayerVisibility, valueF(1, 0.0f), [](CLayerBase* l) { return l->GetVisible(); }, 0, bits(0.0f)},
        {"show", kMsgLayerVisibility, valueF(1, 0.5f), [](CLayerBase* l) { return l->GetVisible(); }, 1, bits(1.0f),
         [](CLayerBase* l) { l->SetVisible(0); }},
        {"blend mode by id", kMsgLayerBlendMode, value(1, 0xB2D05ECC + 5), [](CLayerBase* l) { return l->GetBlendMode(); },
         5, 0xB2D05ED1},
        {"last numbered blend mode", kMsgLayerBlendMode, value(1, 0xB2D05EE5),
         [](CLayerBase* l) { return l->GetBlendMode(); }, 25, 0xB2D05EE5},
        {"pass-through", kMsgLayerBlendMode, value(1, 0xB2D05F6B), [](CLayerBase* l) { return l->GetBlendMode(); }, 26,
         0xB2D05F6B},
        {"unknown blend id gives normal", kMsgLayerBlendMode, value(1, 0xB2D05EE6),
         [](CLayerBase* l) { return l->GetBlendMode(); }, 0, 0xB2D05ECC, [](CLayerBase* l) { l->SetBlendMode(5); }},
        {"height combine 2", kMsgLayerHeightCombine, value(1, 0xB2D05F6F),
         [](CLayerBase* l) { return l->GetHeightCombineMode(); }, 2, 0xB2D05F6F},
        {"height combine 1", kMsgLayerHeightCombine, value(1, 0xB2D05F6E),
         [](CLayerBase* l) { return l->GetHeightCombineMode(); }, 1, 0xB2D05F6E},
        {"unknown height id gives 0", kMsgLayerHeightCombine, value(1, 0xB2D05F70),
         [](CLayerBase* l) { return l->GetHeightCombineMode(); }, 0, 0xB2D05F6D,
         [](CLayerBase* l) { l->SetHeightCombineMode(2); }},
        {"index beyond the list is clamped", kMsgLayerOpacity, valueF(9, 0.5f),
         [](CLayerBase* l) { return int32_t(l->GetOpacity() * 100); }, 50, bits(0.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerManagerFixture f;
        f.Build("a b");
        // The rows work on index 1, and the row with index 9 ends up there too, because the list
        // "a b" has 1 as its highest index.
        if (c.from) c.from(f.manager.layers.data[1]);
        CLayerValue record = c.set;
        EXPECT_EQ(Send(f, c.id, Address(&record), 1), 0);
        EXPECT_EQ(FirstBackboneId(f), kMsgSetModified);
        EXPECT_EQ(c.held(f.manager.layers.data[1]), c.expectedHeld);
        // The lower layer keeps its full opacity, which shows that the opacity rows touched the
        // addressed layer alone.
        EXPECT_EQ(f.manager.layers.data[0]->GetOpacity(), 1.0f);
        // A new record is used for the question, so the value just sent cannot pass for an answer.
        // It carries the original index, so the clamping of 9 to 1 is tested for queries too.
        CLayerValue query;
        query.index = c.set.index;
        EXPECT_EQ(Send(f, c.id, Address(&query), 0), 0);
        EXPECT_EQ(query.id, c.expectedAnswer);
    }
}

TEST(LayerMessages, SettingChangesReachTheCanvasOrRefreshForMarkers) {
    LayerManagerFixture f;
    f.Build("a E S:g");
    CLayerValue paint;
    paint.index = 0;
    paint.f = 0.5f;
    // An unusual number, so that a result of 7 can only have come from the canvas. For a paint
    // layer the manager hands on the canvas's answer as its own.
    f.canvas.changedAnswer = 7;
    EXPECT_EQ(Send(f, kMsgLayerOpacity, Address(&paint)), 7);
    ASSERT_EQ(f.canvas.changed.size(), 1u);
    EXPECT_EQ(f.canvas.changed[0], f.manager.layers.data[0]);
    EXPECT_EQ(f.log, (std::vector<std::string>{"RecordLayerSettings 0 0"}));

    f.log.clear();
    // Index 2 is the group's start marker. Its settings are recorded for undo in the same way, but
    // the canvas is not told of a changed layer: the count stays at 1, a refresh follows, and the
    // result is 0.
    CLayerValue marker;
    marker.index = 2;
    marker.f = 0.5f;
    EXPECT_EQ(Send(f, kMsgLayerOpacity, Address(&marker)), 0);
    EXPECT_EQ(f.canvas.changed.size(), 1u);
    EXPECT_EQ(f.log, (std::vector<std::string>{"RecordLayerSettings 2 0", "refresh 0"}));
}

TEST(LayerMessages, NameAndGroupStateAreSetAndAnswered) {
    LayerManagerFixture f;
    f.Build("a E C:g");
    zCString name(u"Sky");
    // The name record holds a pointer to a string and not the text. A set reads from that string,
    // and a query writes into it, which is why the query below passes an empty one of its own.
    CLayerNameValue record{0, &name};
    EXPECT_EQ(Send(f, kMsgLayerName, Address(&record)), 0);
    EXPECT_EQ(f.manager.layers.data[0]->GetName().ToUTF8(), "Sky");
    zCString answer;
    CLayerNameValue query{0, &answer};
    Send(f, kMsgLayerName, Address(&query), 0);
    EXPECT_EQ(answer.ToUTF8(), "Sky");

    CLayerValue open;
    open.index = 2;
    open.i = 1;
    Send(f, kMsgGroupOpenState, Address(&open));
    EXPECT_EQ(f.manager.layers.data[2]->GetKind(), kLayerKindGroupOpen);
    open.i = 0;
    Send(f, kMsgGroupOpenState, Address(&open));
    // The state is set with 1 or 0 but answered as a layer kind, so the closed group gives
    // kLayerKindGroupClosed and not simply the 0 that was sent.
    CLayerValue state;
    state.index = 2;
    Send(f, kMsgGroupOpenState, Address(&state), 0);
    EXPECT_EQ(state.i, kLayerKindGroupClosed);
    // A paint layer has no open state: nothing changes, nothing is answered.
    CLayerValue paint;
    paint.index = 0;
    paint.i = 1;
    Send(f, kMsgGroupOpenState, Address(&paint));
    EXPECT_EQ(f.manager.layers.data[0]->GetKind(), kLayerKindPaint);
}

// Asks five questions of one list with a at 0, b at 1, the end marker at 2 and the start marker at
// 3. The plain count includes markers and gives 4, while the paint-only count gives 2.
TEST(LayerMessages, ListQueries) {
    LayerManagerFixture f;
    f.Build("a b E S:g");
    f.manager.currentIndex = 1;
    int32_t count = 0;
    Send(f, kMsgLayerCount, Address(&count), 0);
    EXPECT_EQ(count, 4);
    CLayerCountQuery paintOnly;
    paintOnly.paintOnly = 1;
    Send(f, kMsgCountLayers, Address(&paintOnly), 0);
    EXPECT_EQ(paintOnly.count, 2);
    // Starts at a value that is no valid index, so the check fails if the query leaves the
    // variable alone.
    int32_t current = -5;
    Send(f, kMsgSelectLayer, Address(&current), 0);
    EXPECT_EQ(current, 1);
    CLayerGroupState group;
    // Asked about the end marker at 2, the manager names the start marker at 3 as the group's
    // start. The start has the higher index because it lies on top of the group.
    group.layerIndex = 2;
    Send(f, kMsgGetGroupState, Address(&group), 0);
    EXPECT_EQ(group.kind, kLayerKindGroupEnd);
    EXPECT_EQ(group.groupStart, 3);
    CLayerValue other;
    other.index = 0;
    Send(f, kMsgHasOtherPaintLayer, Address(&other), 0);
    EXPECT_EQ(other.i, 1);
}

TEST(LayerMessages, OtherPaintLayerIsAnsweredForEveryList) {
    const struct {
        const char* name;
        const char* list;
        int32_t index;
        int32_t expected;
    } cases[] = {
        {"another paint layer remains", "a b E S:g", 0, 1},
        {"the only paint layer", "a E S:g", 0, 0},
        {"an empty list", "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayerManagerFixture f;
        f.Build(c.list);
        CLayerValue answer;
        answer.index = c.index;
        // Neither 0 nor 1, so a query that returned without writing an answer would be noticed.
        // The empty list is the row where that matters most: index 0 points at nothing there, yet
        // a 0 has to be written.
        answer.i = 7;
        EXPECT_EQ(Send(f, kMsgHasOtherPaintLayer, Address(&answer), 0), 0);
        EXPECT_EQ(answer.i, c.expected);
    }
}

TEST(LayerMessages, SelectionClampsAndSkipsTheCurrentLayer) {
    LayerManagerFixture f;
    f.Build("a b c d e");
    f.manager.currentIndex = 2;
    // Choosing the layer that is already current must stay silent, so the root gets no message.
    // The out-of-range 99 that follows becomes 4, the top of five layers, and the root is told the
    // clamped index and not the one sent.
    int32_t index = 2;
    Send(f, kMsgSelectLayer, Address(&index));
    EXPECT_TRUE(f.root.messages.empty());
    index = 99;
    Send(f, kMsgSelectLayer, Address(&index));
    EXPECT_EQ(f.manager.currentIndex, 4);
    ASSERT_FALSE(f.root.messages.empty());
    EXPECT_EQ(f.root.messages.back().id, kMsgCurrentLayerChanged);
    EXPECT_EQ(f.root.messages.back().param, 4);
}

TEST(LayerMessages, SoloVisibilityHidesTheOthersThenShowsThemAgain) {
    LayerManagerFixture f;
    f.Build("a b c");
    CLayerValue solo;
    solo.index = 1;
    // A visibility of -1 is neither show nor hide but solo: it hides the other layers and leaves
    // this one shown. Sending the same record again, with the others already hidden, brings them
    // back.
    solo.f = -1.0f;
    Send(f, kMsgLayerVisibility, Address(&solo));
    EXPECT_EQ(f.manager.layers.data[0]->GetVisible(), 0);
    EXPECT_EQ(f.manager.layers.data[1]->GetVisible(), 1);
    EXPECT_EQ(f.manager.layers.data[2]->GetVisible(), 0);
    // Two layers were hidden, yet there is one undo step, and it carries -1 where a single layer's
    // change would give an index.
    EXPECT_EQ(f.log, (std::vector<std::string>{"RecordVisibility -1 0", "refresh 0"}));
    Send(f, kMsgLayerVisibility, Address(&solo));
    EXPECT_EQ(f.manager.layers.data[0]->GetVisible(), 1);
    EXPECT_EQ(f.manager.layers.data[2]->GetVisible(), 1);
}

// The param is the kind of thing to add. A paint layer goes in at 3 + 1 = 4 and becomes current,
// while a group puts its end and start markers at 4 and 5 and leaves the selection at 3. New paint
// layers have no name, shown as _, and new groups are called Group.
TEST(LayerMessages, NewLayerAndEmptyGroups) {
    const struct {
        const char* name;
        int64_t param;
        const char* shape;
        int32_t current;
    } cases[] = {
        {"paint layer above the current one", 0, "a|b|c|d|_|e", 4},
        {"open group", 1, "a|b|c|d|E|S:Group|e", 3},
        {"closed group", 2, "a|b|c|d|E|C:Group|e", 3},
        {"other values add nothing", 3, "a|b|c|d|e", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayerManagerFixture f;
        f.Build("a b c d e");
        f.manager.currentIndex = 3;
        EXPECT_EQ(Send(f, kMsgNewLayer, c.param), 0);
        EXPECT_EQ(f.Shape(), c.shape);
        EXPECT_EQ(f.manager.currentIndex, c.current);
        // Holds for each row, including the value 3 that leaves the list as it was.
        EXPECT_EQ(FirstBackboneId(f), kMsgSetModified);
    }
}

TEST(LayerMessages, DeletingTheOnlyPaintLayerDoesNothing) {
    LayerManagerFixture f;
    f.Build("a E S:g");
    EXPECT_EQ(Send(f, kMsgDeleteLayer, 0), 0);
    EXPECT_EQ(f.Shape(), "a|E|S:g");
    EXPECT_TRUE(f.backbone.messages.empty());
    // With a second paint layer the delete goes ahead.
    f.Build("b");
    EXPECT_EQ(Send(f, kMsgDeleteLayer, 0), 0);
    // Build adds to what the fixture already holds, so the list was a, E, S:g, b before this
    // delete. Index 0 can now go because b remains as a paint layer; markers do not count as one.
    EXPECT_EQ(f.Shape(), "E|S:g|b");
}

TEST(LayerMessages, RevealOpensEveryClosedGroupAroundALayer) {
    LayerManagerFixture f;
    f.Build("x E E a C:inner C:outer");
    // Layer a at index 3 sits in two closed groups, inner at 4 and outer at 5. Opening just the
    // nearest one would still leave it hidden inside the other.
    Send(f, kMsgRevealLayer, 3);
    EXPECT_EQ(f.Shape(), "x|E|E|a|S:inner|S:outer");
    // A query reveals nothing.
    f.manager.layers.data[4]->SetKind(kLayerKindGroupClosed);
    Send(f, kMsgRevealLayer, 3, 0);
    EXPECT_EQ(f.manager.layers.data[4]->GetKind(), kLayerKindGroupClosed);
}

TEST(LayerMessages, ClipboardRowsGoToTheLayerClipboard) {
    LayerManagerFixture f;
    f.Build("a b");
    // The clipboard is not passed to the manager, so constructing it is what puts it within reach.
    // It has to be declared before the sends and outlive them.
    RecordingLayerClipboard clipboard;
    clipboard.answer = 9;
    EXPECT_EQ(Send(f, kMsgCopyLayer, 1), 9);
    EXPECT_EQ(Send(f, kMsgPasteLayer, 0), 9);
    // Copy and paste return the clipboard's own result, here 9, but this query returns 0 and
    // writes its answer through the pointer. Starting at -1 shows that it was written.
    int32_t canPaste = -1;
    EXPECT_EQ(Send(f, kMsgCanPasteLayer, Address(&canPaste), 0), 0);
    EXPECT_EQ(canPaste, 1);
    EXPECT_EQ(clipboard.calls, (std::vector<std::string>{"copy 1", "paste", "can paste"}));
}

TEST(LayerMessages, ImagesAnsweredThroughTheSenderArgument) {
    LayerManagerFixture f;
    f.Build("a E S:g");
    f.manager.currentIndex = 0;
    auto* grain = new CImage8(4, 4);
    ASSERT_EQ(static_cast<CLayer*>(f.manager.layers.data[0])->SetGrainImage(grain), kSuccess);
    // An index of -1 asks for the current layer, which was set to 0 above.
    EXPECT_EQ(QueryGrainImage(&f.manager, -1), grain);

    EXPECT_EQ(QueryLayerPreviewImage(&f.manager, 0), static_cast<CLayer*>(f.manager.layers.data[0])->GetPreview());
    // Index 1 is the group's end marker. It has no preview to give, so the answer is null and
    // callers have to expect that.
    EXPECT_EQ(QueryLayerPreviewImage(&f.manager, 1), nullptr);

    // The layer announced the image; the backbone hands the announcement on.
    Send(f, kMsgGrainImageTaken, Address(grain));
    EXPECT_EQ(IsGrainImageKnown(&f.manager, grain), 1);
    // This image was never announced to the manager, so it must come back as unknown even though
    // it is a valid image of the same type.
    CImage8 stranger(2, 2);
    EXPECT_EQ(IsGrainImageKnown(&f.manager, &stranger), 0);
}

// Covers messages whose param is an address, where 0 means there is no record to read or write.
// Messages that take a plain number, such as kMsgDeleteLayer or kMsgNewLayer, do not belong in
// this list, because 0 is a valid value for them.
TEST(LayerMessages, RecordMessagesIgnoreAMissingRecord) {
    const uint32_t ids[] = {kMsgLayerCount,         kMsgCountLayers,    kMsgSelectLayer,   kMsgGetGroupState,
                            kMsgLayerOpacity,       kMsgLayerVisibility, kMsgLayerBlendMode, kMsgLayerHeightCombine,
                            kMsgLayerName,          kMsgMergeLayers,    kMsgMoveLayer,     kMsgDuplicateLayer,
                            kMsgGroupOpenState,     kMsgCanPasteLayer,  kMsgHasOtherPaintLayer, kMsgPreviewSize,
                            kMsgLayerThumbnail,     kMsgGetGrainImage,  kMsgGrainImageKnown, kMsgLayerPreviewImage,
                            kMsgPlaceImage,         kMsgGrainImageTaken};
    for (uint32_t id : ids) {
        SCOPED_TRACE(id);
        LayerManagerFixture f;
        f.Build("a b");
        // Both directions are tried, since a set would read through the null address and a query
        // would write through it.
        for (int32_t set = 0; set < 2; ++set) EXPECT_EQ(Send(f, id, 0, set), 0);
        EXPECT_EQ(f.Shape(), "a|b");
        EXPECT_TRUE(f.undo.steps.empty());
        EXPECT_TRUE(f.backbone.messages.empty());  // not even "modified"
        EXPECT_TRUE(f.root.messages.empty());
    }
}

TEST(LayerMessages, PreviewSizeIsSetOnEveryPaintLayerAndAnswered) {
    LayerManagerFixture f;
    f.Build("a E S:g b");
    // The preview size is a global that outlives the fixture, so it is put back at the end for the
    // tests that follow. Use EXPECT and not ASSERT in between: a failing ASSERT returns at once
    // and would skip the restore.
    const zCPoint saved = gLayerPreviewSize;
    zCPoint size(6, 3);
    EXPECT_EQ(Send(f, kMsgPreviewSize, Address(&size)), 0);
    // Layer b lies above the group, so the new size has to get past both markers to reach it.
    EXPECT_EQ(static_cast<CLayer*>(f.manager.layers.data[3])->GetPreview()->width, 6);
    zCPoint answer;
    Send(f, kMsgPreviewSize, Address(&answer), 0);
    EXPECT_EQ(answer.x, 6);
    EXPECT_EQ(answer.y, 3);
    gLayerPreviewSize = saved;
}

}  // namespace

namespace {

// Rows that change the list or its content: the operation runs, then "modified" goes to
// the backbone, once the painting has changed.
TEST(LayerMessages, ListAndContentRowsMarkTheDocumentModifiedOnceChanged) {
    struct Case {
        const char* name;
        uint32_t id;
        // A function and not a value, because some params are addresses of records that have to be
        // filled just before the send.
        std::function<int64_t(LayerManagerFixture&)> param;
        std::function<std::string(LayerManagerFixture&)> effect;
        std::string expected;
    };
    auto index = [](int64_t i) { return [i](LayerManagerFixture&) { return i; }; };
    // Static because the function below returns its address and the send reads it afterwards; a
    // local inside that function would be gone by then.
    static CLayerIndexPair pair;
    auto pairOf = [](int32_t first, int32_t second) {
        return [first, second](LayerManagerFixture&) {
            pair.first = first;
            pair.second = second;
            return Address(&pair);
        };
    };
    auto shape = [](LayerManagerFixture& f) { return f.Shape(); };
    // Gives the wetness of cell (1, 1) of each paint layer from the bottom up, each followed by a
    // space. Markers are skipped before the cast, as they are not CLayer objects with cells.
    auto wetness = [](LayerManagerFixture& f) {
        std::string out;
        for (int32_t i = 0; i < f.manager.layers.size; ++i) {
            if (f.manager.layers.data[i]->GetKind() != kLayerKindPaint) continue;
            out += std::to_string(painttest::ReadCell(*static_cast<CLayer*>(f.manager.layers.data[i])->GetCells(), 1, 1).wetness) + " ";
        }
        return out;
    };
    // Both paint layers start with wetness 300. Drying index 1 therefore gives "300 0 ", and -1
    // stands for all layers. Merging 1 with 0 leaves one layer under the lower one's name, and
    // merging the empty group at 3 puts a nameless paint layer in its place.
    const Case cases[] = {
        {"dry one", kMsgDryLayers, index(1), wetness, "300 0 "},
        {"dry all", kMsgDryLayers, index(-1), wetness, "0 0 "},
        {"wet all", kMsgWetLayers, index(-1), wetness, "65535 65535 "},
        {"clear", kMsgClearLayer, index(0),
         [](LayerManagerFixture& f) {
             return std::to_string(painttest::TileCount(*static_cast<CLayer*>(f.manager.layers.data[0])->GetCells()));
         },
         "0"},
        {"merge", kMsgMergeLayers, pairOf(1, 0), shape, "a|E|S:g"},
        {"move", kMsgMoveLayer, pairOf(0, 1), shape, "b|a|E|S:g"},
        {"duplicate", kMsgDuplicateLayer, pairOf(0, 1), shape, "a|a copy|b|E|S:g"},
        {"flatten", kMsgFlatten, index(0), [](LayerManagerFixture& f) { return std::to_string(f.manager.CountAll()); },
         "1"},
        {"merge group", kMsgMergeGroup, index(3), shape, "a|b|_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerManagerFixture f;
        f.Build("a b E S:g");
        // Without paint in both layers, drying or clearing would have nothing to act on, and a
        // command with nothing to do sends no mark.
        for (int32_t i : {0, 1}) {
            painttest::CellAt(*static_cast<CLayer*>(f.manager.layers.data[i])->GetCells(), 1, 1) =
                painttest::Cell(0xFF0000FF, 10, 300);
        }
        Send(f, c.id, c.param(f));
        // Checks the last message and not the first: whoever reacts to the mark must find the
        // painting already changed.
        EXPECT_EQ(LastBackboneId(f), kMsgSetModified);
        EXPECT_EQ(c.effect(f), c.expected);
    }
}

// A merge, group merge or flatten with nothing to merge succeeds and changes nothing,
// so the painting's mark stays as it was.
TEST(LayerMessages, MergesWithNothingToMergeLeaveTheMark) {
    struct Case {
        const char* name;
        uint32_t id;
        const char* list;
        int32_t first;
        int32_t second;
    };
    // In "a E b S:g" the end marker is at 1, b at 2 and the start marker at 3. The pairs (2, 1)
    // and (3, 2) are neighbours, but each contains a marker, so they are no more mergeable than
    // the two paint layers that lie apart.
    const Case cases[] = {
        {"merge down onto a marker", kMsgMergeLayers, "a E b S:g", 2, 1},
        {"merge down of a marker", kMsgMergeLayers, "a E b S:g", 3, 2},
        {"merge of layers not neighbours", kMsgMergeLayers, "a b c", 2, 0},
        {"merge group of a paint layer", kMsgMergeGroup, "a E b S:g", 2, 0},
        {"merge group of an end marker", kMsgMergeGroup, "a E b S:g", 1, 0},
        {"flatten of one layer", kMsgFlatten, "a", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerManagerFixture f;
        f.Build(c.list);
        const std::string before = f.Shape();
        CLayerIndexPair pair{c.first, c.second};
        // Only the layer merge takes a record; the group merge takes a plain index, so the same
        // row field is sent as the number itself. The result is 0 in each row: nothing to merge is
        // not an error.
        EXPECT_EQ(Send(f, c.id, c.id == kMsgMergeLayers ? Address(&pair) : c.first), 0);
        EXPECT_EQ(f.Shape(), before);
        // Other messages are allowed here, so each one is checked instead of expecting an empty
        // list.
        for (const auto& message : f.backbone.messages) EXPECT_NE(message.id, kMsgSetModified);
    }
}

// A command that finds nothing to do leaves the painting as it was: no undo step, no
// mark, whatever it was asked.
TEST(LayerMessages, CommandsWithNothingToDoRecordNoStepAndLeaveTheMark) {
    struct Case {
        const char* name;
        const char* list;
        uint32_t id;
        std::function<int64_t(LayerManagerFixture&)> param;
    };
    // The records live until the case has run.
    static CLayerValue value;
    static zCString name;
    static CLayerNameValue named;
    static CLayerIndexPair pair;
    // Passes the addressed layer to fill, so a row can send back exactly the value the layer holds
    // at that moment. The shared record is reset first, or a field set by an earlier row would
    // still be in it.
    auto setting = [](int32_t index, std::function<void(CLayerValue&, CLayerBase*)> fill) {
        return [index, fill](LayerManagerFixture& f) {
            value = CLayerValue();
            value.index = index;
            fill(value, f.manager.layers.data[index]);
            return Address(&value);
        };
    };
    auto pairOf = [](int32_t first, int32_t second) {
        return [first, second](LayerManagerFixture&) {
            pair = CLayerIndexPair{first, second};
            return Address(&pair);
        };
    };
    // Each row asks for the state that already holds. In the last one the group "E b S:g" takes up
    // indexes 0 to 2, so its start marker cannot go lower than 2; the wanted 0 becomes 2, which is
    // where it already is.
    const Case cases[] = {
        {"opacity as it is", "a b", kMsgLayerOpacity,
         setting(1, [](CLayerValue& v, CLayerBase* l) { v.f = l->GetOpacity(); })},
        {"show a shown layer", "a b", kMsgLayerVisibility, setting(1, [](CLayerValue& v, CLayerBase*) { v.f = 1.0f; })},
        {"solo of the only layer", "a", kMsgLayerVisibility, setting(0, [](CLayerValue& v, CLayerBase*) { v.f = -1.0f; })},
        {"blend mode as it is", "a b", kMsgLayerBlendMode,
         setting(1, [](CLayerValue& v, CLayerBase* l) { v.id = BlendModeId(l->GetBlendMode()); })},
        {"height combine as it is", "a b", kMsgLayerHeightCombine,
         setting(1, [](CLayerValue& v, CLayerBase* l) { v.id = HeightCombineModeId(l->GetHeightCombineMode()); })},
        {"name as it is", "a b", kMsgLayerName,
         [](LayerManagerFixture& f) {
             name = f.manager.layers.data[1]->GetName();
             named = CLayerNameValue{1, &name};
             return Address(&named);
         }},
        {"clear of an empty layer", "a b", kMsgClearLayer, [](LayerManagerFixture&) { return int64_t{1}; }},
        {"move of a layer to its own place", "a b c", kMsgMoveLayer, pairOf(1, 1)},
        {"move of a group to its own place", "a E b S:g c", kMsgMoveLayer, pairOf(3, 3)},
        {"move of a group below where it fits", "E b S:g c", kMsgMoveLayer, pairOf(2, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerManagerFixture f;
        f.Build(c.list);
        // Paint on the bottom layer, so that an empty one beside it is told apart.
        for (int32_t i = 0; i < f.manager.layers.size; ++i) {
            if (f.manager.layers.data[i]->GetKind() != kLayerKindPaint) continue;
            painttest::CellAt(*static_cast<CLayer*>(f.manager.layers.data[i])->GetCells(), 1, 1) =
                painttest::Cell(0xFF0000FF, 10, 300);
            // Stops after the first paint layer, so layer 1 in "a b" stays empty for the clear
            // row.
            break;
        }
        const std::string before = f.Shape();
        Send(f, c.id, c.param(f));
        EXPECT_EQ(f.Shape(), before);
        EXPECT_TRUE(f.undo.steps.empty());
        for (const auto& message : f.backbone.messages) EXPECT_NE(message.id, kMsgSetModified);
    }
}

TEST(LayerMessages, RefreshClearsTheLayersChangedFlag) {
    LayerManagerFixture f;
    f.Build("a");
    // Raised by hand, as this flag is a global and not part of the manager; the refresh is
    // expected to lower it again.
    gLayersChanged = 1;
    EXPECT_EQ(Send(f, kMsgRefreshCanvas, 0), 0);
    EXPECT_EQ(gLayersChanged, 0);
}

// The smallest view a thumbnail can be drawn into: it lends out its own image and ignores requests
// to redraw. The record keeps a pointer to it, so it has to outlive the send.
class ThumbnailView : public CLayerThumbnailView {
public:
    CImage* ThumbnailImage() override { return &image; }
    void InvalidateThumbnail(const zCRect&) override {}
    CImage image{4, 2};
};

TEST(LayerMessages, ThumbnailOfTheCurrentLayerShowsTheStrokeThroughTheStencil) {
    LayerManagerFixture f;
    f.Build("a b E S:g");
    ASSERT_EQ(f.manager.PrepareScratchLayer(8, 4), kSuccess);
    CImage8 mask(8, 4);
    f.canvas.stencilMask = &mask;
    f.manager.currentIndex = 1;
    ThumbnailView view;
    // The stroke in progress lies in the scratch layer and belongs to the current layer alone, so
    // the mask and the second layer go into the record just for -1 and index 1. Index 7 is not
    // clamped to the top here, unlike in the settings messages.
    const struct {
        const char* name;
        intptr_t layer;
        bool withMask;
    } cases[] = {
        {"current layer by -1", -1, true},
        {"the current layer by index", 1, true},
        {"another paint layer", 0, false},
        {"a marker", 3, false},
        {"outside the list", 7, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLayerThumbnail record;
        record.widget = &view;
        record.layerIndex = c.layer;
        // Returns 0 for the marker and the missing layer too, so the record's fields are what
        // tells the cases apart.
        EXPECT_EQ(Send(f, kMsgLayerThumbnail, Address(&record)), 0);
        EXPECT_EQ(record.mask == &mask, c.withMask);
        EXPECT_EQ(record.secondLayer == f.manager.scratchLayer, c.withMask);
    }
}

}  // namespace
