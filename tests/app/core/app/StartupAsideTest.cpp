// The paintings an open sets aside and the undo histories, as the program starts: those
// that programs killed left behind are removed, those of a program that runs, those kept
// and the user's own folders stay; a new painting needs no folder to be set aside in for
// a painting to open over it; and a kept copy opens with no file of its own.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/undo/CPGXUndoManager.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/FileIO/zSpecialFolders.h"
#include "framework/host/fake/FakeDialogs.h"
#include "tests/support/OtherProgramFolder.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/StartupFixture.h"
#include "tests/support/TempFolder.h"

using startuptest::StartupTest;

// What programs killed left in the temporary folder goes at the next start: the paintings
// set aside during an open, and the undo histories (each the whole history of a
// painting). Those of a program that runs stay, as do a copy kept and the user's own
// folders whose names fit, with their files.
TEST_F(StartupTest, AStartRemovesWhatProgramsKilledLeftInTheTemporaryFolder) {
    TempFolder tmp;
    ScopedEnv scope("TMPDIR", tmp.Path().c_str());
    using Ends = OtherProgramFolder::Ends;
    const struct {
        const char* name;
        const char* prefix;
        const char* stem;
        const char* suffix;
    } kinds[] = {
        {"a painting set aside", "KVO", "painting", ".kvp"},
        {"an undo history", CPGXUndoManager::kFolderPrefix, CPGXUndoManager::kStepFileStem,
         CPGXUndoManager::kStepFileSuffix},
    };
    std::vector<std::unique_ptr<OtherProgramFolder>> killed;
    std::vector<std::unique_ptr<OtherProgramFolder>> running;
    for (const auto& kind : kinds) {
        killed.push_back(std::make_unique<OtherProgramFolder>(kind.prefix, Ends::kKilled, kind.stem, kind.suffix));
        running.push_back(std::make_unique<OtherProgramFolder>(kind.prefix, Ends::kRunning, kind.stem, kind.suffix));
        ASSERT_FALSE(killed.back()->Folder().empty()) << kind.name;
        ASSERT_FALSE(running.back()->Folder().empty()) << kind.name;
    }
    // A copy a program kept, for a painting it could not bring back whole.
    OtherProgramFolder keeping("KVO", Ends::kKeptThenKilled);
    ASSERT_FALSE(keeping.Folder().empty());
    // The user's own folders.
    for (const char* folder : {"KVUbackup", "KVOphotos"}) {
        ASSERT_EQ(::mkdir(tmp.File(folder).c_str(), 0700), 0);
        std::ofstream(tmp.File(folder) + "/notes.txt") << "x";
    }
    ASSERT_EQ(Start(), kSuccess);
    struct stat info {};
    for (size_t i = 0; i < std::size(kinds); ++i) {
        EXPECT_NE(::lstat(killed[i]->Folder().c_str(), &info), 0) << kinds[i].name << " of a killed program";
        EXPECT_EQ(::lstat(running[i]->Folder().c_str(), &info), 0) << kinds[i].name << " of a running program";
    }
    EXPECT_EQ(::lstat(keeping.Folder().c_str(), &info), 0) << "a kept copy";
    for (const char* folder : {"KVUbackup", "KVOphotos"})
        EXPECT_EQ(::lstat((tmp.File(folder) + "/notes.txt").c_str(), &info), 0) << "the user's " << folder;
}

// The painting set up new, on the program's own paper, needs nothing set aside: a painting
// opens over it while TMPDIR names no folder.
TEST_F(StartupTest, APaintingOpensOverTheNewPaintingWithoutAFolderToSetItAsideIn) {
    ASSERT_EQ(Start(), kSuccess);
    TempFolder files;
    zCString path;
    path.AssignUTF8(files.File("named.kvp"));
    CProjectInfo saved;
    saved.name = zCString(u"named");
    saved.file = zCFRef(path);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgSavePainting, nullptr, &saved), kSuccess);
    // A new painting, as the start makes it.
    CProjectInfo fresh;
    fresh.width = Backdrop()->GetWidth();
    fresh.height = Backdrop()->GetHeight();
    fresh.name = zCString(u"Untitled");
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &fresh), kSuccess);
    const std::string missing = files.File("missing");
    ScopedEnv scope("TMPDIR", missing.c_str());
    alerts.shown.clear();
    const zCFRef file(path);
    ASSERT_EQ(Backdrop()->OpenPainting(&file, 1), kSuccess);
    EXPECT_TRUE(alerts.shown.empty()) << alerts.shown.front().text;
    EXPECT_EQ(app.GetBackbone()->GetProject().name.ToUTF8(), "named");
}

// A copy the program kept of a painting it could not bring back whole opens as the
// painting, with no file of its own: its first save asks where, with the painting's name,
// and writes nothing over the copy. A painting file of the user's saves in place.
TEST_F(StartupTest, AKeptCopyOpensWithNoFileAndItsFirstSaveAsksWhere) {
    ASSERT_EQ(Start(), kSuccess);
    host::FakeDialogs dialogs;
    TempFolder files;
    const std::string keptFolder = config.File("data") + "/Kelvran Painter/Kept Paintings";
    ASSERT_EQ(MakeFolderWithParents(keptFolder), kSuccess);
    const struct {
        const char* name;
        std::string path;
        bool asks;
    } rows[] = {
        {"a kept copy", keptFolder + "/kept.kvp", true},
        {"the user's painting", files.File("own.kvp"), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        zCString path;
        path.AssignUTF8(row.path);
        CProjectInfo saved;
        saved.name = zCString(u"kept");
        saved.file = zCFRef(path);
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgSavePainting, nullptr, &saved), kSuccess);
        const zCFRef file(path);
        ASSERT_EQ(Backdrop()->OpenPainting(&file, 1), kSuccess);
        EXPECT_EQ(app.GetBackbone()->GetProject().file.GetPathString().ToUTF8(), row.asks ? "" : row.path);
        Send(MsgTo::kBackbone, kMsgSetModified, nullptr);
        dialogs.saves.clear();
        ASSERT_EQ(Backdrop()->SavePainting(0, nullptr), kSuccess);
        ASSERT_EQ(dialogs.saves.size(), row.asks ? 1u : 0u);
        if (row.asks) EXPECT_EQ(dialogs.saves[0].name, "kept.kvp");
    }
}
