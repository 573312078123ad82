/*
 * Drives a transfer manager through whole updates against servers on the loopback address: news
 * query, signed answer, package download and update script. Nothing moves by itself, so IdleUntil
 * repeats the manager's Idle step until a recorded message or a session state appears, and servers
 * inside this process are polled from the same loop. Tests of deadlines put in a fake clock and
 * advance it by hand. Packages come from a Python stub whose mode names the kind of answer it
 * gives, and scripts run into a fake launcher and process runner that record their calls.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/update/CKVUTransferManager.h"
#include "framework/Network/CHTTPFolderServer.h"
#include "framework/host/clock.h"
#include "framework/host/fake/FakeClock.h"
#include "framework/host/fake/FakeLauncher.h"
#include "framework/host/fake/FakeNetLookups.h"
#include "framework/host/fake/FakeProcessRunner.h"
#include "framework/host/launch.h"
#include "tests/app/update/UpdateRecorder.h"
#include "tests/app/update/UpdateSigning.h"
#include "tests/app/update/UpdateTexts.h"
#include "tests/app/update/VersionFiles.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

namespace transfer_manager_test {

constexpr uint32_t kDone = kMsgUpdateDone;

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// The files of a folder other than the given ones.
int32_t EntriesIn(const std::string& folder) {
    // Subfolders count as well, but not the entries . and .., so an untouched folder gives 0 and a
    // temporary file left behind adds one.
    int32_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++count;
    }
    return count;
}

// Members are built in the order they stand, so the services, the recorder and the key are there
// before the manager and outlive it.
struct Transfers : ::testing::Test {
    Transfers() {
        AddUpdateTexts(app.stringTable);
        EXPECT_EQ(kSuccess, manager.InitNetworking());
    }
    // Runs the manager's idle step until `done` holds or thirty seconds pass: the answer
    // comes from a Python stub, which a loaded machine may run slowly.
    bool IdleUntil(const std::function<bool()>& done, int32_t limitMs = 30000) {
        // The limit is measured in real time, so a fake clock that stands still or jumps does not
        // change it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        for (;;) {
            EXPECT_EQ(kSuccess, manager.Idle());
            // Asked after the idle step and before the limit, so at least one step runs and a
            // success in the last round still counts. A condition that is always false turns the
            // call into plain idling for the given time.
            if (done()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            // Gives the other process or the network time to act between two steps.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    bool Got(uint32_t id) const { return !recorder.With(id).empty(); }

    FakeAppServices app;
    UpdateRecorder recorder;
    TestUpdateKey key;
    CKVUTransferManager manager;
};

// ---- the news query, answered by a folder server ----

// Signs its answer for the request it receives: its path and the nonce it carries, or,
// given one, a nonce of another request, as a replayed answer would be.
struct NewsServer {
    // The key is held by reference and has to outlive the server. With an empty replayedNonce the
    // answer is signed for the nonce of the actual request.
    NewsServer(const TestUpdateKey& key, const std::string& body, const std::string& replayedNonce = "")
        : key(key), body(body), replayedNonce(replayedNonce), files(folder.Path()) {
        std::ofstream(folder.File("news.txt"), std::ios::binary) << body;
        listener.InstallHandlers();
        EXPECT_EQ(kSuccess, listener.Open(0));
        // Port 0 lets the system pick a free port, which Query reads back from boundAddress.
        EXPECT_EQ(listener.Bind(0, 0), 0);
        EXPECT_EQ(kSuccess, listener.SetListening());
        files.InstallOn(listener);
        // ReadNonce has to run before AddHeaders, which signs with the nonce it stored. Both
        // receive this as their context, so the server must stay at its address while the listener
        // is in use.
        listener.headersReceivedProc = ReadNonce;
        listener.headersReceivedContext = this;
        listener.replyHeadersProc = AddHeaders;
        listener.replyHeadersContext = this;
    }
    static zResult ReadNonce(zCArray<zCString>& names, zCArray<zCString>& values, void* context) {
        for (int32_t i = 0; i < names.size; ++i) {
            // The name is compared exactly, in upper case. If it is not found, the nonce keeps its
            // earlier value.
            if (names.data[i].ToUTF8() == "KVU-NONCE") static_cast<NewsServer*>(context)->nonce = values.data[i].ToUTF8();
        }
        return kSuccess;
    }
    static zResult AddHeaders(zCArray<zCString>& names, zCArray<zCString>& values, void* context) {
        auto* server = static_cast<NewsServer*>(context);
        // The signature covers path and nonce, so an answer fits one request only. A nonce from
        // elsewhere gives a well-formed signature that the manager still has to refuse.
        const UpdateRequestBinding request{server->path,
                                           server->replayedNonce.empty() ? server->nonce : server->replayedNonce};
        const auto headers = server->key.Signed(request,
                                                {{"KVU-type", "news"},
                                                 {"KVU-file", "Kelvran-2.6.kvu"},
                                                 {"KVU-expires", std::to_string(host::CalendarSeconds() + 3600)}},
                                                server->body);
        for (const auto& [name, value] : headers) {
            // Names carry their colon and values do not. Both arrays grow together, so a name and
            // its value share an index.
            EXPECT_EQ(kSuccess, names.Add(zCString((name + ":").c_str())));
            EXPECT_EQ(kSuccess, values.Add(zCString(value.c_str())));
        }
        return kSuccess;
    }
    zCString Query(const char* queryPath) {
        // The path is kept because AddHeaders signs for it, so Query has to be called before the
        // request arrives.
        path = queryPath;
        zCString text;
        text.AssignUTF8("127.0.0.1:" + std::to_string(listener.boundAddress.port) + "|" + path);
        return text;
    }

    const TestUpdateKey& key;
    const std::string body;
    const std::string replayedNonce;
    std::string path;
    std::string nonce;
    TempFolder folder;
    CHTTPFolderServer files;
    CHTTPSession listener;
};

const std::string kNews = "Results:[UPTODATE:NO,LATESTVER:2.5,UPDATEURL:u%%]News:[one%%two%%]";

TEST_F(Transfers, ASignedNewsAnswerIsDeliveredWithItsDownloadName) {
    NewsServer server(key, kNews);
    ASSERT_EQ(manager.StartQuery(server.Query("/news.txt")), kSuccess);
    EXPECT_EQ(manager.GetState(), CKVUTransferManager::kWaitingForNews);
    // Server and manager share this thread. Polling inside the condition gives each a turn per
    // round; without it the request would never be answered.
    ASSERT_TRUE(IdleUntil([&] {
        EXPECT_EQ(kSuccess, server.listener.Poll());
        return Got(kMsgUpdateDownloadNamed);
    }));
    ASSERT_EQ(recorder.answers.size(), 2u);
    EXPECT_EQ(recorder.answers[0], (std::vector<std::string>{"2.5, NO", "u", "one", "two"}));
    EXPECT_EQ(manager.GetState(), CKVUTransferManager::kAnswerDelivered);
    EXPECT_EQ(manager.downloadName.ToUTF8(), "Kelvran-2.6.kvu");
    // The status lines on the way: connecting, then receiving.
    const auto lines = recorder.With(kMsgUpdateStatusLine);
    // Only the first and last lines are compared, so further lines may come between them.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front().text, "Connecting to the update server\u2026");
    EXPECT_EQ(lines.back().text, "Receiving the answer\u2026");
}

// A news answer that fails its check ends the query at once as untrusted, instead of
// leaving it to time out as a server that could not be reached.
TEST_F(Transfers, ANewsAnswerThatFailsItsCheckEndsTheQueryAsUntrusted) {
    for (const char* why : {"another key", "replayed"}) {
        SCOPED_TRACE(why);
        recorder.messages.clear();
        const bool replayed = std::string(why) == "replayed";
        NewsServer server(key, kNews, replayed ? NewUpdateNonce() : "");
        // In the first round the server signs with the test's key while the manager checks against
        // the release key. In the second the key fits and only the nonce is wrong.
        if (!replayed) SetUpdatePublicKey(ReleaseUpdatePublicKey());
        ASSERT_EQ(manager.StartQuery(server.Query("/news.txt")), kSuccess);
        ASSERT_TRUE(IdleUntil([&] {
            EXPECT_EQ(kSuccess, server.listener.Poll());
            return Got(kDone);
        }));
        EXPECT_FALSE(Got(kMsgUpdateResults));
        // One message only: the failed check may not be followed by a second report for the same
        // query.
        ASSERT_EQ(recorder.With(kDone).size(), 1u);
        EXPECT_EQ(recorder.With(kDone)[0].param, kUpdateDoneUntrusted);
        EXPECT_EQ(manager.GetState(), CKVUTransferManager::kFailed);
        // Puts the test's key back. Otherwise the replayed round would be refused for its key and
        // say nothing about the nonce.
        SetUpdatePublicKey(key.PublicKey());
    }
}

TEST_F(Transfers, AnOversizedNewsAnswerEndsAtTheLimit) {
    std::string body = kNews;
    // The answer is valid but padded with blanks to one byte more than the limit, so its size is
    // the only thing wrong.
    body.resize(kUpdateTextBodyLimit + 1, ' ');
    NewsServer server(key, body);
    ASSERT_EQ(manager.StartQuery(server.Query("/news.txt")), kSuccess);
    // Waits for the session itself to finish, as an oversized answer is judged here by the
    // session's fields and not by a message.
    IdleUntil([&] {
        EXPECT_EQ(kSuccess, server.listener.Poll());
        return manager.GetSession() && manager.GetSession()->done;
    });
    ASSERT_NE(manager.GetSession(), nullptr);
    EXPECT_EQ(manager.GetSession()->oversized, 1);
    // Bytes beyond the limit may not be kept, even though the session noticed them.
    EXPECT_LE(manager.GetSession()->body.GetSize(), int64_t(kUpdateTextBodyLimit));
    EXPECT_FALSE(Got(kMsgUpdateResults));
}

// ---- time-out and stop, against a server that accepts and never answers ----

struct SilentServer {
    // Nothing polls this socket later on. The system completes the connection, and the request
    // then stays unread.
    SilentServer() {
        EXPECT_EQ(kSuccess, listener.Open(0));
        EXPECT_EQ(listener.Bind(0, 0), 0);
    }
    zCString Query() const {
        zCString text;
        text.AssignUTF8("127.0.0.1:" + std::to_string(listener.boundAddress.port) + "|/news?");
        return text;
    }
    CTCPSocket listener;
};

TEST_F(Transfers, ASilentServerTimesOutAfterTwentySeconds) {
    // The fake clock has to be in place before StartQuery, so that the deadline is counted from
    // it. It moves only when advanced.
    host::FakeClock clock(1000000, host::CalendarSeconds());
    SilentServer server;
    ASSERT_EQ(manager.StartQuery(server.Query()), kSuccess);
    // The connection is made in real time while the fake clock stands still, so connecting uses up
    // none of the twenty seconds.
    IdleUntil([&] { return manager.GetSession()->state == CTCPSocket::kConnected; });
    // Exactly 20000 milliseconds is still in time; the one added below passes the deadline.
    clock.AdvanceMilliseconds(20000);
    EXPECT_EQ(kSuccess, manager.Idle());
    EXPECT_FALSE(Got(kDone));
    clock.AdvanceMilliseconds(1);
    // Two messages are expected: the first carries 0 for the time-out, the second carries the
    // state, which is kFailed by then.
    ASSERT_TRUE(IdleUntil([&] { return recorder.With(kDone).size() >= 2; }));
    const auto done = recorder.With(kDone);
    EXPECT_EQ(done[0].param, 0);
    EXPECT_EQ(done[1].param, CKVUTransferManager::kFailed);
    EXPECT_EQ(manager.GetState(), CKVUTransferManager::kFailed);
}

TEST_F(Transfers, AQueryStartedOnHearingOfTheTimeOutRunsOn) {
    host::FakeClock clock(1000000, host::CalendarSeconds());
    SilentServer server;
    ASSERT_EQ(manager.StartQuery(server.Query()), kSuccess);
    IdleUntil([&] { return manager.GetSession()->state == CTCPSocket::kConnected; });
    // Kept for comparing only. The session may be gone by then, so the pointer must not be
    // followed.
    CKVUHTTPSession* timedOut = manager.GetSession();
    // As the update dialog does when the automatic check times out: it asks again.
    recorder.onMessage = [&](uint32_t id) {
        // Only the first message starts a new query; without this test each later one would start
        // another. The call comes from inside the manager's Idle, which therefore has to cope with
        // its session being replaced in the middle of a step.
        if (id != kDone || recorder.With(kDone).size() != 1) return;
        EXPECT_EQ(manager.StartQuery(server.Query()), kSuccess);
    };
    clock.AdvanceMilliseconds(20001);
    EXPECT_EQ(kSuccess, manager.Idle());
    ASSERT_EQ(recorder.With(kDone).size(), 1u);
    EXPECT_NE(manager.GetSession(), timedOut);
    // The timed-out session is already gone at the end of the same idle step.
    EXPECT_EQ(manager.RetiredCount(), 0);
    ASSERT_TRUE(IdleUntil([&] { return manager.GetSession()->state == CTCPSocket::kConnected; }));
    // A tenth of a second more, in which a late message from the old session would show. The fake
    // clock stands still, so the new query cannot time out meanwhile.
    IdleUntil([] { return false; }, 100);
    EXPECT_EQ(recorder.With(kDone).size(), 1u);
    EXPECT_EQ(manager.GetState(), CKVUTransferManager::kWaitingForNews);
}

TEST_F(Transfers, AStoppedQuerySendsNothingAndEndsTheWait) {
    SilentServer server;
    ASSERT_EQ(manager.StartQuery(server.Query()), kSuccess);
    IdleUntil([&] { return manager.GetSession()->state == CTCPSocket::kConnected; });
    // Stopping is the caller's own wish, so no message follows, but the state still has to leave
    // the waiting one.
    EXPECT_EQ(manager.Stop(), kSuccess);
    IdleUntil([] { return false; }, 100);
    EXPECT_FALSE(Got(kDone));
    EXPECT_EQ(manager.GetState(), CKVUTransferManager::kFailed);
}

// ---- servers that cannot be reached ----

// A loopback port nothing listens on: a connection to it is refused.
uint16_t ClosedLoopbackPort() {
    CTCPSocket probe;
    EXPECT_EQ(kSuccess, probe.Open(0));
    EXPECT_EQ(probe.Bind(0, 0), 0);
    return probe.boundAddress.port;  // free again once the probe is gone
}

// A loopback listener whose queue is full and which never accepts: a new connection
// never completes, as with a server whose packets are lost.
struct FullListener {
    FullListener() {
        // Plain system sockets are used here so that the queue length can be chosen.
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // Even with a length of 0, Linux lets one finished connection wait in the queue, so the
        // four clients below are more than it can take.
        EXPECT_EQ(::listen(listener, 0), 0);
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        // The bind left the port at 0, so the one chosen by the system is read back and turned
        // from network to host byte order.
        port = ntohs(address.sin_port);
        // What the queue takes, and a few more that wait behind it.
        for (int& client : clients) {
            // Non-blocking, because a connect that finds the queue full would otherwise hold up
            // the constructor. The result is ignored, as an unfinished connection is what is
            // wanted.
            client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            (void)::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
    }
    ~FullListener() {
        for (int client : clients) ::close(client);
        ::close(listener);
    }
    int listener = -1;
    int clients[4] = {};
    uint16_t port = 0;
};

zCString LoopbackQuery(uint16_t port) {
    zCString text;
    text.AssignUTF8("127.0.0.1:" + std::to_string(port) + "|/news?");
    return text;
}

TEST_F(Transfers, AQueryToAClosedPortEndsAtOnceAsAFailure) {
    ASSERT_EQ(manager.StartQuery(LoopbackQuery(ClosedLoopbackPort())), kSuccess);
    ASSERT_TRUE(IdleUntil([&] { return Got(kDone); }));
    // The message carries the state in which the query failed, while GetState already gives
    // kFailed. A time-out carries 0 instead.
    EXPECT_EQ(recorder.With(kDone)[0].param, CKVUTransferManager::kWaitingForNews);
    EXPECT_EQ(manager.GetState(), CKVUTransferManager::kFailed);
    EXPECT_TRUE(manager.GetSession()->done);
}

TEST_F(Transfers, AQueryStartedOnHearingOfAFailureKeepsItsOwnState) {
    SilentServer server;
    ASSERT_EQ(manager.StartQuery(LoopbackQuery(ClosedLoopbackPort())), kSuccess);
    CKVUHTTPSession* refused = manager.GetSession();
    recorder.onMessage = [&](uint32_t id) {
        if (id != kDone || recorder.With(kDone).size() != 1) return;
        // The failed query is over while the panes hear of it.
        EXPECT_EQ(manager.GetState(), CKVUTransferManager::kFailed);
        EXPECT_EQ(manager.StartQuery(server.Query()), kSuccess);
    };
    ASSERT_TRUE(IdleUntil([&] { return Got(kDone); }));
    EXPECT_EQ(recorder.With(kDone)[0].param, CKVUTransferManager::kWaitingForNews);
    EXPECT_NE(manager.GetSession(), refused);
    // The new query was started while the failure of the old one was still being reported. What is
    // left of that work may not overwrite the new state with kFailed.
    EXPECT_EQ(manager.GetState(), CKVUTransferManager::kWaitingForNews);
    ASSERT_TRUE(IdleUntil([&] { return manager.GetSession()->state == CTCPSocket::kConnected; }));
    EXPECT_EQ(recorder.With(kDone).size(), 1u);
}

TEST_F(Transfers, AQueryToAnUnknownHostEndsWithItsLookup) {
    // With the clock standing still, a time-out cannot be mistaken for the failed lookup.
    host::FakeClock clock(1000000, host::CalendarSeconds());
    // Holds the lookup open until Answer is called, so the first idle step has to return without a
    // result and without reporting an end.
    host::FakeNetLookups names;
    ASSERT_EQ(manager.StartQuery(zCString("updates.example.test|/news?")), kSuccess);
    EXPECT_EQ(kSuccess, manager.Idle());
    EXPECT_FALSE(Got(kDone));
    // An empty list of addresses means that the host is unknown.
    names.Answer("updates.example.test", {});
    EXPECT_EQ(kSuccess, manager.Idle());
    ASSERT_EQ(recorder.With(kDone).size(), 1u);
    EXPECT_EQ(recorder.With(kDone)[0].param, CKVUTransferManager::kWaitingForNews);
    EXPECT_EQ(manager.GetState(), CKVUTransferManager::kFailed);
    // The session is over: no deadline of it speaks again.
    ASSERT_NE(manager.GetSession(), nullptr);
    EXPECT_TRUE(manager.GetSession()->done);
    // An hour, far beyond the twenty seconds of a query. A deadline still held by the finished
    // session would now send a second message.
    clock.AdvanceMilliseconds(3600000);
    EXPECT_EQ(kSuccess, manager.Idle());
    EXPECT_EQ(kSuccess, manager.Idle());
    EXPECT_EQ(recorder.With(kDone).size(), 1u);
}

TEST_F(Transfers, AConnectionThatNeverCompletesTimesOut) {
    host::FakeClock clock(1000000, host::CalendarSeconds());
    FullListener server;
    ASSERT_EQ(manager.StartQuery(LoopbackQuery(server.port)), kSuccess);
    // Idles for 200 milliseconds of real time, enough for a loopback connection to complete if the
    // queue had room. The fake clock has not moved, so the deadline is not reached either.
    IdleUntil([] { return false; }, 200);
    EXPECT_FALSE(Got(kDone));
    EXPECT_EQ(manager.GetSession()->state, CTCPSocket::kConnecting);
    clock.AdvanceMilliseconds(20001);
    ASSERT_TRUE(IdleUntil([&] { return Got(kDone); }));
    EXPECT_EQ(recorder.With(kDone)[0].param, 0);
    EXPECT_EQ(manager.GetState(), CKVUTransferManager::kFailed);
}

TEST_F(Transfers, AQueryThatCannotStartWaitsForNothing) {
    // A path with a blank is no request line.
    EXPECT_NE(manager.StartQuery(zCString("127.0.0.1:1|/news? x")), kSuccess);
    // The caller learns of the failure from the result code, and no later message would end the
    // wait, so the state has to be kFailed already.
    EXPECT_EQ(manager.GetState(), CKVUTransferManager::kFailed);
}

TEST_F(Transfers, ASecondRequestRetiresTheFirstSessionUntilTheNextIdle) {
    SilentServer server;
    ASSERT_EQ(manager.StartQuery(server.Query()), kSuccess);
    CKVUHTTPSession* first = manager.GetSession();
    ASSERT_EQ(manager.StartQuery(server.Query()), kSuccess);
    EXPECT_NE(manager.GetSession(), first);
    // The replaced session is set aside and not deleted at once, so the pointer first stays usable
    // until the next idle step.
    EXPECT_EQ(manager.RetiredCount(), 1);
    EXPECT_EQ(kSuccess, manager.Idle());
    EXPECT_EQ(manager.RetiredCount(), 0);
    EXPECT_EQ(manager.CancelTransfer(), kSuccess);
    // Cancelling works the same way: the session is still there right after the call and goes with
    // the next idle step.
    EXPECT_NE(manager.GetSession(), nullptr);
    EXPECT_EQ(kSuccess, manager.Idle());
    EXPECT_EQ(manager.GetSession(), nullptr);
}

// ---- downloads from a signing stub ----

struct Downloads : Transfers {
    // Starts the stub in the mode and requests the package from it into the folder.
    void Fetch(const std::string& mode) {
        // The mode is part of the file name, so the port and request of an earlier round are not
        // read by mistake. A failed assertion in here leaves only Fetch, and the calling test goes
        // on.
        const std::string portFile = folder.File("port-" + mode);
        ASSERT_TRUE(stub.Start({Python3(), std::string(ZORVIK_UPDATE_PEERS_DIR) + "/signing_update_server.py",
                                portFile, key.SeedHex(), mode},
                               folder.File("stub.log")));
        // The stub writes its port to this file once it has one; an empty line means that it never
        // did.
        const std::string port = WaitForLine(portFile);
        ASSERT_FALSE(port.empty());
        zCString host;
        host.AssignUTF8("127.0.0.1:" + port);
        zCString url;
        url.AssignUTF8("http://127.0.0.1:" + port + "/KVU/getupdate_v5.php?key=k&lang=en");
        // Clears the name left by an earlier round. The running version of 2.5 below is the floor
        // that an offered package has to reach.
        manager.SetDownloadName(zCString());
        manager.runningVersion = zCString("2.5");
        ASSERT_EQ(manager.StartDownload(host, url), kSuccess);
        ASSERT_NE(manager.GetSession(), nullptr);
        zCString target;
        target.AssignUTF8(Target());
        // Set after StartDownload, which makes the session, and before the first idle step, so the
        // target is known before data arrives.
        manager.GetSession()->downloadPath = zCFRef(target);
        // The manager may drop the session altogether, as it does for a path-like file name, so
        // the pointer is tested first.
        IdleUntil([&] { return !manager.GetSession() || manager.GetSession()->done; });
        request = ReadAll(portFile + ".request");
    }
    std::string Target() const { return downloads.File("Kelvran-2.6.kvu"); }
    // Where the script finds the package: its checked copy in the private folder.
    std::string PrivateFolder() const { return cache.Path() + "/kelvran-update/"; }

    TempFolder folder;
    TempFolder downloads;
    TempFolder cache;
    // Has to stand after cache, whose path it uses. It leads the private folder of the update into
    // a temporary one, away from the user's real cache.
    ScopedEnv cacheHome{"XDG_CACHE_HOME", cache.Path().c_str()};
    PeerProcess stub;
    std::string request;
    // Update scripts run into these.
    host::FakeProcessRunner runner;
    host::FakeLauncher launcher;
};

TEST_F(Downloads, ASignedPackageIsPutInPlaceAndAnnounced) {
    Fetch("good");
    // The absolute form, over HTTP/1.0.
    EXPECT_EQ(request.rfind("GET http://127.0.0.1:", 0), 0u) << request;
    EXPECT_NE(request.find("/KVU/getupdate_v5.php?key=k&lang=en HTTP/1.0"), std::string::npos) << request;
    EXPECT_TRUE(Got(kMsgUpdateDownloadBinary));
    ASSERT_TRUE(Got(kMsgUpdatePackageArrived));
    EXPECT_EQ(ReadAll(Target()).size(), 10240u);
    // The package is the only entry, so no partly written file was left beside it.
    EXPECT_EQ(EntriesIn(downloads.Path()), 1);
    // Progress in whole percents up to 100.
    const auto progress = recorder.With(kMsgUpdateDownloadPercent);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().param, 100);
}

TEST_F(Downloads, TheUpdateInfoRequestCarriesTheKeyAndTheVersionData) {
    VersionFiles files(app);
    files.Write("system.zsf", {{"KV2_Version", "2.5"}, {"PGX_Application", "Kelvran"}});
    // The build string holds two parts parted by a bar: "b 7" is sent as the build and 2.6.0 as
    // the version. The 2.5 from system.zsf does not appear in the request.
    files.Write("version.zsf", {{"PGX_InternalBuildString", "b 7|2.6.0"}});
    const std::string portFile = folder.File("port-info");
    // The refusing mode will do, since only the request is looked at here.
    ASSERT_TRUE(stub.Start({Python3(), std::string(ZORVIK_UPDATE_PEERS_DIR) + "/signing_update_server.py", portFile,
                            key.SeedHex(), "refused"},
                           folder.File("stub.log")));
    const std::string port = WaitForLine(portFile);
    // Only host and port are taken from this text. The path after the bar belongs to the news
    // query and is not part of the request expected below.
    manager.fallbackServer.AssignUTF8("127.0.0.1:" + port + "|/news?");
    // The ampersand has to be sent as %26. Sent as it is, it would end the key after k and begin a
    // new parameter.
    manager.fallbackKey.AssignUTF8("k&1");
    ASSERT_EQ(manager.RequestUpdateInfo(), kSuccess);
    EXPECT_EQ(manager.GetState(), CKVUTransferManager::kDownloading);
    IdleUntil([&] { return !manager.GetSession() || manager.GetSession()->done; });
    // Compared as a whole, so the order of the parameters and the blank written as %20 are checked
    // too.
    EXPECT_EQ(ReadAll(portFile + ".request"), "GET http://127.0.0.1:" + port +
                                                  "/KVU/getupdate_v5.php?key=k%261&lang=ENGLISH&version=2.6.0"
                                                  "&buildstring=b%207&platform=Linux HTTP/1.0");
}

TEST_F(Downloads, ARefusalShowsTheSignedReasonInGreenForType2) {
    Fetch("refused");
    EXPECT_TRUE(Got(kMsgUpdateDownloadShortOrText));
    EXPECT_TRUE(Got(kMsgUpdateServerFailureType2));
    const auto lines = recorder.With(kMsgUpdateStatusLine);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text, "You have the latest version.");
    // A status line carries its colour in param.
    EXPECT_EQ(uint32_t(lines.back().param), kUpdateGreen);
    ASSERT_EQ(recorder.With(kMsgUpdateServerFailure).size(), 1u);
    // The number is the type of the failure that the server gave, the same 2 as in the message
    // checked above.
    EXPECT_EQ(recorder.With(kMsgUpdateServerFailure)[0].param, 2);
    EXPECT_EQ(EntriesIn(downloads.Path()), 0);
}

TEST_F(Downloads, BadAnswersLeaveNoFileAndKeepAnEarlierOne) {
    // With a file already in place, both an overwrite and a removal by a bad answer would show.
    std::ofstream(Target()) << "earlier";
    // Exactly the size of the good package, so a full package still fits and only the oversized
    // mode goes beyond it.
    manager.SetPackageLimit(10240);
    for (const char* mode : {"tamperbody", "tamperheader", "truncated", "oversized", "unsigned", "expired", "wrongkey",
                             "othernonce", "otherrequest", "farexpiry", "older", "noversion"}) {
        recorder.messages.clear();
        Fetch(mode);
        EXPECT_FALSE(Got(kMsgUpdatePackageArrived)) << mode;
        EXPECT_FALSE(Got(kMsgUpdateServerFailure)) << mode;
        EXPECT_EQ(ReadAll(Target()), "earlier") << mode;
        // One entry is the earlier file itself; a temporary file left by the refused download
        // would make two.
        EXPECT_EQ(EntriesIn(downloads.Path()), 1) << mode;
        // The broken-reply lines, never the server's own words.
        for (const auto& line : recorder.With(kMsgUpdateStatusLine)) EXPECT_EQ(line.text.find("latest"), std::string::npos);
        // The oversized answer is held only to the checks above, not to these two messages.
        if (std::string(mode) != "oversized") {
            EXPECT_TRUE(Got(kMsgUpdateDownloadShortOrText)) << mode;
            EXPECT_TRUE(Got(kMsgUpdateBrokenReply)) << mode;
        }
        // One PeerProcess serves all the modes, so the stub has to end before the next round
        // starts it again.
        stub.Wait([] {});
        EXPECT_EQ(kSuccess, manager.Idle());
    }
}

// A package whose signature does not hold, or that is older than this program, is
// reported as an answer that could not be trusted.
TEST_F(Downloads, AnAnswerRefusedForItsSignatureOrVersionIsReportedAsUntrusted) {
    for (const char* mode : {"wrongkey", "othernonce", "farexpiry", "older", "noversion"}) {
        SCOPED_TRACE(mode);
        recorder.messages.clear();
        Fetch(mode);
        // The last line tells the outcome; those before it may report progress.
        const auto lines = recorder.With(kMsgUpdateStatusLine);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().text,
                  "The update server's answer could not be trusted, so it was not used. Please try again later.");
        EXPECT_EQ(uint32_t(lines.back().param), kUpdateRed);
        EXPECT_TRUE(Got(kMsgUpdateBrokenReply));
        stub.Wait([] {});
        EXPECT_EQ(kSuccess, manager.Idle());
    }
}

TEST_F(Downloads, TheSignedPackagesScriptOpensItAndRunsItsInstaller) {
    Fetch("good");
    ASSERT_TRUE(Got(kMsgUpdatePackageArrived));
    EXPECT_EQ(manager.RunUpdateScript(0), kSuccess);
    // Both steps of the script are given this copy in the private folder and not the file in the
    // download folder.
    const std::string copy = PrivateFolder() + "Kelvran-2.6.kvu";
    EXPECT_EQ(launcher.opened, std::vector<std::string>{copy});
    // The runner records a call as its program followed by the arguments, so the copy stands at
    // index 2.
    EXPECT_EQ(runner.runs, (std::vector<std::vector<std::string>>{
                               {"kelvran-installer", "--package", copy, "--into", PrivateFolder()}}));
    EXPECT_EQ(ReadAll(copy), ReadAll(Target()));
    struct stat info {};
    ASSERT_EQ(::stat(PrivateFolder().c_str(), &info), 0);
    // Only the owner may read, write or enter the folder, so other users cannot exchange the copy
    // between check and use.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Whoever may write to the download folder may swap the package once it was checked:
// the script still gets the bytes that were checked.
TEST_F(Downloads, APackageSwappedWhileTheScriptRunsIsNotTheOneUsed) {
    Fetch("good");
    ASSERT_TRUE(Got(kMsgUpdatePackageArrived));
    const std::string signedBytes = ReadAll(Target());
    // The script's first line opens the package; the swap comes then, before its
    // installer line runs.
    struct SwappingLauncher : host::Launcher {
        // Puts itself in place of the current launcher and remembers that one, so the destructor
        // can put it back before the fixture's own launcher ends.
        explicit SwappingLauncher(std::string path) : target(std::move(path)), previous(host::SetLauncher(this)) {}
        ~SwappingLauncher() override { host::SetLauncher(previous); }
        // The new bytes are written beside the target and then renamed over it, so from this
        // moment the path leads to a different file. The script goes on to its installer line only
        // after this call.
        bool Open(const std::string&) override {
            const std::string swapped = target + ".swap";
            std::ofstream(swapped) << "swapped";
            return ::rename(swapped.c_str(), target.c_str()) == 0;
        }
        std::string target;
        host::Launcher* previous;
    } swapping(Target());
    EXPECT_EQ(manager.RunUpdateScript(0), kSuccess);
    EXPECT_EQ(ReadAll(Target()), "swapped");
    ASSERT_EQ(runner.runs.size(), 1u);
    // Checked first, so that index 2 below, the package path, exists.
    ASSERT_EQ(runner.runs[0].size(), 5u);
    EXPECT_EQ(ReadAll(runner.runs[0][2]), signedBytes);
}

TEST_F(Downloads, NoScriptRunsForAnAnswerThatFailedItsCheckOrAPackageChangedSince) {
    for (const char* mode : {"unsigned", "wrongkey", "tamperbody", "tamperheader", "expired", "othernonce", "older",
                             "good"}) {
        SCOPED_TRACE(mode);
        Fetch(mode);
        ASSERT_NE(manager.GetSession(), nullptr);
        // The good package passes its check on arrival and is changed only afterwards. It is
        // refused only if the check is repeated when the script is started.
        if (std::string(mode) == "good") std::ofstream(Target(), std::ios::app) << "changed";
        EXPECT_EQ(manager.RunUpdateScript(1), kInvalidFile);
        // Runner and launcher collect their calls over all the rounds, so being empty here also
        // covers the modes before this one.
        EXPECT_TRUE(runner.runs.empty());
        EXPECT_TRUE(launcher.opened.empty());
        stub.Wait([] {});
        EXPECT_EQ(kSuccess, manager.Idle());
    }
}

TEST_F(Downloads, APathLikeFileNameDropsTheAnswer) {
    Fetch("pathlike");
    EXPECT_FALSE(Got(kMsgUpdatePackageArrived));
    // The answer is dropped before its body is judged, so neither the arrival nor the broken-reply
    // path reports anything.
    EXPECT_FALSE(Got(kMsgUpdateDownloadShortOrText));
    EXPECT_EQ(manager.downloadName.Length(), 0);
    EXPECT_EQ(EntriesIn(downloads.Path()), 0);
    EXPECT_EQ(kSuccess, manager.Idle());
    EXPECT_EQ(manager.GetSession(), nullptr);
}

TEST(UpdateVersions, AreComparedPartByPartAsNumbers) {
    // Parts are compared as numbers, so 2.10 is above 2.9, and a missing part counts as 0, so 2.5
    // equals 2.5.0. An empty version, an empty floor, a letter or an empty part makes the answer
    // false: 2..6 is refused against 1 although it begins with the larger number.
    const struct {
        const char* version;
        const char* floor;
        bool atLeast;
    } cases[] = {
        {"2.6", "2.5", true},    {"2.5", "2.5", true},    {"2.5", "2.5.0", true}, {"2.10", "2.9", true},
        {"2.4.9", "2.5", false}, {"2.5", "2.5.1", false}, {"10", "9.9", true},    {"2.6b", "2.5", false},
        {"", "2.5", false},      {"2.6", "", false},      {"2..6", "1", false},   {"2.6.", "1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsUpdateVersionAtLeast(zCString(c.version), zCString(c.floor)), c.atLeast)
            << c.version << " / " << c.floor;
    }
}

}  // namespace transfer_manager_test
