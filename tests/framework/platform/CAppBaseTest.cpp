/*
 * Runs CAppBase through its whole life and checks what it sets up, owns and clears: the
 * application and decoder globals, the heartbeat, the command route, the resource pools, the
 * system files and the base folders. Several tests keep the application in an inner scope, so that
 * leaving the scope clears the globals or deletes the pooled resources before the last check. The
 * loading tests write small record files into a temporary folder, name that folder to the
 * application before LoadSystemResources, and then read the directories and the string table. The
 * application is reached both directly and through gApplication, so no test here keeps two of them
 * alive at once.
 */
#include "framework/platform/CAppBase.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "framework/FileIO/types/zFileTypeLookup.h"
#include "framework/FileIO/zCFRelative.h"
#include "framework/core/text/CTextList.h"
#include "framework/core/resource/zCResourceObject.h"
#include "framework/host/fake/FakeAlert.h"
#include "framework/imagefiles/zCImageFileDecoder.h"
#include "tests/support/FifoWatch.h"
#include "tests/support/RecordBytes.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/StringUnits.h"
#include "tests/support/TempFolder.h"
#include "tests/support/StringUnits.h"

namespace {

// The inner braces end the application's life before the last check, so its destructor must have
// cleared the global. The first assertion also catches an application left registered by an
// earlier test in the same process.
TEST(CAppBase, IsTheApplicationGlobalForItsLifetime) {
    ASSERT_EQ(gApplication.Get(), nullptr);
    {
        CAppBase app;
        EXPECT_EQ(gApplication.Get(), &app);
        EXPECT_EQ(app.GetCreatorCode(), 0x4B565247u);
    }
    EXPECT_EQ(gApplication.Get(), nullptr);
}

// Image resources decode through the image-files layer while the application lives.
TEST(CAppBase, InstallsTheImageFileDecoderForItsLifetime) {
    ASSERT_EQ(gImageDecoder.Get(), nullptr);
    {
        CAppBase app;
        // A dynamic_cast of a null pointer gives null, so this one check fails both for a missing
        // decoder and for one of another type.
        EXPECT_NE(dynamic_cast<zCImageFileDecoder*>(gImageDecoder.Get()), nullptr);
    }
    EXPECT_EQ(gImageDecoder.Get(), nullptr);
}

// A pause puts back the state it found instead of simply switching the heartbeat on: the first is
// taken while it runs and it runs again afterwards, the second while it is stopped and it stays
// stopped.
TEST(CAppBase, HeartbeatPauseStopsAndRestarts) {
    CAppBase app;
    EXPECT_EQ(app.IsHeartbeatEnabled(), 0) << "off until the main window is complete";
    app.HeartbeatOn();
    {
        CHeartbeatPause pause;
        EXPECT_EQ(app.IsHeartbeatEnabled(), 0);
    }
    EXPECT_EQ(app.IsHeartbeatEnabled(), 1);
    app.StopHeartbeat();
    {
        CHeartbeatPause pause;
    }
    EXPECT_EQ(app.IsHeartbeatEnabled(), 0);
}

}  // namespace

namespace {

// Takes command 1 with the answer 11 and lets every other command pass by answering 0; either way
// it leaves its mark in the log.
class LoggingApp : public CAppBase {
public:
    int32_t OnCommand(uint32_t id, intptr_t, intptr_t) override {
        log += "app";
        return id == 1 ? 11 : 0;
    }
    std::string log;
};

// Writes into a log owned by the application, so that one string shows the order in which
// application and targets were asked. The log is held by reference and must outlive the target's
// last command.
class LoggingTarget : public zCCmdTarget {
public:
    LoggingTarget(std::string& log, int32_t answer) : log(log), answer(answer) {}
    int32_t OnCommand(uint32_t, intptr_t p1, intptr_t p2) override {
        log += "+hub";
        lastP1 = p1;
        lastP2 = p2;
        return answer;
    }
    std::string& log;
    int32_t answer;
    intptr_t lastP1 = 0;
    intptr_t lastP2 = 0;
};

// A nonzero answer ends the route, and 0 hands the command on. Command 1 stops at the application,
// so the log is "app"; command 2 gets 0 from the application, 0 from quiet and 22 from taker,
// which gives "app+hub+hub".
TEST(CAppBase, RoutesCommandsToItselfThenToTheHub) {
    LoggingApp app;
    LoggingTarget quiet(app.log, 0);
    LoggingTarget taker(app.log, 22);
    ASSERT_EQ(app.AddCommandTarget(&quiet), kSuccess);
    ASSERT_EQ(app.AddCommandTarget(&taker), kSuccess);
    struct Case {
        uint32_t id;
        int32_t answer;
        const char* log;
    } cases[] = {{1, 11, "app"}, {2, 22, "app+hub+hub"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Without this the second case would still hold the "app" of the first and the comparison
        // below would fail.
        app.log.clear();
        EXPECT_EQ(gApplication->RouteCommand(c.id, 0, 0), c.answer);
        EXPECT_EQ(app.log, c.log);
    }
    // Command parameters carry whole pointers.
    EXPECT_EQ(app.OfferCommandToHub(3, reinterpret_cast<intptr_t>(&app), -1), 22);
    EXPECT_EQ(taker.lastP1, reinterpret_cast<intptr_t>(&app));
    // The -1 shows that the sign survives as well. Since quiet answers 0 first, the values still
    // reach taker unchanged as the second target asked.
    EXPECT_EQ(taker.lastP2, -1);
    app.RemoveCommandTarget(&taker);
    app.log.clear();
    // With taker gone, quiet is the last one asked; its 0 becomes the result of the whole route,
    // which means that nobody took the command.
    EXPECT_EQ(app.RouteCommand(2, 0, 0), 0);
    EXPECT_EQ(app.log, "app+hub");
}

}  // namespace

namespace {

// Counts its deletion in a variable outside the application, so that the number can still be read
// when the pools and their contents are gone.
class Pooled : public zCResourceObject {
public:
    Pooled(uint32_t id, int* deletions) : deletions(deletions) { resourceId = id; }
    ~Pooled() override { ++*deletions; }
    int* deletions;
};

// For GetResourcePool, -1 and 6 are out of range and give null. For the searches, -1 means every
// pool: image in pool 1 and font in pool 5 share the id 3 and the name, and the search has to
// return the one in the lower pool.
TEST(CAppBase, OwnsSixResourcePoolsSearchedByKind) {
    int deletions = 0;
    {
        CAppBase app;
        EXPECT_EQ(app.GetResourcePool(-1), nullptr);
        EXPECT_EQ(app.GetResourcePool(6), nullptr);
        Pooled* image = new Pooled(3, &deletions);
        Pooled* font = new Pooled(3, &deletions);
        image->name = u"paper";
        font->name = u"paper";
        ASSERT_EQ(gApplication->GetResourcePool(1)->Add(image), kSuccess);
        ASSERT_EQ(gApplication->GetResourcePool(5)->Add(font), kSuccess);
        EXPECT_EQ(gApplication->FindResourceById(-1, 3), image);
        EXPECT_EQ(gApplication->FindResourceById(5, 3), font);
        EXPECT_EQ(gApplication->FindResourceById(0, 3), nullptr);
        EXPECT_EQ(gApplication->FindResourceByName(-1, zCString(u"paper")), image);
        EXPECT_EQ(gApplication->FindResourceByName(5, zCString(u"paper")), font);
        // Names are matched with regard to case, so "Paper" does not find "paper".
        EXPECT_EQ(gApplication->FindResourceByName(1, zCString(u"Paper")), nullptr);
    }
    // Adding a resource hands it over to the pool: nothing here deletes image or font, and yet
    // both destructors have run once the application is gone.
    EXPECT_EQ(deletions, 2);
}

TEST(CAppBase, LoadsTheSystemResourcesFromItsResourcesFolder) {
    TempFolder folder;
    // The list's payload ends with the text "Open" and the number 70, which is the id that
    // GetTextById looks up further down.
    WriteWholeFile(folder.File("system.zrf"),
                   RecordBytes()
                       .Version(2)
                       .Record("txlt", 7, u"Menu\n\r", RecordBytes().I32(0).I32(1).Line(u"Open").I32(70))
                       .bytes());
    WriteWholeFile(folder.File("other.zrf"), RecordBytes().Record("text", 1, u"A\n\r").Record("text", 2, u"B\n\r").bytes());
    WriteWholeFile(folder.File("system.zsf"), RecordBytes().StringRecord(5, u"", u"Five|5").bytes());

    CAppBase app;
    app.SetResourcesFolder(folder.Path());
    // Must come before the load. Without a second name the second directory is read from the
    // system resource file itself, as the rows of the next test show with one entry in both
    // directories.
    app.SetSecondResourceFileName(zCString(u"other.zrf"));
    ASSERT_EQ(app.LoadSystemResources(), kSuccess);
    EXPECT_EQ(app.GetSystemResourceDirectory()->version, 2u);
    EXPECT_EQ(app.GetSystemResourceDirectory()->entries.size, 1);
    EXPECT_EQ(app.GetSecondResourceDirectory().entries.size, 2);
    // other.zrf was written without a version record, and such a file counts as version 1.
    EXPECT_EQ(app.GetSecondResourceDirectory().version, 1u);
    // Fields are split at the bar and counted from 0, so field 1 of "Five|5" is "5".
    EXPECT_EQ(TextOf(app.GetStringTable()->GetStringField(5, 1)), u"5");

    // A null stream reads the system resource file through its directory.
    CTextList* list = CTextList::FindOrCreateFromRes(7, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(TextOf(list->GetTextById(70)), u"Open");
    // The created list also went into pool 0, where a search by its id gives the same object.
    EXPECT_EQ(app.FindResourceById(0, 7), list);
}

// Every row succeeds; the rows differ in what got loaded. The resource file decides whether the
// string file is looked at, so a string file on its own leaves the table empty.
TEST(CAppBase, MissingResourceFilesAreNoError) {
    const ByteVector resources = RecordBytes().Record("text", 1, u"A\n\r").bytes();
    const ByteVector strings = RecordBytes().StringRecord(5, u"", u"Five").bytes();
    struct Case {
        const char* name;
        bool zrf;
        bool zsf;
        int32_t systemEntries;
        int32_t secondEntries;
        const char16_t* five;
    } cases[] = {
        {"neither: nothing loaded", false, false, 0, 0, u"%%String Table Error"},
        {"no resource file: the string file is not read", false, true, 0, 0, u"%%String Table Error"},
        {"no string file: both directories of system.zrf", true, false, 1, 1, u"%%String Table Error"},
        {"both", true, true, 1, 1, u"Five"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        if (c.zrf) WriteWholeFile(folder.File("system.zrf"), resources);
        if (c.zsf) WriteWholeFile(folder.File("system.zsf"), strings);
        CAppBase app;
        app.SetResourcesFolder(folder.Path());
        EXPECT_EQ(app.LoadSystemResources(), kSuccess);
        EXPECT_EQ(app.GetSystemResourceDirectory()->entries.size, c.systemEntries);
        EXPECT_EQ(app.GetSecondResourceDirectory().entries.size, c.secondEntries);
        // An id that the table does not hold gives a fixed error text, never a null or an empty
        // string, and this is how the test recognises a table that was not filled.
        EXPECT_EQ(TextOf(app.GetStringTable()->GetString(5)), c.five);
    }
}

TEST(CAppBase, ADamagedResourceFileStopsTheLoading) {
    TempFolder folder;
    // The record announces a size of 4000, far more than the few bytes that follow it, so the
    // directory cannot be read to its end.
    WriteWholeFile(folder.File("system.zrf"), RecordBytes().RecordWithSize("text", 4000, 1, u"A\n\r").bytes());
    WriteWholeFile(folder.File("system.zsf"), RecordBytes().StringRecord(5, u"", u"Five").bytes());
    CAppBase app;
    app.SetResourcesFolder(folder.Path());
    EXPECT_NE(app.LoadSystemResources(), kSuccess);
    // The string file itself is whole; the error text shows that the loading stopped before
    // reaching it.
    EXPECT_EQ(TextOf(app.GetStringTable()->GetString(5)), u"%%String Table Error");
}

// The program's own resource file or string table replaced by a folder or a FIFO stops
// the loading at once, the FIFO never waited on, with one alert that names the file and
// what is wrong with it.
TEST(CAppBase, AResourceFileThatIsNoFileStopsTheLoadingNamingItAndWhatItIs) {
    const struct {
        const char* file;
        bool fifo;  // else a folder
        const char* what;
    } rows[] = {
        {"system.zrf", false, "is a folder, not a file."},
        {"system.zrf", true, "is not a regular file but a pipe, a device or a socket."},
        {"system.zsf", false, "is a folder, not a file."},
        {"system.zsf", true, "is not a regular file but a pipe, a device or a socket."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.file) + (row.fifo ? " as a FIFO" : " as a folder"));
        TempFolder folder;
        const std::string path = folder.File(row.file);
        // The string file is reached only after the resource file has loaded, so the rows about
        // system.zsf need a good system.zrf beside it.
        if (std::string(row.file) != "system.zrf")
            WriteWholeFile(folder.File("system.zrf"), RecordBytes().Record("text", 1, u"A\n\r").bytes());
        // Stays empty in the folder rows. In the FIFO rows it has to live until after the load,
        // when it is asked whether anything had to be released.
        std::optional<FifoWatch> fifo;
        if (row.fifo)
            fifo.emplace(path);
        else
            ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        // Has to exist before the load, so that the alert is recorded here instead of being shown
        // by the host.
        host::FakeAlert alerts;
        CAppBase app;
        app.SetResourcesFolder(folder.Path());
        // This result is neither success nor a plain error: the user has already seen the alert,
        // so a caller has nothing left to report.
        EXPECT_EQ(app.LoadSystemResources(), kHandledResult) << "told, and the start stops";
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].title, "The program could not start.");
        EXPECT_EQ(alerts.shown[0].text, "The program's resource file \u201C" + path + "\u201D " + row.what +
                                            " Install the program again.");
        if (fifo) EXPECT_EQ(fifo->Releases(), 0) << "the start waited on the FIFO";
    }
}

TEST(CAppBase, FindsItsResourcesFolderInTheContentsFolderByName) {
    TempFolder folder;
    ASSERT_EQ(mkdir(folder.File("Stuff").c_str(), 0700), 0);
    WriteWholeFile(folder.File("Stuff/base.zrf"), RecordBytes().Record("text", 1, u"A\n\r").bytes());
    WriteWholeFile(folder.File("Stuff/base.zsf"), RecordBytes().StringRecord(5, u"", u"Five").bytes());
    // The folder must be found by its name alone, so a value set in the tester's environment may
    // not take part. The variable stays unset for the rest of the process.
    unsetenv("ZORVIK_RESOURCES");
    CAppBase app;
    app.SetAppBaseFolders(zCString((folder.Path() + "/").c_str()), zCString(u"/"));
    app.SetResourcesFolderName(zCString(u"Stuff"));
    app.SetSystemResourceFileName(zCString(u"base.zrf"));
    app.SetSystemStringFileName(zCString(u"base.zsf"));
    EXPECT_EQ(app.GetResourcesFolder(), folder.File("Stuff"));
    EXPECT_EQ(app.LoadSystemResources(), kSuccess);
    EXPECT_EQ(app.GetSystemResourceDirectory()->entries.size, 1);
    // No second file name was set, so base.zrf fills the second directory too.
    EXPECT_EQ(app.GetSecondResourceDirectory().entries.size, 1);
    EXPECT_EQ(TextOf(app.GetStringTable()->GetString(5)), u"Five");
}

TEST(CAppBase, BuildsTheFileTypeRegistryAndClearsItWhenItGoes) {
    TempFolder folder;
    {
        CAppBase app;
        app.SetResourcesFolder(folder.Path());
        EXPECT_EQ(kSuccess, app.LoadSystemResources());
        zCFileTypeRecord png;
        // The resources folder is empty, so the types do not depend on any resource file being
        // there.
        EXPECT_EQ(FindExportTypeByName(zCString(u"PNG"), png), kSuccess);
        EXPECT_EQ(UnitsOf(png.mimeTypes), u"image/png");
    }
    EXPECT_EQ(gImporterTypes.size + gExporterTypes.size + gReadWriteTypes.size, 0);
}

TEST(CAppBase, BaseFoldersComeFromTheExecutablesPlace) {
    char exe[4096];
    // readlink writes no closing zero, so the string below is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(length, 0);
    std::string folder(exe, size_t(length));
    folder.erase(folder.rfind('/') + 1);
    // The closing slash has to go first, or rfind would find that same slash again: "/a/b/"
    // becomes "/a/b" and is then cut to "/a/".
    std::string above = folder.substr(0, folder.size() - 1);
    above.erase(above.rfind('/') + 1);

    CAppBase app;
    zCString contents;
    zCString location;
    // Asked before SetAppBaseFolders, so these are the folders the application worked out by
    // itself.
    EXPECT_EQ(kSuccess, GetAppContentsPath(contents));
    EXPECT_EQ(kSuccess, GetAppLocationPath(location));
    EXPECT_EQ(contents.ToUTF8(), folder);
    EXPECT_EQ(location.ToUTF8(), above);

    app.SetAppBaseFolders(zCString(u"/opt/z/"), zCString(u"/opt/"));
    // The colon in a relative path parts folder from file and turns into a slash; the result is
    // put below the contents folder "/opt/z/", not below the location "/opt/".
    zCFRelative relative(zCString(u"Resources:a.zsf"), 0);
    EXPECT_EQ(UnitsOf(relative.GetPath()), u"/opt/z/Resources/a.zsf");
}

}  // namespace
