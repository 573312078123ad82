/*
 * Checks the layer manager on small layer lists: states derived from groups, unique names, adding,
 * removing, selecting, counting, resetting for a document, and the registry of grain images. Most
 * tests give a LayerManagerFixture a list in short text form, bottom layer first, where E is a
 * group's end marker, S: an open start marker and C: a closed one. They call the manager and then
 * compare the list, the current index, the messages sent to the root or the recorded undo steps.
 * An end marker lies below its group's members and the start marker above them, so indices in the
 * tables count up from the bottom.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/paint/map/CPaintCellNav.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "framework/core/base/zAlloc.h"
#include "framework/core/base/zCValueRestore.h"
#include "framework/core/stream/zCFile.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImNav.h"
#include "tests/app/paint/PaintCellFixtures.h"
#include "tests/support/FileTypeRegistryScope.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/TempFolder.h"
#include "framework/imaging/image/CImage8.h"
#include "tests/app/paint/layer/LayerManagerFixture.h"

namespace {

using Strings = std::vector<std::string>;

std::string Utf8(const zCString& text) { return text.ToUTF8(); }

zCString Text(const char* utf8) {
    zCString text;
    text.AssignUTF8(utf8);
    return text;
}

// ---- group states ----

struct StateRow {
    // Number of groups around the layer. An end marker counts as inside its own group and a start
    // marker as outside it, so "a E b S:g" has the depths 0, 1, 1, 0.
    int32_t depth;
    // Index of the start marker of the innermost group around the layer, or -1 at the top level.
    // In "E E x S:in C:out" x has 3, and the marker S:in itself has 4.
    int32_t groupStart;
    // 0 when a closed group keeps the layer out of the list. That group's own end marker keeps 1,
    // but the end marker of a group nested inside it gets 0, just as its start marker does.
    int32_t listed;
    int32_t visible;
    // Effective value with the enclosing group taken in: b has 1.0 of its own, and under a start
    // marker at 0.5 it gives 0.5.
    float opacity;
};

TEST(LayerGroupStates, FollowTheEnclosingGroups) {
    const struct {
        const char* name;
        const char* list;
        int32_t hiddenIndex;        // -1: none
        int32_t halfOpacityIndex;   // -1: none
        std::vector<StateRow> rows;  // bottom first
    } cases[] = {
        {"closed group: members unlisted, end marker listed like its start", "a E b C:g c", -1, -1,
         {{0, -1, 1, 1, 1.0f}, {1, 3, 1, 1, 1.0f}, {1, 3, 0, 1, 1.0f}, {0, -1, 1, 1, 1.0f}, {0, -1, 1, 1, 1.0f}}},
        {"hidden start marker hides its members", "a E b S:g", 3, -1,
         {{0, -1, 1, 1, 1.0f}, {1, 3, 1, 0, 1.0f}, {1, 3, 1, 0, 1.0f}, {0, -1, 1, 0, 1.0f}}},
        {"start marker at half opacity halves its members", "a E b S:g", -1, 3,
         {{0, -1, 1, 1, 1.0f}, {1, 3, 1, 1, 0.5f}, {1, 3, 1, 1, 0.5f}, {0, -1, 1, 1, 0.5f}}},
        {"nested groups inside a closed one", "E E x S:in C:out", -1, -1,
         {{1, 4, 1, 1, 1.0f}, {2, 3, 0, 1, 1.0f}, {2, 3, 0, 1, 1.0f}, {1, 4, 0, 1, 1.0f}, {0, -1, 1, 1, 1.0f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayerManagerFixture f;
        f.Build(c.list);
        if (c.hiddenIndex >= 0) f.manager.layers.data[c.hiddenIndex]->SetVisible(0);
        if (c.halfOpacityIndex >= 0) f.manager.layers.data[c.halfOpacityIndex]->SetOpacity(0.5f);
        f.manager.UpdateGroupStates();
        // Stops on a length mismatch, since the loop below indexes the list by the table's rows.
        ASSERT_EQ(static_cast<size_t>(f.manager.layers.size), c.rows.size());
        for (size_t i = 0; i < c.rows.size(); ++i) {
            SCOPED_TRACE("layer " + std::to_string(i));
            const CLayerBase* layer = f.manager.layers.data[i];
            EXPECT_EQ(layer->depth, c.rows[i].depth);
            EXPECT_EQ(layer->GetGroupStart(), c.rows[i].groupStart);
            EXPECT_EQ(layer->listed, c.rows[i].listed);
            EXPECT_EQ(layer->GetEffectiveVisibility(), c.rows[i].visible);
            EXPECT_FLOAT_EQ(layer->GetEffectiveOpacity(), c.rows[i].opacity);
        }
    }
}

TEST(LayerGroupStates, EmptyGroupAddedAboveTheCurrentLayer) {
    LayerManagerFixture f;
    f.Build("a b c");
    f.manager.currentIndex = 1;
    // The end marker goes in first at 2, then the start marker at 3, directly above it. That order
    // leaves the empty pair between b and c.
    ASSERT_EQ(f.manager.AddLayer(0, 0, kLayerKindGroupEnd, 2), kSuccess);
    ASSERT_EQ(f.manager.AddLayer(0, 0, kLayerKindGroupOpen, 3), kSuccess);
    EXPECT_EQ(f.Shape(), "a|b|E|S:Group|c");
    EXPECT_EQ(f.manager.layers.data[3]->depth, 0);
    EXPECT_EQ(f.manager.layers.data[3]->GetGroupStart(), -1);
    EXPECT_EQ(f.manager.layers.data[3]->GetBlendMode(), 26);
    // The pair is matched even without members: the end marker points at 3, the start marker's
    // index, and counts as one level deep.
    EXPECT_EQ(f.manager.layers.data[2]->depth, 1);
    EXPECT_EQ(f.manager.layers.data[2]->GetGroupStart(), 3);
}

// A marker cannot stay current, so UpdateGroupStates moves the selection and tells the root. From
// S:g at 3 it goes down to b at 2. From E at 0 there is nothing below, so it goes up past S:g to a
// at 2.
TEST(LayerGroupStates, SelectionMovesToTheNearestPaintLayer) {
    const struct {
        const char* name;
        const char* list;
        int32_t current;
        int32_t expected;
    } cases[] = {
        {"marker: the paint layer below", "a E b S:g", 3, 2},
        {"nothing below: the one above", "E S:g a", 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayerManagerFixture f;
        f.Build(c.list);
        f.manager.currentIndex = c.current;
        // Drops what was sent during the setup, so that the last message left belongs to
        // UpdateGroupStates.
        f.root.messages.clear();
        f.manager.UpdateGroupStates();
        EXPECT_EQ(f.manager.currentIndex, c.expected);
        ASSERT_FALSE(f.root.messages.empty());
        EXPECT_EQ(f.root.messages.back().id, kMsgCurrentLayerChanged);
        EXPECT_EQ(f.root.messages.back().param, c.expected);
    }
}

// ---- unique names ----

TEST(LayerNames, MakeUniqueLayerName) {
    // In copy mode the ending of the base decides, even if the base is free. A last word "copy"
    // gets a counter, a number after "copy" goes up by one, and other endings get " copy" added; a
    // base that is just "copy" comes back unchanged. The result is counted up until it is free:
    // "Sky copy 3" gives "Sky copy 4", or "Sky copy 5" if that is taken. Without copy mode a free
    // base comes back trimmed, and a taken one gets the first free number from 1.
    const struct {
        const char* name;
        const char* list;
        const char* base;
        int32_t copyMode;
        const char* expected;
    } cases[] = {
        {"copy of a taken name", "Sky", "Sky", 1, "Sky copy"},
        {"copy name taken too", "Sky Sky_copy", "Sky", 1, "Sky copy 1"},
        {"copy counter goes on", "Sky", "Sky copy 3", 1, "Sky copy 4"},
        {"copy counter taken", "Sky Sky_copy_4", "Sky copy 3", 1, "Sky copy 5"},
        {"copy word last, any case", "x", "Sky COPY", 1, "Sky COPY 1"},
        {"copy word alone", "x", "copy", 1, "copy"},
        {"copy of a free name still says copy", "x", "Sky", 1, "Sky copy"},
        {"last word not a number", "x", "Sky copy x", 1, "Sky copy x copy"},
        {"number beyond 32 bits", "x", "Sky copy 99999999999", 1, "Sky copy 99999999999 copy"},
        {"negative number", "x", "Sky copy -3", 1, "Sky copy -2"},
        {"plain, taken", "Sky", "Sky", 0, "Sky 1"},
        {"plain, taken twice", "Sky Sky_1", "Sky", 0, "Sky 2"},
        {"plain, free", "x", "Sky", 0, "Sky"},
        {"case does not count", "SKY", "sky", 0, "sky 1"},
        {"blanks around the base", "x", " \tSky \r", 0, "Sky"},
        {"blanks around a layer's name", "_Sky_", "Sky", 0, "Sky 1"},
        {"empty base stays empty", "Sky", "  ", 0, ""},
        {"empty layer names never clash", "_", "Sky", 0, "Sky"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayerManagerFixture f;
        // '_' in a listed name stands for a blank (Build splits at blanks).
        std::string list = c.list;
        f.Build(list);
        // Build has already split the list, so the blanks can go into the names now. "_Sky_"
        // becomes " Sky ", which still clashes with "Sky".
        for (int32_t i = 0; i < f.manager.layers.size; ++i) {
            std::string name = Utf8(f.manager.layers.data[i]->GetName());
            for (char& ch : name) ch = ch == '_' ? ' ' : ch;
            f.manager.layers.data[i]->SetName(Text(name.c_str()));
        }
        EXPECT_EQ(Utf8(f.manager.MakeUniqueLayerName(Text(c.base), c.copyMode)), c.expected);
    }
}

// ---- adding ----

TEST(LayerAdd, PlacesSelectsAndRecordsTheNewLayerRightAfterItsInsertion) {
    // AddLayer takes select, undo, kind and index. The index is clamped to the ends of the list:
    // with two layers, 7 becomes 2 and -3 becomes 0. In the last case the current index stays 0,
    // because the new layer goes in above a.
    const struct {
        const char* name;
        int32_t select;
        int32_t index;
        const char* expected;
        int32_t at;
        int32_t current;
    } cases[] = {
        {"beyond the top appends and selects", 1, 7, "a|b|_", 2, 2},
        {"negative goes to the bottom", 1, -3, "_|a|b", 0, 0},
        {"without selecting", 0, 1, "a|_|b", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayerManagerFixture f;
        f.Build("a b");
        f.manager.currentIndex = 0;
        ASSERT_EQ(f.manager.AddLayer(c.select, 1, kLayerKindPaint, c.index), kSuccess);
        EXPECT_EQ(f.Shape(), c.expected);
        EXPECT_EQ(f.manager.currentIndex, c.current);
        ASSERT_EQ(f.undo.steps.size(), 1u);
        EXPECT_EQ(f.undo.steps[0].name, "RecordLayerAdded");
        EXPECT_EQ(f.undo.steps[0].a, c.at);
        // The fixture keeps the list as it stood when each undo step was recorded. Finding the new
        // layer in it shows that the insertion came first, the reverse of the order DeleteLayer
        // uses.
        EXPECT_EQ(f.listAtStep[0], c.expected);
        EXPECT_EQ(f.manager.layers.data[c.at]->GetWidth(), f.canvas.width);
    }
}

TEST(LayerAdd, ReplayWithoutUndoRecordsNothing) {
    LayerManagerFixture f;
    f.Build("a");
    ASSERT_EQ(f.manager.AddLayer(1, 0, kLayerKindPaint, 1), kSuccess);
    EXPECT_TRUE(f.undo.steps.empty());
}

// Both start markers ask for the same default name, so the second one, finding "Group" taken,
// becomes "Group 1". Open and closed markers share one set of names.
TEST(LayerAdd, GroupStartsGetUniqueNames) {
    LayerManagerFixture f;
    f.Build("a");
    ASSERT_EQ(f.manager.AddLayer(0, 0, kLayerKindGroupEnd, 1), kSuccess);
    ASSERT_EQ(f.manager.AddLayer(0, 0, kLayerKindGroupOpen, 2), kSuccess);
    ASSERT_EQ(f.manager.AddLayer(0, 0, kLayerKindGroupEnd, 3), kSuccess);
    ASSERT_EQ(f.manager.AddLayer(0, 0, kLayerKindGroupClosed, 4), kSuccess);
    EXPECT_EQ(f.Shape(), "a|E|S:Group|E|C:Group 1");
}

TEST(LayerAdd, NewPaintLayerTakesThePaperOfTheLayerBelowWithoutItsAmount) {
    LayerManagerFixture f;
    // The new layer goes in at 2, right above the end marker at 1. A marker has no paper to give,
    // so the settings come from the next paint layer down, a at 0.
    f.Build("a E S:g");
    CLayer* below = static_cast<CLayer*>(f.manager.layers.data[0]);
    // Not deleted in this test: both layers name this same image afterwards and share it by
    // reference count.
    CImage8* grain = new CImage8(4, 4);
    ASSERT_EQ(below->SetGrainImage(grain), kSuccess);
    below->SetPaperColour(0xFF102030);
    below->SetPaperGloss(0.7f);
    below->SetPaperSheen(0.6f);
    below->SetGrainDepth(0.3f);
    below->SetGrainScale(0.9f);
    below->SetPaperExtra(0.2f);
    below->SetPaperFlag(0);
    below->SetPaperAmount(0.8f);
    ASSERT_EQ(f.manager.AddLayer(1, 0, kLayerKindPaint, 2), kSuccess);
    ASSERT_EQ(f.Shape(), "a|E|_|S:g");
    const CLayer* added = static_cast<const CLayer*>(f.manager.layers.data[2]);
    EXPECT_EQ(added->GetGrainImage(), grain);
    EXPECT_EQ(added->GetPaperColour(), 0xFF102030u);
    EXPECT_FLOAT_EQ(added->GetPaperGloss(), 0.7f);
    EXPECT_FLOAT_EQ(added->GetPaperSheen(), 0.6f);
    EXPECT_FLOAT_EQ(added->GetGrainDepth(), 0.3f);
    EXPECT_FLOAT_EQ(added->GetGrainScale(), 0.9f);
    EXPECT_FLOAT_EQ(added->GetPaperExtra(), 0.2f);
    EXPECT_EQ(added->GetPaperFlag(), 0);
    EXPECT_FLOAT_EQ(added->GetPaperAmount(), 0.0f);
    EXPECT_FLOAT_EQ(below->GetPaperAmount(), 0.8f);
}

// A fresh CLayer starts with paper amount 1, so AddLayer has to bring it down to 0 even when there
// is no grain to take over.
TEST(LayerAdd, PaintLayerWithoutGrainBelowShowsNoPaper) {
    LayerManagerFixture f;
    f.Build("a");
    ASSERT_EQ(f.manager.AddLayer(1, 0, kLayerKindPaint, 1), kSuccess);
    const CLayer* added = static_cast<const CLayer*>(f.manager.layers.data[1]);
    EXPECT_EQ(added->GetGrainImage(), nullptr);
    EXPECT_FLOAT_EQ(added->GetPaperAmount(), 0.0f);
}

// ---- removing ----

TEST(LayerDelete, RefusesToRemoveTheLastPaintLayer) {
    // The refusal has to come before any side effect: the list is unchanged and the log empty, so
    // no undo step describes a removal that never took place. Deleting S:g at 2 in "E a S:g" would
    // take a with it, and an end marker cannot be deleted by itself.
    const struct {
        const char* name;
        const char* list;
        int32_t index;
    } cases[] = {
        {"only paint layer", "a", 0},
        {"group holding every paint layer", "E a S:g", 2},
        {"end marker", "a E b S:g", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayerManagerFixture f;
        f.Build(c.list);
        const std::string before = f.Shape();
        EXPECT_EQ(f.manager.DeleteLayer(c.index), kBadParameter);
        EXPECT_EQ(f.Shape(), before);
        EXPECT_TRUE(f.log.empty());
    }
}

// A start marker stands for its whole group, so the group's step names both ends, S:g at 3 and E
// at 1. An index past the top is clamped: 9 becomes 2 in a list of three.
TEST(LayerDelete, RecordsTheLayerOrGroupBeforeRemovingIt) {
    const struct {
        const char* name;
        const char* list;
        int32_t index;
        const char* expected;
        Strings log;
    } cases[] = {
        {"paint layer", "a b c", 1, "a|c", {"start", "RecordLayerDeleted 1 0", "refresh 1"}},
        {"group", "a E m S:g b", 3, "a|b", {"start", "RecordGroupDeleted 3 1", "refresh 1"}},
        {"index clamped", "a b c", 9, "a|b", {"start", "RecordLayerDeleted 2 0", "refresh 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayerManagerFixture f;
        f.Build(c.list);
        const std::string before = f.Shape();
        EXPECT_EQ(f.manager.DeleteLayer(c.index), kSuccess);
        EXPECT_EQ(f.Shape(), c.expected);
        EXPECT_EQ(f.log, c.log);
        // The step is recorded while the layer or group is still in the list, so the recorder can
        // still reach what is about to go.
        EXPECT_EQ(f.listAtStep[0], before);
    }
}

// Removing another layer keeps the current one current: with c at 2, removing a leaves c at 1.
// Removing the current layer itself selects the one below. After a group goes, the choice is made
// anew: "a b E c S:g d" without its group selects a at 0, not b at 1, and "E E c S:i S:o a b"
// without its inner group selects b at 3, not a at 2.
TEST(LayerRemove, CurrentIndexAfterwards) {
    const struct {
        const char* name;
        const char* list;
        int32_t current;
        int32_t index;
        bool group;
        const char* expected;
        int32_t currentAfter;
    } cases[] = {
        {"layer below the current one", "a b c", 2, 0, false, "b|c", 1},
        {"the current layer: the one below", "a b c", 1, 1, false, "a|c", 0},
        {"layer above the current one", "a b c", 0, 2, false, "a|b", 0},
        {"start marker removes the group", "a E m S:g", 0, 3, false, "a", 0},
        {"group: lowest paint layer, not the nearest", "a b E c S:g d", 5, 4, true, "a|b|d", 0},
        {"group: the lowest even when the current one was higher", "E c S:g a b", 1, 2, true, "a|b", 0},
        {"group: none below, the highest above", "E E c S:i S:o a b", 3, 3, true, "E|S:o|a|b", 3},
        {"group: not a start marker", "a E c S:g", 0, 1, true, "a|E|c|S:g", 0},
        {"group: no end marker, the whole list goes", "a b S:g", 2, 2, true, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayerManagerFixture f;
        f.Build(c.list);
        f.manager.currentIndex = c.current;
        if (c.group) {
            f.manager.RemoveGroupAt(c.index);
        } else {
            // Given a start marker, this removes the whole group too. RemoveGroupAt is stricter
            // and leaves the list alone when the index is not a start marker.
            f.manager.RemoveLayerAt(c.index);
        }
        EXPECT_EQ(f.Shape(), c.expected);
        EXPECT_EQ(f.manager.currentIndex, c.currentAfter);
        // Neither remover records undo, so a caller that needs the removal to be undoable goes
        // through DeleteLayer.
        EXPECT_TRUE(f.undo.steps.empty());
    }
}

// Tells whether a paint layer would be left once the given entry is gone. A start marker takes its
// members along, so "E a S:g" at 2 gives 0, and with b on top it gives 1. An end marker gives 0
// even though paint layers exist, which agrees with DeleteLayer refusing it. An index outside the
// list gives 1.
TEST(LayerRemove, HasOtherPaintLayer) {
    const struct {
        const char* list;
        int32_t index;
        int32_t expected;
    } cases[] = {
        {"a", 0, 0},           {"a b", 0, 1},          {"E a S:g", 2, 0},   {"E a S:g b", 2, 1},
        {"b E a S:g", 3, 1},   {"a E b S:g", 1, 0},    {"a E b S:g", 9, 1}, {"E E a S:i S:g b", 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " at " + std::to_string(c.index));
        LayerManagerFixture f;
        f.Build(c.list);
        EXPECT_EQ(f.manager.HasOtherPaintLayer(c.index), c.expected);
    }
}

// ---- selection, counting ----

TEST(LayerSelect, TellsTheRootAndClampsTheIndex) {
    // A change of selection sends the root two messages, and the second carries the index after
    // clamping: 9 gives 2 and -5 gives 0. Selecting the layer that is already current sends
    // nothing.
    const struct {
        const char* name;
        int32_t index;
        int32_t expected;
        Strings log;
    } cases[] = {
        {"another layer", 2, 2, {"start"}},
        {"beyond the top", 9, 2, {"start"}},
        {"negative", -5, 0, {"start"}},
        {"the current layer: nothing", 1, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayerManagerFixture f;
        f.Build("a b c");
        f.manager.currentIndex = 1;
        f.root.messages.clear();
        f.manager.SelectLayer(c.index);
        EXPECT_EQ(f.manager.currentIndex, c.expected);
        EXPECT_EQ(f.log, c.log);
        if (!c.log.empty()) {
            ASSERT_EQ(f.root.messages.size(), 2u);
            EXPECT_EQ(f.root.messages[1].id, kMsgCurrentLayerChanged);
            EXPECT_EQ(f.root.messages[1].param, c.expected);
        }
    }
}

TEST(LayerCount, WholeListOrOneGroup) {
    const struct {
        const char* name;
        int32_t group;
        int32_t paintOnly;
        int32_t directOnly;
        int32_t expected;
    } cases[] = {
        {"every layer", -1, 0, 0, 8},
        {"paint layers", -1, 1, 0, 4},
        {"top level", -1, 0, 1, 3},
        {"in the outer group", 6, 0, 0, 4},
        {"directly in the outer group", 6, 0, 1, 2},
        {"paint in the outer group", 6, 1, 0, 2},
        {"in the inner group", 5, 0, 0, 1},
        {"not a start marker", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayerManagerFixture f;
        // Bottom to top: a 0, E 1, b 2, E 3, c 4, S:in 5, S:out 6, d 7. The outer group counts 2
        // to 5, so its own end marker is left out while the inner one is counted. Directly in it
        // are b and S:in; at the top level are a, S:out and d.
        f.Build("a E b E c S:in S:out d");
        // The 99 has to be overwritten, even for an index that is not a start marker, where the
        // answer is 0. The call sets the count and does not add to it.
        CLayerCountQuery query{c.group, c.paintOnly, c.directOnly, 99};
        f.manager.CountLayers(query);
        EXPECT_EQ(query.count, c.expected);
    }
}

TEST(LayerGet, OutsideTheListGivesNone) {
    LayerManagerFixture f;
    f.Build("a E b S:g");
    EXPECT_EQ(f.manager.GetLayer(-1), nullptr);
    EXPECT_EQ(f.manager.GetLayer(4), nullptr);
    EXPECT_EQ(f.manager.GetLayer(3), f.manager.layers.data[3]);
    zCPoint origin;
    EXPECT_EQ(f.manager.CreateLayerAlphaMask(4, 0, origin), nullptr);
    EXPECT_EQ(f.manager.CreateLayerAlphaMask(1, 0, origin), nullptr);
    EXPECT_EQ(f.manager.CreateLayerAlphaMask(2, 0, origin), nullptr);  // nothing painted
}

// ---- document ----

TEST(LayerDocument, ResetGivesOneLayerWithThePresetsPaper) {
    // The old list, groups included, gives way to one paint layer of the new size. The preset
    // holds the paper amount as a byte, so 51 becomes 51 / 255 = 0.2 on the layer; the other paper
    // settings are passed on unscaled.
    LayerManagerFixture f;
    f.Build("a E b S:g");
    CCanvasInfo preset;
    preset.paperColour = 0xFF405060;
    preset.paperAmount = 51;
    preset.paperGloss = 0.4f;
    preset.paperSheen = 0.1f;
    preset.grainDepth = 0.7f;
    preset.grainScale = 0.6f;
    preset.paperExtra = 0.3f;
    ASSERT_EQ(f.manager.ResetForDocument(6, 5, &preset), kSuccess);
    ASSERT_EQ(f.manager.layers.size, 1);
    EXPECT_EQ(f.manager.currentIndex, 0);
    const CLayer* layer = static_cast<const CLayer*>(f.manager.layers.data[0]);
    EXPECT_EQ(layer->GetKind(), kLayerKindPaint);
    EXPECT_EQ(layer->GetWidth(), 6);
    EXPECT_EQ(layer->GetHeight(), 5);
    EXPECT_EQ(layer->GetPaperColour(), 0xFF405060u);
    EXPECT_FLOAT_EQ(layer->GetPaperAmount(), 51.0f / 255.0f);
    EXPECT_FLOAT_EQ(layer->GetPaperGloss(), 0.4f);
    EXPECT_FLOAT_EQ(layer->GetPaperSheen(), 0.1f);
    EXPECT_FLOAT_EQ(layer->GetGrainDepth(), 0.7f);
    EXPECT_FLOAT_EQ(layer->GetGrainScale(), 0.6f);
    EXPECT_FLOAT_EQ(layer->GetPaperExtra(), 0.3f);
    ASSERT_NE(f.manager.scratchLayer, nullptr);
    EXPECT_EQ(f.manager.scratchLayer->GetWidth(), 6);
    EXPECT_EQ(f.manager.scratchLayer->GetHeight(), 5);
}

TEST(LayerDocument, PreviewCanvasKeepsItsGrainFromTheRegistry) {
    FileTypeRegistryScope registry{FileTypeRegistryScope::kBuildCodecs};
    ASSERT_EQ(registry.result, kSuccess);
    TempFolder folder;
    const std::string path = folder.File("grain.png");
    {
        std::unique_ptr<CImage> picture = painttest::MakePicture(2, 1, {0xFFFF0000, 0xFF00FF00});
        zCFile file;
        ASSERT_EQ(file.Open(TextPath(path), zCFile::kWriteTruncate), kSuccess);
        ASSERT_EQ(SaveImage(&file, *picture, zCString(u"PNG")), kSuccess);
    }
    // Both runs load the grain by its file name. The main canvas announces it, the preview canvas
    // does not. In both the image has held 0, so it goes with its last layer.
    for (const int32_t proxy : {0, 1}) {
        SCOPED_TRACE(proxy ? "preview canvas" : "main canvas");
        LayerManagerFixture f;
        f.canvas.proxy = proxy;
        CCanvasInfo preset;
        preset.grainName = Text(path.c_str());
        ASSERT_EQ(f.manager.ResetForDocument(4, 4, &preset), kSuccess);
        const CLayer* layer = static_cast<const CLayer*>(f.manager.layers.data[0]);
        ASSERT_NE(layer->GetGrainImage(), nullptr);
        EXPECT_EQ(layer->GetGrainImage()->held, 0);
        bool announced = false;
        for (const RecordingTarget::Message& m : f.backbone.messages) {
            if (m.id == kMsgGrainImageTaken) announced = true;
        }
        EXPECT_EQ(announced, proxy == 0);
    }
}

TEST(LayerDocument, ScratchLayerOfTheSameSizeIsKeptAndEmptied) {
    LayerManagerFixture f;
    ASSERT_EQ(f.manager.PrepareScratchLayer(8, 4), kSuccess);
    CLayer* scratch = f.manager.scratchLayer;
    ASSERT_NE(scratch->GetCells()->GetTile(0, 0), nullptr);
    // The same size again keeps the object, so a pointer to the scratch layer survives this call.
    // After the change to 3 by 2 just the size is checked, so nothing here promises that the old
    // pointer still holds.
    ASSERT_EQ(f.manager.PrepareScratchLayer(8, 4), kSuccess);
    EXPECT_EQ(f.manager.scratchLayer, scratch);
    EXPECT_EQ(scratch->GetCells()->GetTile(0, 1), nullptr);
    ASSERT_EQ(f.manager.PrepareScratchLayer(3, 2), kSuccess);
    EXPECT_EQ(f.manager.scratchLayer->GetWidth(), 3);
    EXPECT_EQ(f.manager.scratchLayer->GetHeight(), 2);
}

TEST(LayerDocument, SetSizeAllResizesEveryLayerAndTheScratchLayer) {
    LayerManagerFixture f;
    f.Build("a E b S:g");
    CLayerResize size;
    size.width = 6;
    size.height = 5;
    ASSERT_EQ(f.manager.SetSizeAll(size), kSuccess);
    // Takes in the markers at 1 and 3: they carry a size as paint layers do and have to follow the
    // document.
    for (int32_t i = 0; i < f.manager.layers.size; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.manager.layers.data[i]->GetWidth(), 6);
        EXPECT_EQ(f.manager.layers.data[i]->GetHeight(), 5);
    }
    EXPECT_EQ(f.manager.scratchLayer->GetWidth(), 6);
}

TEST(LayerDocument, PreviewSizeGoesToEveryPaintLayer) {
    LayerManagerFixture f;
    f.Build("a E b S:g");
    // Both globals are process-wide, so the old values are put back when the test ends. The
    // changed flag starts at 1 to show that SetPreviewSizeAll clears it.
    zCValueRestore<zCPoint> size(&gLayerPreviewSize, zCPoint(0, 0));
    zCValueRestore<int32_t> changed(&gLayersChanged, 1);
    ASSERT_EQ(f.manager.SetPreviewSizeAll(zCPoint(5, 3)), kSuccess);
    EXPECT_EQ(gLayerPreviewSize.x, 5);
    EXPECT_EQ(gLayerPreviewSize.y, 3);
    EXPECT_EQ(gLayersChanged, 0);
    for (const int32_t i : {0, 2}) {
        CImage* preview = static_cast<CLayer*>(f.manager.layers.data[i])->GetPreview();
        EXPECT_EQ(preview->width, 5);
        EXPECT_EQ(preview->height, 3);
    }
}

namespace {

// Sum of the bytes asked for. Nothing is taken off when memory is freed, so short-lived blocks
// count too.
size_t gAsked = 0;
// Passes each request on to DefaultAlloc, so code under the hook allocates as before.
void* CountingAlloc(size_t bytes, unsigned flags) {
    gAsked += bytes;
    return DefaultAlloc(bytes, flags);
}

}  // namespace

// An empty layer costs neither a tile-pointer grid of the canvas's size nor a preview
// until something is painted or shown, so that a file of many empty layers asks for
// little; a preview first asked for is made and drawn with what the layer holds then.
TEST(LayerDocument, EmptyLayersAskForNoMemoryOfTheCanvasSize) {
    LayerManagerFixture f;
    // A grid of 63 x 32 tile pointers; a preview of 80 x 60 pixels.
    f.canvas.width = 8000;
    // Tiles are 128 cells on a side, so the grid has 63 x 32 = 2016 pointers, about 16 KB per
    // layer with 8-byte pointers. A preview of 80 x 60 four-byte pixels takes 19,200 bytes. Either
    // one would go far beyond the 2048 bytes per layer allowed below.
    f.canvas.height = 4000;
    zCValueRestore<zCPoint> size(&gLayerPreviewSize, zCPoint(80, 60));
    constexpr int32_t kLayers = 20;
    {
        // Set to 0 just before the hook goes in. The block ends the counting before the painting
        // and the preview, which do need memory.
        gAsked = 0;
        zCValueRestore<zAllocFn> counting(&gAllocHook, CountingAlloc);
        for (int32_t i = 0; i < kLayers; ++i) ASSERT_EQ(f.manager.AddLayer(0, 0, kLayerKindPaint, i), kSuccess);
    }
    EXPECT_LT(gAsked, size_t{kLayers} * 2048) << "bytes asked for " << kLayers << " empty layers";

    // The top 200 rows painted red: the preview's first rows.
    auto* layer = static_cast<CLayer*>(f.manager.layers.data[3]);
    CPaintCellNav nav(layer->GetCells());
    CPaintCell red{};
    red.colour = 0xFFFF0000u;
    for (int32_t y = 0; y < 200; ++y) {
        nav.MoveTo(0, y);
        // WriteCell steps on to the next cell by itself, so one MoveTo per row is enough.
        for (int32_t x = 0; x < 8000; ++x) nav.WriteCell(&red);
    }
    // The first request for this preview comes after the painting, so it has to be drawn from the
    // cells as they are now.
    CImage* preview = layer->GetPreview();
    ASSERT_EQ(preview->width, 80);
    ASSERT_EQ(preview->height, 60);
    CImNav pixels(preview, nullptr);
    ASSERT_TRUE(pixels.valid);
    EXPECT_EQ(pixels.At(40, 0), 0xFFFF0000u) << "the painted top shows";
    const CPixel bottom = pixels.At(40, 59);
    EXPECT_TRUE(bottom == gPreviewCheckerLight || bottom == gPreviewCheckerDark) << "the clear bottom shows the checkers";
}

TEST(LayerDocument, SettingsUndoNamesAClampedIndex) {
    LayerManagerFixture f;
    f.Build("a b");
    // 5 is brought down to 1, the top of two layers, while -1 goes into the step unchanged, so
    // code that reads the step has to accept -1. With an empty list nothing is recorded.
    f.manager.RecordSettingsUndo(5);
    f.manager.RecordSettingsUndo(-1);
    EXPECT_EQ(f.log, Strings({"RecordLayerSettings 1 0", "RecordLayerSettings -1 0"}));
    LayerManagerFixture empty;
    empty.manager.RecordSettingsUndo(0);
    EXPECT_TRUE(empty.undo.steps.empty());
}

TEST(LayerRegistry, OwnsRegisteredImages) {
    LayerManagerFixture f;
    CImage8* image = new CImage8(2, 2);
    EXPECT_EQ(f.manager.IsKnownImage(image), 0);
    // Registering sets held to 1, which keeps layers from deleting the image. The manager owns it
    // from here on, so the test does not delete it.
    ASSERT_EQ(f.manager.RegisterGrainImage(image), kSuccess);
    EXPECT_EQ(image->held, 1);
    EXPECT_EQ(f.manager.IsKnownImage(image), 1);
    EXPECT_EQ(f.manager.RegisterGrainImage(nullptr), kBadParameter);
}

}  // namespace
