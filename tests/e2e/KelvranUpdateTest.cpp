// The online update in the running program, against update servers on the loopback
// address only. Against the built-in placeholder the weekly check stays silent. When it
// cannot reach a named server (a refused connection, a server that never answers), its pane
// gives way to the update dialog, which asks again and reports that the server cannot be
// reached; closed, it leaves a clean canvas. Against the signing stub the check's answer
// opens the update dialog with the news, the download pane fetches the signed package
// through the save dialog, and installing runs the package's script, whose one line
// starts a helper that writes its arguments to a file (the package's checked copy in
// the private update folder); a package altered after signing runs nothing.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/XvfbSession.h"
#include "tests/support/PeerProcess.h"

namespace {

constexpr uint32_t kUpdateServerTag = 0xFF003205;
constexpr uint32_t kLastCheckTag = 0xFF003204;
// Where the automatic check pane and the update dialog stand in the 1024 x 768 window.
constexpr int32_t kPaneProbeX = 600;
constexpr int32_t kPaneProbeY = 340;
// The download pane's action part, in the middle of its fixed-size frame.
constexpr int32_t kDownloadActionX = 460;
constexpr int32_t kDownloadActionY = 505;
const char kTestSeed[] = "0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20";

bool UpdatePaperColour(uint32_t rgb) {
    return (rgb >> 16 & 0xFF) >= 0xE8 && (rgb >> 8 & 0xFF) >= 0xE8 && (rgb & 0xFF) >= 0xE0;
}

// The yellow-green tint of the dialog's band when an update is available, and of the
// download button on it.
bool UpdateTintColour(uint32_t rgb) {
    const int32_t r = int32_t(rgb >> 16 & 0xFF);
    const int32_t g = int32_t(rgb >> 8 & 0xFF);
    const int32_t b = int32_t(rgb & 0xFF);
    return r > 150 && g > 180 && g > b + 40;
}

// The red tint of the dialog's band when the server could not be reached.
bool FailureTintColour(uint32_t rgb) {
    const int32_t r = int32_t(rgb >> 16 & 0xFF);
    const int32_t g = int32_t(rgb >> 8 & 0xFF);
    const int32_t b = int32_t(rgb & 0xFF);
    return r > 180 && r > g + 40 && r > b + 40;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A preferences chunk that names the update server.
void WriteUpdateServer(const XvfbSession& session, const std::string& server) {
    std::string payload;
    for (char c : server) payload += {c, '\0'};
    payload += std::string(2, '\0');
    ASSERT_TRUE(session.AddPreference(kUpdateServerTag, payload));
}

// The time of the last automatic check the preferences hold; 0 when none.
int32_t LastCheck(const XvfbSession& session) {
    std::string word;
    if (!session.ReadPreference(kLastCheckTag, &word) || word.size() < 4) return 0;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= uint32_t(uint8_t(word[size_t(i)])) << (8 * i);
    return int32_t(value);
}

// A loopback socket that listens and never accepts: the system completes each
// connection, and nothing is ever answered. Or, closed again at once, a port that
// refuses.
class LoopbackListener {
public:
    LoopbackListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 8) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackListener() { Close(); }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    std::string Server() const { return "127.0.0.1:" + std::to_string(port_) + "|/KVU/news_v5.php?"; }
    uint16_t Port() const { return port_; }
    // The connections made to it so far, taken from its queue without a word.
    int32_t Connections() {
        if (fd_ < 0) return accepted_;
        for (int client; (client = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
            ::close(client);
            ++accepted_;
        }
        return accepted_;
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
    int32_t accepted_ = 0;
};

// The program on the session, its window and the pixels of its screenshots.
class UpdateRun {
public:
    // The weekly check is what these runs are about: it stays on.
    explicit UpdateRun(const std::string& name) : session(name) { session.KeepAutomaticUpdateCheck(); }

    bool Start(std::string* why) {
        if (!session.Open(why)) return false;
        window = session.Window();
        geometry = session.WindowGeometry();
        return true;
    }
    bool PaperAt(const std::string& shot, int32_t x, int32_t y) {
        const std::string png = session.Screenshot(shot);
        uint32_t rgb = 0;
        return !png.empty() && session.PixelAt(png, geometry.x + x, geometry.y + y, &rgb) && UpdatePaperColour(rgb);
    }
    // The colours of a run of pixels of the window: a row (vertical false) or a column.
    std::vector<uint32_t> Line(const std::string& png, int32_t x, int32_t y, int32_t length, bool vertical) {
        std::string text;
        const std::string crop = (vertical ? "1x" + std::to_string(length) : std::to_string(length) + "x1") + "+" +
                                 std::to_string(geometry.x + x) + "+" + std::to_string(geometry.y + y);
        std::vector<uint32_t> colours;
        if (session.Run({"convert", png, "-crop", crop, "+repage", "-depth", "8", "txt:-"}, &text) != 0) return colours;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            const size_t hash = line.find('#');
            if (line.empty() || line[0] == '#' || hash == std::string::npos) continue;
            colours.push_back(uint32_t(std::strtoul(line.substr(hash + 1, 6).c_str(), nullptr, 16)));
        }
        return colours;
    }
    // Whether the update dialog's band shows the red of a failure in this screenshot.
    bool ShowsFailure(const std::string& png) {
        const std::vector<uint32_t> column = Line(png, kPaneProbeX, 150, 450, true);
        int32_t tinted = 0;
        for (uint32_t rgb : column) tinted += FailureTintColour(rgb) ? 1 : 0;
        return tinted >= 20;
    }
    // Waits until a screenshot shows the update dialog's failure band.
    bool WaitForFailure(const std::string& shot, double seconds) {
        return XvfbSession::WaitFor(
            [&] {
                const std::string png = session.Screenshot(shot);
                return !png.empty() && ShowsFailure(png);
            },
            seconds);
    }
    // Escape closes the update dialog, leaving a clean canvas; the program then ends well.
    void CloseTheDialogAndEnd() {
        EXPECT_EQ(session.KeyIn(window, "Escape"), 0);
        EXPECT_TRUE(XvfbSession::WaitFor([&] { return PaperAt("closed", kPaneProbeX, kPaneProbeY); }, 10.0))
            << session.Log();
        int status = -1;
        ASSERT_TRUE(session.Terminate(&status)) << session.Log();
        EXPECT_EQ(status, 0) << session.Log();
    }
    // The download button of a shown update dialog: on the tinted band, near its right
    // end. False when no tinted band is found.
    bool FindDownloadButton(const std::string& png, int32_t* x, int32_t* y) {
        const std::vector<uint32_t> column = Line(png, kPaneProbeX, 150, 450, true);
        int32_t top = -1;
        int32_t bottom = -1;
        for (int32_t i = 0; i < int32_t(column.size()); ++i) {
            if (!UpdateTintColour(column[size_t(i)])) continue;
            if (top < 0) top = i;
            bottom = i;
        }
        if (top < 0) return false;
        *y = 150 + (top + bottom) / 2;
        const std::vector<uint32_t> row = Line(png, 0, *y, geometry.width, false);
        int32_t right = -1;
        for (int32_t i = 0; i < int32_t(row.size()); ++i)
            if (UpdateTintColour(row[size_t(i)])) right = i;
        *x = right - 60;
        return right > 0;
    }
    bool ClickAt(int32_t x, int32_t y) { return session.Click(geometry.x + x, geometry.y + y) == 0; }
    // Accepts the save dialog as it comes, with the name it proposes.
    bool AcceptSaveDialog() {
        std::string dialog;
        if (!XvfbSession::WaitFor([&] { return !(dialog = session.FindWindow("Save As")).empty(); }, 20.0))
            return false;
        return session.Run({"xdotool", "windowfocus", "--sync", dialog, "sleep", "0.3", "key", "Return"}) == 0;
    }

    XvfbSession session;
    std::string window;
    XvfbSession::Geometry geometry;
};

TEST(KelvranUpdate, AFirstStartWhoseCheckCannotReachTheServerShowsTheFailureInTheDialog) {
    struct Case {
        const char* name;
        int32_t server;  // 1 a refused port, 2 a server that never answers
        double seconds;  // the check's bound: a silent server is given up after kSilentMs, twice
    } cases[] = {
        {"refused", 1, 10.0},
        {"silent", 2, 20.0},
    };
    // The test build of the program gives a silent server up sooner than the program's
    // 20 seconds.
    constexpr int32_t kSilentMs = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateRun run(std::string("kelvran-update-unreachable-") + c.name);
        LoopbackListener listener;
        if (c.server == 1) listener.Close();
        if (c.server == 2) {
            run.session.SetProgram(KELVRAN_UPDATE_E2E_EXECUTABLE);
            run.session.AddEnvironment("KELVRAN_E2E_UPDATE_TIMEOUT_MS=" + std::to_string(kSilentMs));
        }
        WriteUpdateServer(run.session, listener.Server());
        std::string why;
        ASSERT_TRUE(run.Start(&why)) << why;
        // The check's pane gives way to the update dialog, which asks again and then
        // says that the server cannot be reached.
        EXPECT_TRUE(run.WaitForFailure("failure", c.seconds)) << run.session.Log();
        if (c.server == 2) {
            EXPECT_EQ(listener.Connections(), 2) << "the check and the dialog's own";
        }
        EXPECT_TRUE(run.session.IsRunning()) << run.session.Log();
        run.CloseTheDialogAndEnd();
        // The check did run: its time is kept for next week's.
        EXPECT_GT(LastCheck(run.session), 0);
    }
}

// While the update server is the built-in placeholder, which cannot exist, a first start
// shows nothing over the canvas and leaves a line in the log; the check from the Help
// menu (Ctrl+U) still asks and reports that the server cannot be reached.
TEST(KelvranUpdate, AgainstThePlaceholderServerTheFirstStartStaysSilentAndHelpStillReports) {
    UpdateRun run("kelvran-update-placeholder");
    std::string why;
    ASSERT_TRUE(run.Start(&why)) << why;
    // The pane and the dialog would have come within these seconds.
    for (int32_t shot = 0; shot < 8; ++shot) {
        XvfbSession::WaitFor([] { return false; }, 0.5);
        const std::string png = run.session.Screenshot("start-" + std::to_string(shot));
        ASSERT_FALSE(png.empty());
        uint32_t rgb = 0;
        ASSERT_TRUE(run.session.PixelAt(png, run.geometry.x + kPaneProbeX, run.geometry.y + kPaneProbeY, &rgb));
        ASSERT_TRUE(UpdatePaperColour(rgb)) << png << " " << std::hex << rgb << "\n" << run.session.Log();
    }
    EXPECT_NE(run.session.Log().find("update server"), std::string::npos) << run.session.Log();

    EXPECT_EQ(run.session.KeyIn(run.window, "ctrl+u"), 0);
    EXPECT_TRUE(run.WaitForFailure("help-check", 10.0)) << run.session.Log();
    run.CloseTheDialogAndEnd();
    // No check ran: the next start looks again.
    EXPECT_EQ(LastCheck(run.session), 0);
}

// A test that is not about the update starts with the automatic check off: nothing opens
// over the canvas, and the preference stays off.
TEST(KelvranUpdate, SessionsStartWithTheAutomaticCheckOff) {
    XvfbSession session("kelvran-update-check-off");
    LoopbackListener listener;
    WriteUpdateServer(session, listener.Server());
    std::string window;
    std::string why;
    ASSERT_TRUE(session.StartAndWaitForWindow("Untitled", &window, &why)) << why;
    XvfbSession::Geometry geometry;
    ASSERT_TRUE(session.GetGeometry(window, &geometry));
    XvfbSession::WaitFor([] { return false; }, 2.0);
    const std::string png = session.Screenshot("canvas");
    uint32_t rgb = 0;
    ASSERT_TRUE(session.PixelAt(png, geometry.x + kPaneProbeX, geometry.y + kPaneProbeY, &rgb));
    EXPECT_TRUE(UpdatePaperColour(rgb)) << std::hex << rgb;
    EXPECT_EQ(listener.Connections(), 0);
    int status = -1;
    ASSERT_TRUE(session.Terminate(&status)) << session.Log();
    std::string word;
    ASSERT_TRUE(session.ReadPreference(0xFF003203, &word));
    EXPECT_EQ(word, std::string(4, '\0'));
    EXPECT_EQ(LastCheck(session), 0);
}

// The signing stub serving a whole update, and the helper the package's script starts.
class UpdateStub {
public:
    UpdateStub(const std::string& folder, const std::string& mode)
        : arguments(folder + "/arguments.txt"), portFile_(folder + "/stub-port") {
        const std::string helper = folder + "/helper.sh";
        std::ofstream(helper) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << arguments << "'\n";
        std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
        std::ofstream(portFile_ + ".command") << helper << " --package @@quote@@downloadpath@@quote\n";
        started_ = stub_.Start({"python3", std::string(ZORVIK_UPDATE_PEERS_DIR) + "/signing_update_server.py",
                                portFile_, kTestSeed, mode},
                               folder + "/stub.log");
        if (started_) port_ = WaitForLine(portFile_);
        std::istringstream key(ReadWhole(portFile_ + ".key"));
        std::getline(key, publicKey);
    }
    bool Ready() const { return started_ && !port_.empty() && publicKey.size() == 64; }
    std::string Server() const { return "127.0.0.1:" + port_ + "|/KVU/news_v5.php?"; }
    std::string Requests() const { return ReadWhole(portFile_ + ".request"); }

    // The file the helper writes its arguments into.
    const std::string arguments;
    std::string publicKey;

private:
    std::string portFile_;
    PeerProcess stub_;
    bool started_ = false;
    std::string port_;
};

// Starts the program that trusts the stub's key, with the stub as its update server, and
// goes from the news to a finished download; the package's path.
std::string DownloadThroughTheDialog(UpdateRun& run, UpdateStub& stub) {
    const std::string documents = run.session.Folder() + "/home/Documents";
    std::filesystem::create_directories(documents);
    WriteUpdateServer(run.session, stub.Server());
    run.session.SetProgram(KELVRAN_UPDATE_E2E_EXECUTABLE);
    run.session.AddEnvironment("KELVRAN_E2E_UPDATE_KEY=" + stub.publicKey);
    std::string why;
    EXPECT_TRUE(run.Start(&why)) << why;

    // The weekly check's answer opens the dialog with the news.
    int32_t buttonX = 0;
    int32_t buttonY = 0;
    EXPECT_TRUE(XvfbSession::WaitFor(
        [&] {
            const std::string png = run.session.Screenshot("news");
            return !png.empty() && run.FindDownloadButton(png, &buttonX, &buttonY);
        },
        20.0))
        << run.session.Log();
    EXPECT_NE(stub.Requests().find("GET /KVU/news_v5.php?lang="), std::string::npos) << stub.Requests();
    EXPECT_TRUE(run.ClickAt(buttonX, buttonY));
    // The download pane covers the window; its action asks for the package, whose place
    // the save dialog proposes in the documents folder.
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return !run.PaperAt("download-pane", 60, 60); }, 10.0))
        << run.session.Log();
    EXPECT_TRUE(run.ClickAt(kDownloadActionX, kDownloadActionY));
    EXPECT_TRUE(run.AcceptSaveDialog()) << run.session.Log();
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return stub.Requests().find("getupdate_v5.php") != std::string::npos; },
                                     10.0))
        << stub.Requests();
    return documents + "/Kelvran-2.6.kvu";
}

TEST(KelvranUpdate, TheNewsOpensTheDialogAndTheSignedPackageInstallsThroughItsScript) {
    UpdateRun run("kelvran-update-install");
    UpdateStub stub(run.session.Folder(), "session");
    ASSERT_TRUE(stub.Ready());
    const std::string package = DownloadThroughTheDialog(run, stub);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(XvfbSession::WaitFor([&] { return ReadWhole(package).size() == 10240u; }, 20.0))
        << run.session.Log();
    // The action is the install now: the script runs and the program quits.
    XvfbSession::WaitFor([] { return false; }, 1.0);
    (void)run.session.Screenshot("downloaded");
    // The program quits at this click, and its display may end before the pointer tool
    // does: what the click did is read from the script's helper and the exit below.
    (void)run.ClickAt(kDownloadActionX, kDownloadActionY);
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return !ReadWhole(stub.arguments).empty(); }, 20.0)) << run.session.Log();
    // The script is given the package's checked copy in the user's private update
    // folder, not the file in the documents folder that anyone writing there could swap.
    const std::string copy = run.session.Folder() + "/cache/kelvran-update/Kelvran-2.6.kvu";
    EXPECT_EQ(ReadWhole(stub.arguments), "--package\n" + copy + "\n");
    EXPECT_EQ(ReadWhole(copy), ReadWhole(package));
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return !run.session.IsRunning(); }, 20.0)) << run.session.Log();
    EXPECT_EQ(run.session.ExitStatus(), 0) << run.session.Log();
}

TEST(KelvranUpdate, APackageAlteredAfterSigningIsNotKeptAndRunsNothing) {
    UpdateRun run("kelvran-update-tampered");
    UpdateStub stub(run.session.Folder(), "session-tampered");
    ASSERT_TRUE(stub.Ready());
    const std::string package = DownloadThroughTheDialog(run, stub);
    ASSERT_FALSE(HasFailure());
    XvfbSession::WaitFor([] { return false; }, 2.0);
    (void)run.session.Screenshot("refused");
    // Nothing was put in place, so there is nothing to install, and no script ran.
    EXPECT_FALSE(std::filesystem::exists(package));
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(package).parent_path()));
    EXPECT_FALSE(std::filesystem::exists(stub.arguments));
    EXPECT_TRUE(run.session.IsRunning()) << run.session.Log();
    int status = -1;
    ASSERT_TRUE(run.session.TerminateDiscarding(&status)) << run.session.Log();
}

}  // namespace
