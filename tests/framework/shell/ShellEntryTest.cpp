/*
 * Drives the application from its start to its quit on fakes, including the documents the system
 * hands over before and during the run. The start state links the steps: 0 is not started, 1 a
 * failed start and 2 running, and it decides whether a document becomes the main window's path or
 * a routed command. RunApplicationMain is given just the command line and works on the fixture's
 * application, while loop.script stands in for the events of a run. Tests that go through several
 * cases on one application set the state back to 0 first, or the next case would count as already
 * started.
 */
#include "framework/shell/ShellEntry.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/platform/CPenInputState.h"
#include "tests/framework/shell/ShellFixture.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/TempFolder.h"

namespace {

class Opener : public zCCmdTarget {
public:
    int32_t OnCommand(uint32_t id, intptr_t, intptr_t p2) override {
        // The path arrives as a pointer packed into p2. It is turned into a string here, so the
        // test does not depend on how long the sender keeps it.
        if (id == kCmdOpenDocuments) paths.push_back(reinterpret_cast<const zCString*>(p2)->ToUTF8());
        return 0;
    }
    std::vector<std::string> paths;
};

class EntryTest : public ShellTest {
protected:
    void SetUp() override {
        WriteWholeFile(folder.File("a.kvr"), ByteVector{1});
        WriteWholeFile(folder.File("b.kvr"), ByteVector{2});
        app.SetResourcesFolder(folder.Path());
    }
    std::vector<zCString> Paths(std::initializer_list<std::string> names) {
        std::vector<zCString> paths;
        for (const std::string& name : names) {
            zCString path;
            // An empty name stays an empty path; joined to the folder it would name the folder
            // itself.
            path.AssignUTF8(name.empty() ? name : folder.File(name));
            paths.push_back(path);
        }
        return paths;
    }
    TempFolder folder;
};

TEST_F(EntryTest, DocumentsBeforeTheStartOpenTheFirstOnly) {
    struct Case {
        const char* name;
        std::initializer_list<std::string> files;
        std::string opened;
    } cases[] = {
        {"three files", {"a.kvr", "b.kvr", "b.kvr"}, "a.kvr"},
        // Its opening tells the user that it is not there.
        {"the first is gone", {"gone.kvr", "a.kvr"}, "gone.kvr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // State 0 makes HandleOpenDocuments start the application, with the first path given to
        // CreateMainWindow. The other paths are dropped, so three files still give one entry.
        app.SetStartState(0);
        app.mainWindowPaths.clear();
        const std::vector<zCString> paths = Paths(c.files);
        HandleOpenDocuments(&app, paths.data(), int32_t(paths.size()));
        ASSERT_EQ(app.mainWindowPaths.size(), 1u);
        EXPECT_EQ(app.mainWindowPaths[0], c.opened.empty() ? "" : folder.File(c.opened));
        EXPECT_EQ(app.GetStartState(), 2);
        // Closes this case's window before the next start. The framework calls TearDown again at
        // the end, when the window list is already empty.
        TearDown();
    }
}

// While running, two documents lead to one command, which carries the first path. If that file is
// missing the command carries an empty path, unlike the start, where the missing path itself is
// passed on.
TEST_F(EntryTest, DocumentsWhileRunningAreRoutedOnce) {
    Opener opener;
    ASSERT_EQ(app.AddCommandTarget(&opener), kSuccess);
    HandleOpenApplication(&app);
    ASSERT_EQ(app.GetStartState(), 2);
    const std::vector<zCString> present = Paths({"b.kvr", "a.kvr"});
    HandleOpenDocuments(&app, present.data(), 2);
    const std::vector<zCString> gone = Paths({"gone.kvr", "a.kvr"});
    HandleOpenDocuments(&app, gone.data(), 2);
    EXPECT_EQ(opener.paths, (std::vector<std::string>{folder.File("b.kvr"), ""}));
    // The one entry comes from HandleOpenApplication, so opening documents later made no second
    // main window.
    EXPECT_EQ(app.mainWindowPaths.size(), 1u);
    // The opener is a local and the application outlives it, so it must be taken off the list
    // before it goes.
    app.RemoveCommandTarget(&opener);
}

TEST_F(EntryTest, AFailedMainWindowIsReportedAndClosed) {
    app.mainWindowAnswer = kResourceNotFound;
    // A window made before the failure is closed with it.
    MakeWindow();
    // The call itself succeeds although the main window failed. The failure shows in start state 1
    // and in the alert, so callers have to look at the state.
    EXPECT_EQ(kSuccess, StartApplication(&app, zCString()));
    EXPECT_EQ(app.GetStartState(), 1);
    EXPECT_EQ(GetWindowList().size, 0);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_NE(alerts.shown[0].text.find("A requested resource was not found."), std::string::npos);
}

// The status is 0 after a normal quit, 1 after a failed start and -1 when the event loop can't
// start. The last leaves the start state at 0, because the application start is not reached.
TEST_F(EntryTest, MainRunsTheLoopAndEndsWithAStatus) {
    struct Case {
        const char* name;
        bool display;
        zResult mainWindow;
        bool quitInLoop;
        int status;
        int32_t startState;
    } cases[] = {
        {"started, then quit", true, kSuccess, true, 0, 2},
        {"failed start: reported, then ends", true, kFileNotFound, false, 1, 1},
        {"no display", false, kSuccess, false, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.SetStartState(0);
        alerts.shown.clear();
        loop.canStart = c.display;
        app.mainWindowAnswer = c.mainWindow;
        loop.script = [&](host::EventListener& events) {
            events.OnTick();
            if (c.quitInLoop) events.OnQuitRequest();
        };
        char name[] = "kelvran";
        char* argv[] = {name, nullptr};
        EXPECT_EQ(RunApplicationMain(1, argv), c.status);
        EXPECT_EQ(app.GetStartState(), c.startState);
        EXPECT_EQ(alerts.shown.size(), c.status == 0 ? 0u : 1u);
        EXPECT_EQ(GetWindowList().size, 0);
        // Without a display no closing quit is expected, so the log is checked for the other two
        // cases.
        if (c.status >= 0) {
            EXPECT_EQ(app.log.back(), "quit") << "main quits once more after the loop";
        }
    }
}

// A write past the file size limit while the program runs fails instead of ending the
// program. In a child process, whose limit and signals go with it.
TEST_F(EntryTest, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheProgram) {
    const std::string path = folder.File("large.bin");
    // The child has its own copy of the fakes, so the script can run a whole application there
    // without touching the parent's.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int written = -1;
        int error = 0;
        loop.script = [&](host::EventListener& events) {
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            // Lowers just the soft limit, inside the script, so that the program's start-up has
            // already run when it applies.
            limit.rlim_cur = 100;
            setrlimit(RLIMIT_FSIZE, &limit);
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            const char bytes[200] = {};
            // The first write fills the file to exactly 100 bytes. A write beginning below the
            // limit could succeed in part; beginning at the limit it can't store a single byte and
            // has to fail.
            if (fd >= 0 && write(fd, bytes, 100) == 100) {
                written = static_cast<int>(write(fd, bytes, sizeof bytes));
                // Read before close, which may change errno.
                error = errno;
            }
            if (fd >= 0) close(fd);
            events.OnQuitRequest();
        };
        char name[] = "kelvran";
        char* argv[] = {name, nullptr};
        (void)RunApplicationMain(1, argv);
        // Leaves at once, so the child doesn't go on to run the remaining tests. If the second
        // write was not reached, error is still 0 and the status is 1.
        _exit(written == -1 && error == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write past the limit fails with EFBIG";
}

TEST_F(EntryTest, TheEraserIsInProximityOnlyBetweenItsArrivalAndItsLeaving) {
    struct Case {
        const char* name;
        bool entering;
        bool eraser;
        int32_t flag;
    } cases[] = {
        {"the eraser arrives", true, true, 1},
        {"the pen arrives", true, false, 0},
        {"the eraser leaves", false, true, 0},
        {"the pen leaves", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the opposite of the expected value, so a case in which the event changes
        // nothing can't pass by chance.
        gEraserInProximity = c.flag ? 0 : 1;
        app.SetStartState(0);
        loop.script = [&](host::EventListener& events) {
            events.OnTabletProximity(c.entering, c.eraser);
            events.OnQuitRequest();
        };
        char name[] = "kelvran";
        char* argv[] = {name, nullptr};
        RunApplicationMain(1, argv);
        EXPECT_EQ(gEraserInProximity, c.flag);
    }
    // The flag is global and would carry over into later tests.
    gEraserInProximity = 0;
}

// OnQuit comes first, so its work is done while the application has not yet begun to quit.
TEST_F(EntryTest, AQuitRequestRunsOnQuitBeforeQuit) {
    HandleQuitRequest(&app);
    EXPECT_EQ(app.log, (std::vector<std::string>{"on quit", "quit"}));
    EXPECT_EQ(loop.quits, 1);
}

// Quitting on the third pass must end the loop without a fourth. The loop then calls OnQuit
// itself, which is why that entry follows "quit" in the log.
TEST_F(EntryTest, TheModalLoopRunsUntilTheApplicationQuits) {
    int passes = 0;
    loop.onProcess = [&] {
        if (++passes == 3) app.Quit();
    };
    EXPECT_EQ(app.RunModalLoop(), kSuccess);
    EXPECT_EQ(passes, 3);
    EXPECT_EQ(app.log.back(), "on quit");
}

}  // namespace
