/*
 * Runs update scripts through a fake process runner, a fake launcher and an application object
 * that only counts quits, so no real program starts. Tests call Download, which writes a package
 * into a temporary folder and fills a fresh session with its path, script and verified digest,
 * then call RunUpdateScript and read the fakes. A script line ends up in runner.runs as an
 * argument list or in launcher.opened as a path. Expected paths point to the private copy, so
 * Expand fills them in once Download has chosen the folder. The fakes' records add up within a
 * test unless it clears them.
 */
#include "app/update/UpdateScript.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/update/CKVUHTTPSession.h"
#include "app/update/CKVUTransferManager.h"
#include "framework/host/fake/FakeLauncher.h"
#include "framework/host/fake/FakeProcessRunner.h"
#include "framework/platform/CAppBase.h"
#include "tests/support/FakeAppFolders.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

namespace update_script_test {

using Runs = std::vector<std::vector<std::string>>;
using Opens = std::vector<std::string>;

const std::string kPackage = "the package's bytes";

// An application object that counts the quits asked of it.
class ScriptQuitApp : public CAppBase {
public:
    void Quit() override { ++quits; }
    int32_t quits = 0;
};

struct UpdateScripts : ::testing::Test {
    // Puts the package into the folder of that name and makes it the session's
    // download, with the script, verified unless told otherwise. The folder is the
    // cache home too, so the private copy's paths carry its name.
    void Download(const std::string& folderName, const std::string& script, bool verified = true) {
        folder = root.File(folderName);
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        path = folder + "/Kelvran 2.6.kvu";
        privateFolder = folder + "/kelvran-update/";
        copy = privateFolder + "Kelvran 2.6.kvu";
        cacheHome.reset();
        cacheHome.emplace("XDG_CACHE_HOME", folder.c_str());
        // A new session for each call: a test that loops over cases would otherwise carry headers,
        // command and verified digest from one case into the next.
        session = std::make_unique<CKVUHTTPSession>();
        // The stream is a temporary that closes at the end of this statement, so the whole package
        // is on disk before a script run reads it.
        std::ofstream(path, std::ios::binary) << kPackage;
        zCString text;
        text.AssignUTF8(path);
        session->downloadPath = zCFRef(text);
        SetScript(script);
        // Comes after the path and the script are set. Tests that change the command or the
        // headers afterwards expect kInvalidFile, and the one that removes the script calls this
        // again.
        if (verified) session->SetVerifiedBody(PackageDigest());
    }
    static host::Sha256Digest PackageDigest() {
        return host::Sha256(reinterpret_cast<const uint8_t*>(kPackage.data()), kPackage.size());
    }
    // The script as the "KVU-command" header brought it: one unit per byte.
    void SetScript(const std::string& script) {
        zCString value;
        // Going through uint8_t keeps a byte above 0x7f within one byte's range: 0xc3 becomes the
        // unit 0x00c3, where a signed char would be extended to 0xffc3.
        for (const char c : script) value.Append(char16_t(uint8_t(c)));
        EXPECT_EQ(kSuccess, session->headerNames.SetSize(0, -1));
        EXPECT_EQ(kSuccess, session->headerValues.SetSize(0, -1));
        EXPECT_EQ(kSuccess, session->headerNames.Add(zCString("KVU-COMMAND")));
        EXPECT_EQ(kSuccess, session->headerValues.Add(value));
        session->command = value;
    }
    // "{P}" stands for the package's path as the script gets it, "{D}" for its folder:
    // the checked copy in the private folder.
    std::string Expand(std::string text) const {
        for (const auto& [name, value] : {std::pair<std::string, std::string>{"{P}", copy}, {"{D}", privateFolder}}) {
            // The search resumes behind the inserted path, so a path that held the placeholder
            // itself would not be replaced again and again.
            for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size())) {
                text.replace(at, name.size(), value);
            }
        }
        return text;
    }
    Runs Expand(const Runs& runs) const {
        Runs expanded;
        for (const auto& run : runs) {
            expanded.emplace_back();
            for (const std::string& argument : run) expanded.back().push_back(Expand(argument));
        }
        return expanded;
    }
    Opens Expand(const Opens& opens) const {
        Opens expanded;
        for (const std::string& target : opens) expanded.push_back(Expand(target));
        return expanded;
    }
    bool NothingRan() const { return runner.runs.empty() && launcher.opened.empty() && app.quits == 0; }

    ScriptQuitApp app;
    FakeAppFolders appFolders{u"/opt/kelvran/Contents/", u"/opt/kelvran/"};
    host::FakeProcessRunner runner;
    host::FakeLauncher launcher;
    TempFolder root;
    std::unique_ptr<CKVUHTTPSession> session = std::make_unique<CKVUHTTPSession>();
    std::string folder;
    std::string path;
    std::string privateFolder;
    std::string copy;
    std::optional<ScopedEnv> cacheHome;
};

TEST_F(UpdateScripts, LinesRunAsProgramsWithTheirArgumentsNeverThroughAShell) {
    // With the 5 bytes of "tool " this makes a line of 4095, the longest that still runs; one more
    // y makes 4096 and the line is refused. In the last case the raw text is only 19 + 4075 = 4094
    // bytes, but the 14 of @@downloadpath give way to a path longer than 15, which takes the line
    // over the limit.
    const std::string longArgument(4095 - 5, 'x');
    struct Case {
        const char* name;
        std::string folder;
        std::string script;
        Runs runs;
        Opens opens;
    } cases[] = {
        {"every placeholder, a path with a blank staying one argument", "plain",
         "tool @@filename @@workingdir @@supportdir @@downloaddir @@downloadpath",
         {{"tool", "Kelvran 2.6.kvu", "/opt/kelvran/Contents/", "/opt/kelvran/", "{D}", "{P}"}},
         {}},
        {"placeholders inside a longer argument", "plain", "tool --in=@@downloaddir@@filename.log",
         {{"tool", "--in={D}Kelvran 2.6.kvu.log"}}, {}},
        {"quotes, written or as @@quote, make one argument and are dropped", "plain",
         "cp \"a b\" @@quotec  d@@quote e\"\"f \"\"", {{"cp", "a b", "c  d", "ef", ""}}, {}},
        {"placeholders in capitals are left alone", "plain", "echo @@QUOTE x @@Quote @@DOWNLOADPATH",
         {{"echo", "@@QUOTE", "x", "@@Quote", "@@DOWNLOADPATH"}}, {}},
        {"shell characters are plain text", "plain", "tool a;b | c & $(d) `e` > f 2>&1",
         {{"tool", "a;b", "|", "c", "&", "$(d)", "`e`", ">", "f", "2>&1"}}, {}},
        {"the server's bytes pass as they came", "caf\xc3\xa9", "tool caf\xc3\xa9 @@downloaddir",
         {{"tool", "caf\xc3\xa9", "{D}"}}, {}},
        {"without @@newline the whole text is one line", "plain", "a b c", {{"a", "b", "c"}}, {}},
        {"lines run in order; an empty one runs nothing", "plain", "a 1@@newline  b\t2 @@newline@@newlinec",
         {{"a", "1"}, {"b", "2"}, {"c"}}, {}},
        {"a carriage return ends a line too", "plain", "a\rb", {{"a"}, {"b"}}, {}},
        {"the marker anywhere makes the rest of the line a path to open", "plain",
         "@@osexecute@@downloadpath@@newline@@downloadpath@@osexecute@@newline  @@downloaddir @@osexecute",
         {}, {"{P}", "{P}", "{D}"}},
        {"a path to open that is missing or relative opens nothing", "plain",
         "@@osexecute/no/such/file@@newline@@osexecuteKelvran 2.6.kvu@@newline@@osexecute", {}, {}},
        {"a broken marker is no marker", "plain", "@@osexe cute @@downloadpath",
         {{"@@osexe", "cute", "{P}"}}, {}},
        {"a folder named with blanks", "my down loads", "tool @@downloadpath @@downloaddir",
         {{"tool", "{P}", "{D}"}}, {}},
        {"a folder named with quotes", "say \"hi\" 'x'", "tool @@downloadpath @@quote@@downloaddir@@quote",
         {{"tool", "{P}", "{D}"}}, {}},
        {"a folder named with shell characters", "x;rm -rf y|$(z)`w`", "tool @@downloadpath",
         {{"tool", "{P}"}}, {}},
        {"a folder named @@newline stays in its line", "a@@newlineb", "tool @@downloadpath@@newlinenext",
         {{"tool", "{P}"}, {"next"}}, {}},
        {"a folder named like a placeholder or the marker stays text", "@@quote@@osexecute@@filename",
         "tool @@downloaddir", {{"tool", "{D}"}}, {}},
        {"control characters refuse their line only", "plain", "bad\x01 x@@newlinebad\nx@@newlinebad\x7f@@newlinegood",
         {{"good"}}, {}},
        {"an unmatched quote refuses its line only", "plain", "tool \"a b@@newlinegood", {{"good"}}, {}},
        {"4095 bytes run", "plain", "tool " + longArgument, {{"tool", longArgument}}, {}},
        {"4096 bytes do not", "plain", "tool " + longArgument + "y@@newlinegood", {{"good"}}, {}},
        {"the length counts the paths in place", "plain",
         "tool @@downloadpath" + std::string(4095 - 20, 'z') + "@@newlinegood", {{"good"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Download(c.folder, c.script);
        // Cleared for every case, since the expected lists name this case's runs and paths alone.
        // The quit count is not cleared: with flag 0 it must stay at 0 throughout.
        runner.runs.clear();
        launcher.opened.clear();
        // Success even where a line is refused or its path cannot be opened: such a line is
        // skipped, and the lines after it still run.
        EXPECT_EQ(session->RunUpdateScript(0), kSuccess);
        EXPECT_EQ(runner.runs, Expand(c.runs));
        EXPECT_EQ(launcher.opened, Expand(c.opens));
        EXPECT_EQ(app.quits, 0);
    }
}

// The package opened, then the quit when asked; the script stays for another run.
TEST_F(UpdateScripts, TheQuitFlagQuitsTheApplicationAfterTheScript) {
    Download("plain", "@@osexecute@@downloadpath@@newline");
    EXPECT_EQ(session->RunUpdateScript(0), kSuccess);
    EXPECT_EQ(launcher.opened, Opens{copy});
    EXPECT_EQ(app.quits, 0);
    EXPECT_EQ(session->RunUpdateScript(1), kSuccess);
    // The launcher's record grows over both runs, hence two entries. The outer parentheses keep
    // the macro from splitting its argument at the comma inside the braces.
    EXPECT_EQ(launcher.opened, (Opens{copy, copy}));
    EXPECT_EQ(app.quits, 1);

    // A signed package without a script: nothing to run, and the quit still comes.
    Download("bare", "");
    // Download has added a KVU-COMMAND header with an empty value; emptying both lists leaves an
    // answer that has no such header at all, which is then verified afresh.
    EXPECT_EQ(kSuccess, session->headerNames.SetSize(0, -1));
    EXPECT_EQ(kSuccess, session->headerValues.SetSize(0, -1));
    session->command = zCString();
    session->SetVerifiedBody(PackageDigest());
    EXPECT_EQ(session->RunUpdateScript(1), kSuccess);
    EXPECT_TRUE(runner.runs.empty());
    EXPECT_EQ(app.quits, 2);
}

TEST_F(UpdateScripts, EachProgramIsWaitedForInTurnAndOnlyTheDeadlineStopsTheScript) {
    Download("plain", "first@@newlinesecond@@newlinethird@@newlinefourth");
    // A program that exits with 1 and one that cannot be started both leave the script going: all
    // four lines are reached, the run succeeds and the quit follows.
    runner.outcomes = {{host::ProcessOutcome::kExited, 1}, {host::ProcessOutcome::kNotStarted, 2}};
    EXPECT_EQ(session->RunUpdateScript(1), kSuccess);
    EXPECT_EQ(runner.runs.size(), 4u);
    EXPECT_EQ(runner.deadlines, std::vector<uint64_t>(4, kUpdateScriptDeadlineMs));
    EXPECT_EQ(kUpdateScriptDeadlineMs, 10u * 60u * 1000u);
    EXPECT_EQ(app.quits, 1);

    runner.runs.clear();
    session->scriptDeadlineMs = 50;
    // The second program is killed at its deadline: the run fails with kGenericFailure, the third
    // and fourth never start, and the quit asked for by the 1 is left out.
    runner.outcomes = {{host::ProcessOutcome::kExited, 0}, {host::ProcessOutcome::kKilledAtDeadline, 9}};
    EXPECT_EQ(session->RunUpdateScript(1), kGenericFailure);
    EXPECT_EQ(runner.runs, (Runs{{"first"}, {"second"}}));
    EXPECT_EQ(runner.deadlines.back(), 50u);
    EXPECT_EQ(app.quits, 1) << "a stopped script does not quit";
}

TEST_F(UpdateScripts, NothingRunsUnlessTheSignedPackageAndScriptAreStillThere) {
    // Holds one program line and one path to open, so a refusal has to stop both kinds of line to
    // pass.
    const std::string script = "tool @@downloadpath@@newline@@osexecute@@downloadpath";
    struct Case {
        const char* name;
        bool verified;
        std::function<void(UpdateScripts&)> spoil;
        zResult result;
    } cases[] = {
        {"no download path", true, [](UpdateScripts& t) { t.session->downloadPath = zCFRef(); }, kBadParameter},
        {"an unsigned answer", false, [](UpdateScripts&) {}, kInvalidFile},
        {"the file changed after the download", true,
         [](UpdateScripts& t) { std::ofstream(t.path, std::ios::app) << "!"; }, kInvalidFile},
        {"the file is gone", true, [](UpdateScripts& t) { std::remove(t.path.c_str()); }, kInvalidFile},
        {"a folder at the path", true,
         [](UpdateScripts& t) {
             std::remove(t.path.c_str());
             ::mkdir(t.path.c_str(), 0700);
         },
         kInvalidFile},
        {"the script is not the signed one", true, [](UpdateScripts& t) { t.session->command = zCString("tool x"); },
         kInvalidFile},
        {"new headers arrived since", true,
         [](UpdateScripts& t) {
             // Even empty lists count as new headers: after this call the earlier verification
             // must no longer let the script run.
             zCArray<zCString> names;
             zCArray<zCString> values;
             (void)CKVUHTTPSession::ReadScriptHeaders(names, values, t.session.get());  // refused or not, nothing may run
         },
         kInvalidFile},
    };
    int32_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a folder of its own, case0, case1 and so on. One case leaves a directory
        // under the package's name, and a later Download into the same folder could not write its
        // file there.
        Download("case" + std::to_string(n++), script, c.verified);
        c.spoil(*this);
        EXPECT_EQ(session->RunUpdateScript(1), c.result);
        EXPECT_TRUE(NothingRan());
        // Nor is any copy of what failed the check left behind.
        std::error_code error;
        // Either state will do: the private folder was never made, or nothing is left in it.
        EXPECT_TRUE(!std::filesystem::exists(privateFolder, error) || std::filesystem::is_empty(privateFolder, error));
    }
}

TEST_F(UpdateScripts, TheManagerForwardsToItsSessionAndWithoutOneDoesNothing) {
    CKVUTransferManager manager;
    // The fixture's session is not attached to this manager. Without a session the call reports
    // success, and even the quit asked for by the 1 does not come.
    EXPECT_EQ(manager.RunUpdateScript(1), kSuccess);
    EXPECT_TRUE(NothingRan());
}

}  // namespace update_script_test
