/*
 * Runs a listening CHTTPSession together with CHTTPFolderServer and checks the replies byte by
 * byte. The Server fixture sets up a temporary folder with a "www" folder inside it, which leaves
 * room for files that must not be served. Its Fetch method plays the client over a plain socket
 * and polls both ends in one thread, so the listener makes progress only while some test code
 * polls it. The tests cover ranges, path checks, links, limits on request size and time, and
 * replies built in memory. Curl and Python's HTTP client then repeat the main cases from outside
 * the process.
 */
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/Network/CHTTPFolderServer.h"
#include "framework/Network/CHTTPSession.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/host/fake/FakeClock.h"
#include "tests/framework/Network/NetTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

// The letters repeat every 23 bytes, so a range taken from a slightly wrong offset shows up in the
// comparison: byte 100 has to be 'I', as 100 % 23 is 8.
std::string Thousand() {
    std::string s;
    for (int32_t i = 0; i < 1000; ++i) s.push_back(char('A' + i % 23));
    return s;
}

// A listening session that serves the files of a private folder.
class Server {
public:
    // Members are built in the order they are declared, so folder already exists when its path is
    // used here. The "www" folder itself is created in the body, after files has been given its
    // path.
    Server() : files(folder.Path() + "/www") {
        mkdir(www().c_str(), 0700);
        listener.InstallHandlers();
        EXPECT_EQ(kSuccess, listener.Open(0));
        // Port 0 lets the system choose a free one; it is read back from boundAddress, so this has
        // to happen before Port() or Fetch is used.
        EXPECT_EQ(listener.Bind(0, 0), 0);
        EXPECT_EQ(kSuccess, listener.SetListening());
        files.InstallOn(listener);
    }
    std::string www() const { return folder.Path() + "/www"; }
    std::string Port() const { return std::to_string(listener.boundAddress.port); }

    // Sends the request bytes from a plain socket (the first `pauseAfter` bytes in a poll
    // of their own when given) and returns everything the server answered until it closed.
    std::string Fetch(const std::string& request, int32_t pauseAfter = -1) {
        // The target port is handed to Open and the address to Connect. Fetch depends on the
        // server closing after its reply, because the close is what ends the wait below.
        CTCPSocket client;
        EXPECT_EQ(kSuccess, client.Open(listener.boundAddress.port));
        EXPECT_EQ(kSuccess, client.Connect(kLoopback, 0));
        PollUntil([&] { return client.canSend != 0; }, {&listener, &client});
        CMemBlockT<char> out(uint32_t(request.size()), 0);
        if (!request.empty()) std::memcpy(out.data, request.data(), request.size());
        std::string reply;
        CMemBlockT<char> in(65536, 0);
        // Sending and receiving share one condition that runs between polls, so the listener can
        // work on the request while the client is still sending it.
        PollUntil([&] {
            if (out.count) {
                // A first piece alone, so that the request arrives in two parts.
                uint32_t n = pauseAfter > 0 && uint32_t(pauseAfter) < out.count ? uint32_t(pauseAfter) : out.count;
                // Cleared after the first piece, so the pause happens once and the next round
                // sends all that is left.
                pauseAfter = -1;
                EXPECT_EQ(kSuccess, client.Send(n, out));
            }
            uint32_t n = 65536;
            // The buffer is drained before the state is checked, so that bytes arriving together
            // with the close still get into the reply. The count returns the size of the last
            // piece and must be reset to the full room each time.
            while (client.Receive(n, in) == kSuccess) {
                reply.append(in.data, n);
                n = 65536;
            }
            return client.state == CTCPSocket::kClosed || client.state == CTCPSocket::kFailed;
        }, {&listener, &client});
        return reply;
    }

    TempFolder folder;
    CHTTPSession listener;
    CHTTPFolderServer files;
};

// The blank line belongs to the head, hence the 4 for its two line ends, and Body starts right
// behind it. Both expect a reply that contains a blank line.
std::string Head(const std::string& reply) { return reply.substr(0, reply.find("\r\n\r\n") + 4); }
std::string Body(const std::string& reply) { return reply.substr(reply.find("\r\n\r\n") + 4); }

// Bind is given 0 as the address and must still end up on the loopback address, not on all
// interfaces. The three fetches show that answering one client does not end the listener.
TEST(HTTPServer, BindsTheLoopbackAddressAndKeepsListening) {
    Server server;
    EXPECT_EQ(server.listener.boundAddress.host, kLoopback);
    EXPECT_EQ(server.listener.state, CTCPSocket::kListening);
    ASSERT_TRUE(WriteWholeFile(server.www() + "/a.txt", "first"));
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Body(server.Fetch("GET /a.txt HTTP/1.1\r\n\r\n")), "first") << i;
    // The server may need a few more polls after the client has seen the close before it lets go
    // of its own end.
    PollUntil([&] { return server.listener.AcceptedCount() == 0; }, {&server.listener});
    EXPECT_EQ(server.listener.AcceptedCount(), 0) << "answered clients are let go";
    EXPECT_EQ(server.listener.state, CTCPSocket::kListening);
}

TEST(HTTPServer, ExactReplies) {
    Server server;
    ASSERT_TRUE(WriteWholeFile(server.www() + "/index.htm", "0123456789"));
    ASSERT_TRUE(WriteWholeFile(server.www() + "/logo.png", Thousand()));
    ASSERT_TRUE(WriteWholeFile(server.www() + "/Abc.txt", "abc"));
    const std::string t = Thousand();
    struct Case {
        const char* name;
        std::string request;
        std::string head;
        std::string body;
    } cases[] = {
        {"whole text file", "GET /index.htm HTTP/1.1\r\nHost: x\r\n\r\n",
         "HTTP/1.1 200 OK\r\nServer: Zorvik HTTP\r\nContent-type: text/html\r\nContent-length: 10\r\nConnection: close\r\n\r\n",
         "0123456789"},
        {"open range", "GET /logo.png HTTP/1.1\r\nRange: bytes=100-\r\n\r\n",
         "HTTP/1.1 206 Partial Content\r\nServer: Zorvik HTTP\r\nContent-type: application/binary\r\nContent-length: 900\r\n"
         "Content-Range: bytes 100-999/1000\r\nConnection: close\r\n\r\n",
         t.substr(100)},
        {"closed range", "GET /logo.png HTTP/1.1\r\nRange: bytes=2-4\r\n\r\n",
         "HTTP/1.1 206 Partial Content\r\nServer: Zorvik HTTP\r\nContent-type: application/binary\r\nContent-length: 3\r\n"
         "Content-Range: bytes 2-4/1000\r\nConnection: close\r\n\r\n",
         t.substr(2, 3)},
        {"suffix range", "GET /logo.png HTTP/1.1\r\nRange: bytes=-4\r\n\r\n",
         "HTTP/1.1 206 Partial Content\r\nServer: Zorvik HTTP\r\nContent-type: application/binary\r\nContent-length: 4\r\n"
         "Content-Range: bytes 996-999/1000\r\nConnection: close\r\n\r\n",
         t.substr(996)},
        {"range past the end", "GET /logo.png HTTP/1.1\r\nRange: bytes=1000-\r\n\r\n",
         "HTTP/1.1 416 Range Not Satisfiable\r\nServer: Zorvik HTTP\r\nContent-length: 0\r\n"
         "Content-Range: bytes */1000\r\nConnection: close\r\n\r\n",
         ""},
        {"decoded name", "GET /%41bc.txt HTTP/1.0\r\n\r\n",
         "HTTP/1.1 200 OK\r\nServer: Zorvik HTTP\r\nContent-type: text/html\r\nContent-length: 3\r\nConnection: close\r\n\r\n",
         "abc"},
        {"parent folder", "GET /../secret HTTP/1.1\r\n\r\n",
         "HTTP/1.1 403 Forbidden\r\nServer: Zorvik HTTP\r\nContent-length: 0\r\nConnection: close\r\n\r\n", ""},
        {"missing", "GET /nothing.txt HTTP/1.1\r\n\r\n",
         "HTTP/1.1 404 Not Found\r\nServer: Zorvik HTTP\r\nContent-length: 0\r\nConnection: close\r\n\r\n", ""},
        {"not GET", "DELETE /index.htm HTTP/1.1\r\n\r\n",
         "HTTP/1.1 501 Not Implemented\r\nServer: Zorvik HTTP\r\nContent-length: 0\r\nConnection: close\r\n\r\n", ""},
        {"malformed", "GET\r\n\r\n",
         "HTTP/1.1 400 Bad Request\r\nServer: Zorvik HTTP\r\nContent-length: 0\r\nConnection: close\r\n\r\n", ""},
    };
    for (const Case& c : cases) {
        std::string reply = server.Fetch(c.request);
        EXPECT_EQ(Head(reply), c.head) << c.name;
        EXPECT_EQ(Body(reply), c.body) << c.name;
    }
}

// What counts is where a link leads: "alias" stays inside and is served, while "out" and "up"
// leave the folder and get 403. An encoded slash is refused even where the decoded path would
// exist, as in "/sub%2fdeep.txt". A folder is answered like a missing file, with 404.
TEST(HTTPServer, ServesOnlyBeneathItsFolder) {
    Server server;
    ASSERT_TRUE(WriteWholeFile(server.folder.File("secret"), "keep out"));
    ASSERT_TRUE(WriteWholeFile(server.www() + "/inside.txt", "inside"));
    mkdir((server.www() + "/sub").c_str(), 0700);
    ASSERT_TRUE(WriteWholeFile(server.www() + "/sub/deep.txt", "deep"));
    ASSERT_EQ(symlink((server.folder.File("secret")).c_str(), (server.www() + "/out").c_str()), 0);
    ASSERT_EQ(symlink((server.www() + "/inside.txt").c_str(), (server.www() + "/alias").c_str()), 0);
    // Points at the parent of the served folder, so the forbidden step lies in the middle of
    // "/up/secret" and not at its last name.
    ASSERT_EQ(symlink(server.folder.Path().c_str(), (server.www() + "/up").c_str()), 0);
    struct Case {
        const char* target;
        const char* status;
        const char* body;
    } cases[] = {
        {"/inside.txt", "200", "inside"},  {"/sub/deep.txt", "200", "deep"},  {"/alias", "200", "inside"},
        {"/out", "403", ""},               {"/up/secret", "403", ""},         {"/%2e%2e/secret", "403", ""},
        {"/sub/..%2fsecret", "403", ""},   {"/sub%2fdeep.txt", "403", ""},    {"/..%5csecret", "403", ""},
        {"/inside.txt%00.png", "403", ""}, {"/sub", "404", ""},               {"/./inside.txt", "403", ""},
    };
    for (const Case& c : cases) {
        std::string reply = server.Fetch(std::string("GET ") + c.target + " HTTP/1.1\r\n\r\n");
        // "HTTP/1.1 " is nine characters long, so the three digits of the status start at index 9.
        EXPECT_EQ(reply.substr(9, 3), c.status) << c.target;
        EXPECT_EQ(Body(reply), c.body) << c.target;
    }
}

// A link swapped in between finding the file and opening it must not be followed out.
TEST(HTTPServer, ALinkSwappedInAfterTheCheckIsRefused) {
    struct Case {
        const char* name;
        const char* request;
        // For "sub" the link replaces a folder on the way, so checking just the last part of the
        // path when opening would not notice it.
        const char* moved;  // replaced, once resolved, by a link to the same name outside
    } cases[] = {
        {"the file itself", "deep.txt", "deep.txt"},
        {"a folder on the way", "sub/deep.txt", "sub"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string www = folder.Path() + "/www", outside = folder.Path() + "/outside";
        // Both trees have the same shape, so the swapped link leads to a file that really exists.
        // A refusal therefore cannot be mistaken for a missing file; the contents tell the two
        // apart.
        for (const std::string& base : {www, outside}) {
            ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
            ASSERT_EQ(mkdir((base + "/sub").c_str(), 0700), 0);
            ASSERT_TRUE(WriteWholeFile(base + "/deep.txt", base == www ? "inside" : "keep out"));
            ASSERT_TRUE(WriteWholeFile(base + "/sub/deep.txt", base == www ? "inside" : "keep out"));
        }
        std::string root, relative;
        int32_t refuse = 0;
        zCString name;
        name.AssignUTF8(c.request);
        // Resolving and opening are separate calls, which lets the test change the folder exactly
        // between them. At this point the path is still good, so refuse must be 0.
        ASSERT_EQ(CHTTPFolderServer::Resolve(www, name, &root, &relative, &refuse), kSuccess);
        ASSERT_EQ(refuse, 0);
        const std::string moved = www + "/" + c.moved;
        // The original is moved aside first, because symlink fails if the name is already taken.
        ASSERT_EQ(rename(moved.c_str(), (moved + ".old").c_str()), 0);
        ASSERT_EQ(symlink((outside + "/" + c.moved).c_str(), moved.c_str()), 0);
        zCStream* stream = nullptr;
        // A refusal is not an error of the call: the result stays kSuccess, refuse is set to 1 and
        // no stream is handed out. A caller therefore has to look at refuse as well as the result.
        EXPECT_EQ(CHTTPFolderServer::OpenResolved(root, relative, &stream, &refuse), kSuccess);
        EXPECT_EQ(refuse, 1);
        EXPECT_EQ(stream, nullptr);
        // Does nothing when the checks above held, since the pointer is then null; it frees the
        // stream if one was handed out after all, as EXPECT does not stop the test.
        delete stream;
    }
}

TEST(HTTPServer, InMemoryReply) {
    Server server;
    // Static for the lambda without captures, and cleared because it outlives the test and would
    // carry old values into a repeated run.
    static std::vector<int32_t> progress;
    progress.clear();
    // Succeeds without supplying a stream, and that leaves the body to replyBodyProc. No such file
    // has to exist in the folder.
    server.listener.serveRequestProc = [](const zCString&, void*, CHTTPSession*, zCStream**, int32_t*, int32_t*,
                                          zCString*) { return zResult(0); };
    server.listener.replyBodyProc = [](zCMemFile& body, int32_t*, void*) {
        return body.WriteBytes("0123456789", 10);
    };
    server.listener.progressProc = [](CHTTPSession*, int32_t p, void*) {
        progress.push_back(p);
        return zResult(0);
    };
    std::string reply = server.Fetch("GET /anything.bin HTTP/1.1\r\n\r\n");
    EXPECT_NE(Head(reply).find("\r\nContent-length: 10\r\n"), std::string::npos) << reply;
    EXPECT_EQ(Body(reply), "0123456789");
    // The ten bytes go out in one piece, so there is a single report, and it already says 1000
    // thousandths.
    EXPECT_EQ(progress, std::vector<int32_t>{1000});
}

// An endless head must be cut off with 431 before its blank line arrives, and an unfinished one
// with 408 once its time is up, so a client cannot hold a connection open by never completing the
// request.
TEST(HTTPServer, CapsRequestSizeAndTime) {
    Server server;
    std::string huge = "GET /a HTTP/1.1\r\n";
    while (huge.size() < 40000) huge += "X-Filler: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n";
    EXPECT_EQ(server.Fetch(huge).substr(0, 12), "HTTP/1.1 431");
    // Installed after the first fetch and before the second client connects, so the time allowed
    // to that client is measured entirely on the fake clock.
    host::FakeClock clock(1000000);
    CTCPSocket client;
    EXPECT_EQ(kSuccess, client.Open(server.listener.boundAddress.port));
    EXPECT_EQ(kSuccess, client.Connect(kLoopback, 0));
    // The accepted client must exist before the clock moves, or its waiting time would start after
    // the jump. A count of 1 also means that the first client is gone.
    ASSERT_TRUE(PollUntil([&] { return client.canSend && server.listener.AcceptedCount() == 1; },
                          {&server.listener, &client}));
    CMemBlockT<char> out(6, 0);
    std::memcpy(out.data, "GET /a", 6);
    uint32_t n = 6;
    EXPECT_EQ(kSuccess, client.Send(n, out));
    // Gives the listener time to read the six bytes, so the deadline strikes a request that has
    // begun but not ended.
    for (int32_t i = 0; i < 20; ++i) { EXPECT_EQ(kSuccess, server.listener.Poll()); }
    clock.AdvanceMilliseconds(10001);
    std::string reply;
    CMemBlockT<char> in(4096, 0);
    PollUntil([&] {
        uint32_t count = 4096;
        while (client.Receive(count, in) == kSuccess) {
            reply.append(in.data, count);
            count = 4096;
        }
        return client.state == CTCPSocket::kClosed;
    }, {&server.listener, &client});
    EXPECT_EQ(reply.substr(0, 12), "HTTP/1.1 408");
}

// Seven bytes are "GET /a.", so the break falls inside the file name and the server must join both
// parts before it looks for the file.
TEST(HTTPServer, RequestSplitAcrossArrivals) {
    Server server;
    ASSERT_TRUE(WriteWholeFile(server.www() + "/a.txt", "split"));
    EXPECT_EQ(Body(server.Fetch("GET /a.txt HTTP/1.1\r\nHost: x\r\n\r\n", 7)), "split");
}

// Curl normally removes "/../" from a path before sending it; "--path-as-is" makes it reach the
// server. The range "100-199" includes both ends and so gives 100 bytes.
TEST(HTTPServerPeers, Curl) {
    Server server;
    const std::string t = Thousand();
    ASSERT_TRUE(WriteWholeFile(server.www() + "/data.bin", t));
    ASSERT_TRUE(WriteWholeFile(server.folder.File("secret"), "keep out"));
    std::string base = "http://127.0.0.1:" + server.Port();
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string path;
        const char* status;
        std::string body;
    } cases[] = {
        {"whole", {}, "/data.bin", "200", t},
        {"open range", {"-r", "100-"}, "/data.bin", "206", t.substr(100)},
        {"closed range", {"-r", "100-199"}, "/data.bin", "206", t.substr(100, 100)},
        {"HTTP/1.0", {"--http1.0"}, "/data.bin", "200", t},
        {"dot dot", {"--path-as-is"}, "/../secret", "403", ""},
        {"unsatisfiable", {"-r", "5000-"}, "/data.bin", "416", ""},
    };
    for (const Case& c : cases) {
        // The body goes to one file and the status code, written by "-w" to standard output, to
        // another, so the two can be checked separately. "--max-time" ends curl after 10 seconds
        // if the server never answers.
        std::vector<std::string> args = {"curl", "-s", "--max-time", "10", "-o", server.folder.File("body"),
                                         "-w", "%{http_code}"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(base + c.path);
        PeerProcess curl;
        ASSERT_TRUE(curl.Start(args, server.folder.File("status")));
        // The server lives in this process, so it must be polled while curl runs. Curl exits with
        // 0 for 403 and 416 too, as it is not told to treat such statuses as failures.
        EXPECT_EQ(curl.Wait([&] { EXPECT_EQ(kSuccess, server.listener.Poll()); }), 0) << c.name;
        EXPECT_EQ(ReadWholeFile(server.folder.File("status")), c.status) << c.name;
        EXPECT_EQ(ReadWholeFile(server.folder.File("body")), c.body) << c.name;
    }
}

// Each expected line is compared as a prefix, so whatever the script prints after the length is
// left open. The range from 990 covers the last ten bytes, and one from 2000 lies beyond the file
// and yields an empty 416.
TEST(HTTPServerPeers, PythonHttpClient) {
    Server server;
    ASSERT_TRUE(WriteWholeFile(server.www() + "/data.bin", Thousand()));
    struct Case {
        std::vector<std::string> extra;
        const char* line;
    } cases[] = {
        {{}, "200 - 1000 "},
        {{"bytes=990-"}, "206 bytes 990-999/1000 10 "},
        {{"bytes=2000-"}, "416 bytes */1000 0 "},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {Python3(), PeersFolder() + "/http_client.py", server.Port(), "/data.bin"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        PeerProcess client;
        ASSERT_TRUE(client.Start(args, server.folder.File("out")));
        EXPECT_EQ(client.Wait([&] { EXPECT_EQ(kSuccess, server.listener.Poll()); }), 0);
        EXPECT_EQ(ReadWholeFile(server.folder.File("out")).rfind(c.line, 0), 0u) << ReadWholeFile(server.folder.File("out"));
    }
}

}  // namespace
