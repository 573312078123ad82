/*
 * Checks the recent files list through the messages the menus use. The helpers wrap single
 * messages for adding, removing, setting the maximum and reading entries, and RecentList joins a
 * count query with one query per index. They hold no state: each sends to whichever backbone is
 * installed, so a test must create its fixture before calling them. The list runs from most to
 * least recent.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/app/core/backbone/BackboneFixture.h"

using backbonetest::Installed;

namespace {

// The message carries the address of a local string that is gone when the helper returns, so the
// list must keep its own copy for later reads.
void AddRecent(const char16_t* path) {
    const zCString text(path);
    Send(MsgTo::kBackbone, kMsgAddRecentFile, nullptr, &text);
}

void RemoveRecent(const char16_t* path) {
    const zCString text(path);
    Send(MsgTo::kBackbone, kMsgRemoveRecentFile, nullptr, &text);
}

void SetRecentMaximum(int32_t value) { Send(MsgTo::kBackbone, kMsgRecentFilesMaximum, nullptr, &value); }

std::string RecentEntry(int32_t index) {
    // The path starts as "stale", so an empty result proves that the backbone cleared it and did
    // not just ignore the query.
    CRecentFileQuery query{index, zCString(u"stale")};
    Query(MsgTo::kBackbone, kMsgRecentFileAt, nullptr, &query);
    return query.path.ToUTF8();
}

// The list as the menus read it.
std::vector<std::string> RecentList() {
    int32_t count = -1;
    Query(MsgTo::kBackbone, kMsgRecentFileCount, nullptr, &count);
    std::vector<std::string> out;
    for (int32_t i = 0; i < count; ++i) out.push_back(RecentEntry(i));
    return out;
}

}  // namespace

TEST(RecentFiles, EachCaseLeavesItsList) {
    struct Row {
        const char* name;
        std::function<void()> steps;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"blanks trimmed, the second spelling kept",
         [] {
             AddRecent(u" \t/home/a/Cat.kvr\r\n");
             AddRecent(u"/HOME/A/cat.KVR");
         },
         {"/HOME/A/cat.KVR"}},
        {"three spellings leave the last",
         [] {
             // Matching ignores case, and a repeated path moves to the front with its new
             // spelling. After the third add the list is /P/ONE.kvr, /p/two.kvr; the fourth
             // replaces the first entry again.
             AddRecent(u"/p/One.kvr");
             AddRecent(u"/p/two.kvr");
             AddRecent(u"/P/ONE.kvr");
             AddRecent(u"/p/one.KVR");
         },
         {"/p/one.KVR", "/p/two.kvr"}},
        {"a sixth path drops the oldest",
         [] {
             // No maximum is set here, so the default of 5 applies.
             for (const char16_t* p : {u"/1", u"/2", u"/3", u"/4", u"/5", u"/6"}) AddRecent(p);
         },
         {"/6", "/5", "/4", "/3", "/2"}},
        {"removing an absent path changes nothing",
         [] {
             AddRecent(u"/a");
             AddRecent(u"/b");
             RemoveRecent(u"/c");
         },
         {"/b", "/a"}},
        {"removing ignores case and blanks",
         [] {
             AddRecent(u"/a");
             AddRecent(u"/B");
             RemoveRecent(u" /b\n");
         },
         {"/a"}},
        {"a maximum of 2 keeps the two most recent",
         [] {
             for (const char16_t* p : {u"/1", u"/2", u"/3", u"/4"}) AddRecent(p);
             // Lowering the maximum cuts the existing list at once, from the oldest end, without
             // waiting for the next add.
             SetRecentMaximum(2);
         },
         {"/4", "/3"}},
        {"an empty path removes no other",
         [] {
             AddRecent(u"/a");
             // Blanks alone trim to an empty path, which is still stored as an entry of its own at
             // the front.
             AddRecent(u"  ");
         },
         {"", "/a"}},
        {"clear empties the list",
         [] {
             AddRecent(u"/a");
             Send(MsgTo::kBackbone, kMsgClearRecentFiles, nullptr);
         },
         {}},
    };
    for (const Row& row : rows) {
        // A fresh backbone for each row, made before its steps run, keeps one row's paths and
        // maximum out of the next.
        Installed t;
        row.steps();
        EXPECT_EQ(RecentList(), row.expected) << row.name;
    }
}

TEST(RecentFiles, TheMaximumIsKeptWithin0To100) {
    Installed t;
    // Values outside 0 to 100 are clamped, not refused: 500 is stored as 100 and -3 as 0.
    for (const auto& [set, stored] : std::vector<std::pair<int32_t, int32_t>>{{500, 100}, {-3, 0}, {7, 7}}) {
        SetRecentMaximum(set);
        int32_t read = -1;
        Query(MsgTo::kBackbone, kMsgRecentFilesMaximum, nullptr, &read);
        EXPECT_EQ(read, stored) << set;
    }
}

TEST(RecentFiles, AnEntryOutsideTheListReadsEmpty) {
    Installed t;
    for (const char16_t* p : {u"/1", u"/2", u"/3"}) AddRecent(p);
    EXPECT_EQ(RecentEntry(7), "");
    EXPECT_EQ(RecentEntry(-1), "");
    // Index 0 is the newest, /3, so the last valid index, 2, holds the first path added.
    EXPECT_EQ(RecentEntry(2), "/1");
}

TEST(RecentFiles, TheRowsNeedAParameter) {
    Installed t;
    AddRecent(u"/a");
    // Raw ids go to the untyped entry points, since the helpers above supply a parameter each
    // time. A null one answers 0 both ways and leaves the list unchanged.
    for (uint32_t id : {uint32_t(kMsgAddRecentFile), uint32_t(kMsgRemoveRecentFile), uint32_t(kMsgRecentFileCount),
                        uint32_t(kMsgRecentFileAt), uint32_t(kMsgRecentFilesMaximum)}) {
        EXPECT_EQ(SendToBackbone(id, nullptr, 0), 0);
        EXPECT_EQ(QueryBackbone(id, nullptr, 0), 0);
    }
    EXPECT_EQ(RecentList(), (std::vector<std::string>{"/a"}));
}
