// The paintings an open sets aside and the undo histories, as the program starts: those
// that programs killed left behind are removed, those of a program that runs and those
// kept stay; and a new painting needs no folder to be set aside in for a painting to open
// over it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/undo/CPGXUndoManager.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "framework/FileIO/zCFRef.h"
#include "tests/support/OtherProgramFolder.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/StartupFixture.h"
#include "tests/support/TempFolder.h"

using startuptest::StartupTest;

// What programs killed left in the temporary folder goes at the next start: the paintings
// set aside during an open, and the undo histories (each the whole history of a
// painting). Those of a program that runs stay.
TEST_F(StartupTest, AStartRemovesWhatProgramsKilledLeftInTheTemporaryFolder) {
    TempFolder tmp;
    ScopedEnv scope("TMPDIR", tmp.Path().c_str());
    const struct {
        const char* name;
        const char* prefix;
    } kinds[] = {
        {"a painting set aside", "KVO"},
        {"an undo history", CPGXUndoManager::kFolderPrefix},
    };
    std::vector<std::unique_ptr<OtherProgramFolder>> killed;
    std::vector<std::unique_ptr<OtherProgramFolder>> running;
    for (const auto& kind : kinds) {
        killed.push_back(std::make_unique<OtherProgramFolder>(kind.prefix, true));
        running.push_back(std::make_unique<OtherProgramFolder>(kind.prefix, false));
        ASSERT_FALSE(killed.back()->Folder().empty()) << kind.name;
        ASSERT_FALSE(running.back()->Folder().empty()) << kind.name;
    }
    // A copy a program kept, for a painting it could not bring back whole.
    OtherProgramFolder keeping("KVO", true);
    ASSERT_FALSE(keeping.Folder().empty());
    std::ofstream(keeping.Folder() + "/" + zCPrivateTempFolder::kKeptMark).flush();
    ASSERT_EQ(Start(), kSuccess);
    struct stat info {};
    for (size_t i = 0; i < std::size(kinds); ++i) {
        EXPECT_NE(::lstat(killed[i]->Folder().c_str(), &info), 0) << kinds[i].name << " of a killed program";
        EXPECT_EQ(::lstat(running[i]->Folder().c_str(), &info), 0) << kinds[i].name << " of a running program";
    }
    EXPECT_EQ(::lstat(keeping.Folder().c_str(), &info), 0) << "a kept copy";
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
