/*
 * Drives CHTTPSession as an HTTP client and checks the exact request text, the parsed result and
 * the callbacks that fire. The request tests read the send queue of a session that never connects.
 * Most response and download tests use Exchange, which joins a session to a loopback listener in
 * the same process: its constructor completes the request, then Send and Close feed the answer
 * while polling. Owner counts the callbacks, so a test can tell a refused response from a broken
 * body or a finished transfer. Deadline tests replace the clock and name lookups with fakes, and
 * the peer tests talk to Python servers in separate processes.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "framework/Network/CHTTPSession.h"
#include "framework/Network/http/CHTTPHeaders.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/host/fake/FakeAlert.h"
#include "framework/host/fake/FakeClock.h"
#include "framework/host/fake/FakeNetLookups.h"
#include "tests/framework/Network/NetTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

// What the owner's callbacks saw.
struct Owner {
    // Counts calls of failureProc. In these tests it fires when the exchange ends before a body is
    // accepted, for example on a 404, an oversized head or no answer at all.
    int32_t failures = 0;
    // Counts calls of errorProc, which these tests expect once the head was accepted and the body
    // then goes wrong: too short, too long, badly chunked or stalled.
    int32_t errors = 0;
    int32_t finished = 0;
    // Starts at -1, a value no test expects from the callback, so that "finishedProc never ran"
    // stays distinct from the flag it passes. The refused rows of ResumeAndRestart rely on this.
    int32_t complete = -1;
    uint32_t finishedBytes = 0;
    int32_t headerCalls = 0;
    // Keeps the values in order of arrival, because ProgressInThousandths compares the whole
    // sequence and not just the last report.
    std::vector<int32_t> progress;

    // The callbacks are lambdas without captures, so each one finds its Owner through the context
    // pointer set beside it. The session therefore holds raw pointers to this object, which must
    // stay at the same address while the session can still call back.
    void InstallOn(CHTTPSession& s) {
        s.failureProc = [](CHTTPSession*, void* c) { ++static_cast<Owner*>(c)->failures; return zResult(0); };
        s.failureContext = this;
        s.errorProc = [](CHTTPSession*, void* c) { ++static_cast<Owner*>(c)->errors; return zResult(0); };
        s.errorContext = this;
        s.finishedProc = [](CHTTPSession*, const zCString&, const zCString&, int32_t complete, uint32_t bytes, void* c) {
            auto* o = static_cast<Owner*>(c);
            ++o->finished;
            o->complete = complete;
            o->finishedBytes = bytes;
            return zResult(0);
        };
        s.finishedContext = this;
        s.headersReceivedProc = [](zCArray<zCString>&, zCArray<zCString>&, void* c) {
            ++static_cast<Owner*>(c)->headerCalls;
            return zResult(0);
        };
        s.headersReceivedContext = this;
        s.progressProc = [](CHTTPSession*, int32_t p, void* c) {
            static_cast<Owner*>(c)->progress.push_back(p);
            return zResult(0);
        };
        s.progressContext = this;
    }
};

// Reads the body the session kept in memory. The length comes from the stream's size rather than
// from the block, and a stream without a block yields an empty string.
std::string BodyOf(CHTTPSession& s) {
    CMemBlock* block = s.body.GetBlock();
    return block ? std::string(reinterpret_cast<const char*>(block->data), size_t(s.body.GetSize())) : std::string();
}

// Copies by count, so the queue needs no terminating zero and an unsent request can be compared
// byte for byte.
std::string QueueOf(const CHTTPSession& s) { return std::string(s.sendQueue.data, s.sendQueue.count); }

// A client session talking to a server socket that the test drives byte by byte.
class Exchange {
public:
    // Returns once the server side holds the complete request, so a test can answer at once.
    // EXPECT is used throughout because the ASSERT macros return from the function and cannot be
    // used in a constructor.
    explicit Exchange(int32_t readUntilClose = 0, const std::string& file = "", uint64_t rangeStart = 0,
                      const std::string& folder = "") {
        EXPECT_EQ(kSuccess, listener_.Open(0));
        listener_.Bind(0, 0);
        EXPECT_EQ(kSuccess, listener_.SetListening());
        // The listener is passed as its own context, so the handler can accept the connection
        // during a poll without a capture.
        listener_.SetHandler(CTCPSocket::kListenProc, [](int64_t, int64_t, void* c) -> int32_t {
            return static_cast<CTCPSocket*>(c)->Accept();
        }, &listener_);
        // The callbacks and readUntilClose are set before the request starts, so they already
        // apply to whatever happens while connecting.
        owner.InstallOn(session);
        session.readUntilClose = readUntilClose;
        zCString folderText;
        folderText.AssignUTF8(folder);
        zCString fileText;
        fileText.AssignUTF8(file);
        // The result is kept instead of checked here, which leaves the check to the test, as in
        // TheRequestArrivesAsBuilt.
        started = session.GetByAddress(1, kLoopback, listener_.boundAddress.port, zCString("/file"), folderText,
                                       fileText, rangeStart);
        // Wait for the whole request at the server.
        PollUntil([&] {
            // Nothing is accepted until the listener has been polled, so the first rounds may find
            // no server socket yet.
            CTCPSocket* server = listener_.AcceptedAt(0);
            if (!server) return false;
            CMemBlockT<char> in(4096, 0);
            // The count goes in as the room available and comes back as the number of bytes read,
            // so it is set afresh on each round.
            uint32_t n = 4096;
            if (server->Receive(n, in) == kSuccess) request.append(in.data, n);
            // A GET request has no body, so the blank line is its end. Pieces are collected in
            // request, and the search therefore also finds a blank line split over two reads.
            return request.find("\r\n\r\n") != std::string::npos;
        }, {&listener_, &session});
    }

    // Sends bytes and polls until the session has read them all.
    void Send(const std::string& bytes) {
        // The ASSERT checks in here leave Send but not the calling test, which carries on with its
        // own expectations.
        CTCPSocket* server = listener_.AcceptedAt(0);
        ASSERT_NE(server, nullptr);
        CMemBlockT<char> out(uint32_t(bytes.size()), 0);
        if (!bytes.empty()) std::memcpy(out.data, bytes.data(), bytes.size());
        // Taken before anything is sent, as the wait below measures growth from this point.
        uint32_t before = session.bytesReceived;
        // One call may take only part of the data. The loop depends on Send removing what it sent
        // from the block, and ends when the count is zero.
        while (out.count) {
            uint32_t n = out.count;
            ASSERT_EQ(server->Send(n, out), kSuccess);
        }
        // Waiting for the bytes to be read makes two calls of Send arrive as two separate pieces,
        // which the split tests need. The test of done covers a session that has already ended and
        // reads no further; without it the wait would run on for bytes that are never taken.
        PollUntil([&] { return session.bytesReceived >= before + bytes.size() || session.done; }, {&session});
    }

    // The server closes; polls until the session has seen it.
    void Close() {
        // Closes from the server's side, which is how a client without a known length learns that
        // the body is over.
        EXPECT_EQ(kSuccess, listener_.AcceptedAt(0)->Disconnect());
        // Both conditions are needed: done can be set while the socket is still connected, and the
        // tests compare the state the socket finally reaches.
        PollUntil([&] { return session.state != CTCPSocket::kConnected && session.done; }, {&session});
    }

    CTCPSocket listener_;
    CHTTPSession session;
    Owner owner;
    zResult started = kSuccess;
    std::string request;
};

// SendRequest is called without a connection, so the text stays in the queue for inspection. An
// empty user agent gives the built-in one, and a start of 0 gives no Range line, while 1000
// becomes "bytes=1000-".
TEST(HTTPRequest, ExactBytes) {
    struct Case {
        const char* name;
        uint64_t rangeStart;
        const char* userAgent;
        const char* expected;
    } cases[] = {
        {"whole", 0, "",
         "GET /updates/list.txt HTTP/1.1\r\nHost: example\r\nUser-Agent: Zorvik HTTP\r\nConnection: close\r\n"
         "Accept-Encoding:\r\n\r\n"},
        {"from 1000", 1000, "Tester 1",
         "GET /updates/list.txt HTTP/1.1\r\nHost: example\r\nUser-Agent: Tester 1\r\nConnection: close\r\n"
         "Accept-Encoding:\r\nRange: bytes=1000-\r\n\r\n"},
    };
    for (const Case& c : cases) {
        CHTTPSession s;
        EXPECT_EQ(kSuccess, s.host.Assign("example"));
        EXPECT_EQ(kSuccess, s.userAgent.Assign(c.userAgent));
        ASSERT_EQ(s.SendRequest(zCString("/updates/list.txt"), zCString(""), zCString("a/b:c?.txt"), c.rangeStart),
                  kSuccess);
        EXPECT_EQ(QueueOf(s), c.expected) << c.name;
        // The slash, colon and question mark each become an underscore, so "a/b:c?.txt" is stored
        // as "a_b_c_.txt", while the name as given is kept beside it unchanged.
        EXPECT_EQ(s.localFileName.ToUTF8(), "a_b_c_.txt");
        EXPECT_EQ(s.fileNameAsGiven.ToUTF8(), "a/b:c?.txt");
    }
}

// The name brings its own colon and the session adds the space, so "X-Serial:" and "42" form
// "X-Serial: 42". The line must precede the blank line, since anything after that would no longer
// be a header.
TEST(HTTPRequest, OwnerLinesComeBeforeTheBlankLine) {
    CHTTPSession s;
    EXPECT_EQ(kSuccess, s.host.Assign("h"));
    EXPECT_EQ(kSuccess, s.httpVersion.Assign("1.0"));
    s.requestHeadersProc = [](zCArray<zCString>& names, zCArray<zCString>& values, void*) {
        EXPECT_EQ(kSuccess, names.Add(zCString("X-Serial:")));
        EXPECT_EQ(kSuccess, values.Add(zCString("42")));
        return zResult(0);
    };
    ASSERT_EQ(s.SendRequest(zCString("/"), zCString(""), zCString(""), 0), kSuccess);
    EXPECT_EQ(QueueOf(s),
              "GET / HTTP/1.0\r\nHost: h\r\nUser-Agent: Zorvik HTTP\r\nConnection: close\r\nAccept-Encoding:\r\n"
              "X-Serial: 42\r\n\r\n");
}

// A lone CR or LF is enough for refusal, as is a space in the path, because a space separates the
// fields of the request line. The whole request is refused with nothing queued, rather than sent
// with the text altered.
TEST(HTTPRequest, RefusesTextThatCouldSplitTheRequest) {
    struct Case {
        const char* name;
        const char16_t* path;
        const char16_t* host;
        const char16_t* extra;
    } cases[] = {
        {"CR LF in path", u"/a\r\nX: 1", u"h", u""},
        {"space in path", u"/a b", u"h", u""},
        {"LF in host", u"/", u"h\nX: 1", u""},
        {"CR in header value", u"/", u"h", u"v\rX: 1"},
        {"non-ASCII path", u"/caf\u00e9", u"h", u""},
    };
    for (const Case& c : cases) {
        CHTTPSession s;
        s.host = zCString(c.host);
        // Static because the lambda below has no captures and its context goes unused. The value
        // is assigned separately on each round, since a static initializer would run only once.
        static zCString extra;
        extra = zCString(c.extra);
        s.requestHeadersProc = [](zCArray<zCString>& names, zCArray<zCString>& values, void*) {
            // Rows without an extra value add no header, so their refusal can come only from the
            // path or the host.
            if (extra.Length()) {
                EXPECT_EQ(kSuccess, names.Add(zCString("X-Extra:")));
                EXPECT_EQ(kSuccess, values.Add(extra));
            }
            return zResult(0);
        };
        EXPECT_EQ(s.SendRequest(zCString(c.path), zCString(""), zCString(""), 0), kBadParameter) << c.name;
        // A request that was composed halfway before the bad text turned up must leave no bytes
        // behind to be sent later.
        EXPECT_EQ(s.sendQueue.count, 0u) << c.name;
    }
}

// Names and values are parallel arrays matched by position. One name and no value cannot be
// paired, so composing fails instead of writing a line without a value.
TEST(HTTPRequest, ComposeHeadersNeedsPairs) {
    zCArray<zCString> names;
    zCArray<zCString> values;
    EXPECT_EQ(kSuccess, names.Add(zCString("A:")));
    std::string text;
    EXPECT_EQ(CHTTPSession::ComposeHeaders(names, values, text), kGenericFailure);
}

// The callback's own code, here 9, comes back from SendRequest unchanged, and the request lines
// that precede the owner's are not left in the queue.
TEST(HTTPRequest, FailingOwnerLinesQueueNothing) {
    CHTTPSession s;
    s.requestHeadersProc = [](zCArray<zCString>&, zCArray<zCString>&, void*) { return zResult(9); };
    EXPECT_EQ(s.SendRequest(zCString("/"), zCString(""), zCString(""), 0), 9);
    EXPECT_EQ(s.sendQueue.count, 0u);
}

// Covers the path from the queue through the socket, which ExactBytes leaves out. The session was
// started by address, so the Host line carries that address in dotted form and leaves out the
// port.
TEST(HTTPResponse, TheRequestArrivesAsBuilt) {
    Exchange x;
    ASSERT_EQ(x.started, kSuccess);
    EXPECT_EQ(x.request,
              "GET /file HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Zorvik HTTP\r\nConnection: close\r\n"
              "Accept-Encoding:\r\n\r\n");
}

// The response is 76 bytes long, so the cuts run from 1 to 75 and neither part is empty. The cut
// at 65 falls exactly between head and body; smaller ones divide the head, larger ones the eleven
// body bytes.
TEST(HTTPResponse, SplitAtEveryByteParsesTheSame) {
    const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 11\r\n\r\nhello world";
    for (size_t split = 1; split < response.size(); ++split) {
        Exchange x;
        x.Send(response.substr(0, split));
        x.Send(response.substr(split));
        x.Close();
        EXPECT_EQ(BodyOf(x.session), "hello world") << split;
        EXPECT_EQ(x.session.state, CTCPSocket::kClosed) << split;
        EXPECT_EQ(x.session.contentType.ToUTF8(), "text/plain") << split;
        // The callback must run once although the body's last byte and the server's close can each
        // end the transfer.
        EXPECT_EQ(x.owner.finished, 1) << split;
        EXPECT_EQ(x.owner.complete, 1) << split;
        EXPECT_EQ(x.owner.headerCalls, 1) << split;
        EXPECT_EQ(x.owner.failures + x.owner.errors, 0) << split;
    }
}

// The cuts also fall inside chunk sizes, the ";x=y" extension and the line ends between chunks.
// The session must keep its place in the chunk framing from one read to the next.
TEST(HTTPResponse, ChunkedSplitAtEveryByteParsesTheSame) {
    const std::string response =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6;x=y\r\n world\r\n0\r\n\r\n";
    for (size_t split = 1; split < response.size(); ++split) {
        Exchange x(1);
        x.Send(response.substr(0, split));
        x.Send(response.substr(split));
        x.Close();
        EXPECT_EQ(BodyOf(x.session), "hello world") << split;
        // Counts only the content: 5 bytes of the first chunk and 6 of the second, without sizes,
        // extension or line ends.
        EXPECT_EQ(x.session.received, 11u) << split;
        EXPECT_EQ(x.session.state, CTCPSocket::kClosed) << split;
        EXPECT_EQ(x.owner.finished, 1) << split;
        EXPECT_EQ(x.owner.complete, 1) << split;
    }
}

// One response and what must be left after the server closes. The three counters separate a
// refusal before the body, a fault within the body and a normal end; a row with three zeros
// expects none of those callbacks.
struct OutcomeCase {
    const char* name;
    int32_t readUntilClose;
    std::string response;
    int32_t state;
    // What stays in memory afterwards. Three bytes of an announced ten are kept, but when six
    // arrive for an announced three the body is emptied.
    const char* body;
    int32_t failures;
    int32_t errors;
    int32_t finished;
};

// An answer that never yields a usable HTTP head ends as kFailed. One whose head could be read but
// is refused, or whose body is faulty, ends as kError. A response without a length is read up to
// the close only if readUntilClose is set; otherwise its body is ignored and the exchange still
// finishes normally.
TEST(HTTPResponse, Outcomes) {
    const OutcomeCase cases[] = {
        {"404", 0, "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!", CTCPSocket::kError, "", 1, 0, 0},
        {"not HTTP", 0, "SSH-2.0-x\r\n\r\n", CTCPSocket::kFailed, "", 1, 0, 0},
        {"closed before a head", 0, "HTTP/1.1 200 OK\r\n", CTCPSocket::kFailed, "", 0, 0, 0},
        {"no reason phrase", 0, "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok", CTCPSocket::kClosed, "ok", 0, 0, 1},
        {"length 0", 0, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", CTCPSocket::kClosed, "", 0, 0, 1},
        {"short body", 0, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", CTCPSocket::kError, "abc", 0, 1, 0},
        {"longer than announced", 0, "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef", CTCPSocket::kError, "", 0,
         1, 0},
        {"lengths disagree", 0, "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabc",
         CTCPSocket::kError, "", 1, 0, 0},
        {"bad chunk size", 1, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", CTCPSocket::kError, "", 0,
         1, 0},
        {"chunked cut short", 1, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", CTCPSocket::kError,
         "hel", 0, 1, 0},
        {"until close", 1, "HTTP/1.1 200 OK\r\n\r\nall of it", CTCPSocket::kClosed, "all of it", 0, 0, 1},
        {"no length, not until close", 0, "HTTP/1.1 200 OK\r\n\r\nignored", CTCPSocket::kClosed, "", 0, 0, 1},
    };
    for (const OutcomeCase& c : cases) {
        Exchange x(c.readUntilClose);
        x.Send(c.response);
        x.Close();
        EXPECT_EQ(x.session.state, c.state) << c.name;
        EXPECT_EQ(BodyOf(x.session), c.body) << c.name;
        EXPECT_EQ(x.owner.failures, c.failures) << c.name;
        EXPECT_EQ(x.owner.errors, c.errors) << c.name;
        EXPECT_EQ(x.owner.finished, c.finished) << c.name;
        // Holds for each row, good or bad, so an owner can wait for done without knowing how the
        // exchange will end.
        EXPECT_EQ(x.session.done, 1) << c.name;
    }
}

// The head passes kMaxHeaderBytes without a blank line, so the session has to give up while the
// head is still incomplete instead of collecting more.
TEST(HTTPResponse, OversizedHeadFailsOnceAndStopsReading) {
    Exchange x;
    std::string filler = "HTTP/1.1 200 OK\r\n";
    while (filler.size() < size_t(kMaxHeaderBytes) + 100) filler += "X-Filler: aaaaaaaaaaaaaaaaaaaaaaaa\r\n";
    x.Send(filler);
    EXPECT_EQ(x.session.done, 1);
    EXPECT_EQ(x.owner.failures, 1);
    // The later bytes contain the missing blank line. If the session still read them, the head
    // would be completed and headersReceivedProc could run after the failure was reported.
    uint32_t before = x.session.bytesReceived;
    x.Send("more\r\n\r\n");
    EXPECT_EQ(x.session.bytesReceived, before);
    EXPECT_EQ(x.owner.failures, 1);
    EXPECT_EQ(x.owner.headerCalls, 0);
}

// With neither a length nor readUntilClose there is no body to count down, yet bytes keep
// arriving. They must not send the session back to the head it has already parsed.
TEST(HTTPResponse, NoLengthHeadIsParsedOnce) {
    Exchange x;
    x.Send("HTTP/1.1 200 OK\r\n\r\nfirst");
    x.Send("second");
    x.Send("third");
    EXPECT_EQ(x.owner.headerCalls, 1);
}

// Each value is the received part of the announced length times 1000: 2 of 8 bytes give 250, 4
// give 500 and 8 give 1000. Send waits for each piece to be read, which keeps the pieces from
// merging into fewer reports.
TEST(HTTPResponse, ProgressInThousandths) {
    Exchange x;
    x.Send("HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\nab");
    x.Send("cd");
    x.Send("efgh");
    EXPECT_EQ(x.owner.progress, (std::vector<int32_t>{250, 500, 1000}));
}

// Given a folder and a name, the session writes to disk instead of memory. Its stream pointer is
// cleared at the end, so a finished session no longer refers to the output.
TEST(HTTPDownload, SessionOpensTheNamedFile) {
    TempFolder folder;
    Exchange x(0, "out.bin", 0, folder.Path());
    x.Send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello");
    x.Close();
    EXPECT_EQ(x.session.state, CTCPSocket::kClosed);
    EXPECT_EQ(ReadWholeFile(folder.File("out.bin")), "hello");
    EXPECT_EQ(x.session.stream, nullptr);
}

// The partial file holds "01234", so a resume asks for byte 5 onwards. Only a 206 that starts at
// the requested byte may append. A 200 brings the whole file and replaces the old bytes, and a
// refused answer leaves them as they were.
TEST(HTTPDownload, ResumeAndRestart) {
    struct Case {
        const char* name;
        uint64_t start;
        std::string response;
        int32_t state;
        const char* file;
        int32_t complete;
    } cases[] = {
        {"206 appends behind the first bytes", 5,
         "HTTP/1.1 206 Partial\r\nContent-Range: bytes 5-9/10\r\nContent-Length: 5\r\n\r\n56789", CTCPSocket::kClosed,
         "0123456789", 1},
        {"200 to a range request restarts the file", 5, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nABCD",
         CTCPSocket::kClosed, "ABCD", 1},
        {"206 starting elsewhere is refused", 5,
         "HTTP/1.1 206 Partial\r\nContent-Range: bytes 0-9/10\r\n\r\n0123456789", CTCPSocket::kError, "01234", -1},
        // Taken as a resume, it would leave the old file's tail behind the new bytes.
        {"206 to a request for the whole file is refused", 0,
         "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-2/3\r\n\r\nabc", CTCPSocket::kError, "01234", -1},
    };
    for (const Case& c : cases) {
        // A new folder for each row, because the rows change the file and each one must start from
        // the same five bytes.
        TempFolder folder;
        ASSERT_TRUE(WriteWholeFile(folder.File("part.bin"), "01234"));
        Exchange x(0, "part.bin", c.start, folder.Path());
        // The Range line is expected just for the rows that start at 5; a start of 0 must ask for
        // the whole file even though a partial one exists.
        EXPECT_EQ(x.request.find("Range: bytes=5-\r\n") != std::string::npos, c.start == 5) << c.name;
        x.Send(c.response);
        x.Close();
        EXPECT_EQ(x.session.state, c.state) << c.name;
        EXPECT_EQ(ReadWholeFile(folder.File("part.bin")), c.file) << c.name;
        EXPECT_EQ(x.owner.complete, c.complete) << c.name;
    }
}

// The folder's colons become slashes and the name's unsafe characters underscores.
TEST(HTTPDownload, OutputIsTheFolderAndTheCleanedName) {
    TempFolder folder;
    // Created beforehand, since the session is not expected to make folders; the test with the
    // missing folder depends on that.
    ASSERT_EQ(mkdir(folder.File("Updates").c_str(), 0700), 0);
    Exchange x(0, "up:date?.bin", 0, folder.Path() + ":Updates");
    x.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi");
    x.Close();
    EXPECT_EQ(ReadWholeFile(folder.File("Updates/up_date_.bin")), "hi");
}

// The output is opened when the head is accepted, so the failure comes after a valid response. The
// body must not end up in memory instead, and the bytes sent afterwards must not cause a second
// report.
TEST(HTTPDownload, OutputThatCannotBeOpenedFailsOnceAndKeepsNothing) {
    TempFolder folder;
    Exchange x(0, "file.bin", 0, folder.File("missing"));
    x.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi");
    x.Send("more");
    EXPECT_EQ(x.owner.failures, 1);
    EXPECT_EQ(x.session.done, 1);
    EXPECT_EQ(x.session.state, CTCPSocket::kError);
    EXPECT_EQ(BodyOf(x.session), "");
}

TEST(HTTPDownload, OpenOutputProcSuppliesTheStream) {
    TempFolder folder;
    ASSERT_TRUE(WriteWholeFile(folder.File("resume.bin"), "01234"));
    // Static so that the lambda without captures can reach it; the value is set on each run.
    static std::string path;
    path = folder.File("resume.bin");
    Exchange x(0, "ignored.bin", 5, "");
    // Set after the request went out: the output is opened when the head is accepted.
    x.session.openOutputProc = [](CHTTPSession*, const zCString&, const zCString&, uint64_t, zCStream** stream, void*) {
        // The file is opened for reading and writing with its five bytes intact, and the callback
        // does no seek. Placing the stream at byte 5 is left to the session.
        zCFile* file = new zCFile;
        zCString text;
        text.AssignUTF8(path);
        EXPECT_EQ(kSuccess, file->Open(zCFRef(text), zCFile::kReadWrite));
        *stream = file;
        return zResult(0);
    };
    // There is no Content-Length here, so the range is what gives the length: 5 to 9 inclusive is
    // five bytes.
    x.Send("HTTP/1.1 206 Partial\r\nContent-Range: bytes 5-9/10\r\n\r\n56789");
    x.Close();
    EXPECT_EQ(ReadWholeFile(path), "0123456789");
    EXPECT_EQ(x.owner.complete, 1);
    // The total counts from the start of the file: 5 bytes already there plus 5 received.
    EXPECT_EQ(x.session.received, 10u);
}

// A resumed body belongs behind the bytes already there: a stream that cannot be placed
// there ends the transfer as a failure rather than taking the body at the wrong place.
TEST(HTTPDownload, ResumeOnAStreamThatCannotSeekFails) {
    // A memory stream that works except for Seek, so the failed positioning is the one thing that
    // can end this transfer.
    struct NoSeek : zCMemFile {
        zResult Seek(int64_t) override { return kStreamError; }
    };
    Exchange x(0, "ignored.bin", 5, "");
    x.session.openOutputProc = [](CHTTPSession*, const zCString&, const zCString&, uint64_t, zCStream** stream, void*) {
        *stream = new NoSeek;
        return zResult(0);
    };
    x.Send("HTTP/1.1 206 Partial\r\nContent-Range: bytes 5-9/10\r\n\r\n56789");
    x.Close();
    EXPECT_EQ(x.session.state, CTCPSocket::kError);
    // Accepts both -1 and 0, so the test does not settle whether finishedProc runs here, only that
    // it never reports a complete transfer.
    EXPECT_NE(x.owner.complete, 1);
}

// Silence before the head counts as a failure and silence within the body as an error, as in
// Outcomes. The rows place the idle limit above 59000 and below 60001 milliseconds.
TEST(HTTPDeadlines, QuietServerTimesOut) {
    struct Case {
        const char* name;
        std::string sent;
        uint64_t advanceMs;
        int32_t state;
        int32_t failures;
        int32_t errors;
    } cases[] = {
        {"no answer", "", 60001, CTCPSocket::kFailed, 1, 0},
        {"body stalls", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nab", 60001, CTCPSocket::kError, 0, 1},
        {"still within the idle time", "", 59000, CTCPSocket::kConnected, 0, 0},
    };
    for (const Case& c : cases) {
        // From the clock's very first moment: a start at time 0 still counts.
        host::FakeClock clock(0);
        // Built after the fake clock, so the times the session notes while connecting come from
        // that clock.
        Exchange x;
        if (!c.sent.empty()) x.Send(c.sent);
        clock.AdvanceMilliseconds(c.advanceMs);
        // One poll after the jump must be enough to notice the deadline, with no socket event to
        // prompt it.
        EXPECT_EQ(kSuccess, x.session.Poll());
        EXPECT_EQ(x.session.state, c.state) << c.name;
        EXPECT_EQ(x.owner.failures, c.failures) << c.name;
        EXPECT_EQ(x.owner.errors, c.errors) << c.name;
        EXPECT_EQ(x.session.timedOut, c.state != CTCPSocket::kConnected) << c.name;
    }
}

// The fake lookup answers only when told to, so the session stays in the resolving stage. By 30001
// milliseconds the exchange must be over, sooner than the idle time allowed to a connected server.
TEST(HTTPDeadlines, UnansweredLookupTimesOut) {
    host::FakeClock clock(1000000);
    host::FakeNetLookups net;
    CHTTPSession s;
    Owner owner;
    owner.InstallOn(s);
    ASSERT_EQ(s.Get(1, zCString("slow.test:8080"), zCString("/"), zCString(""), zCString(""), 0), kSuccess);
    // The port is taken from the host text as soon as Get returns, before the name is resolved.
    EXPECT_EQ(s.port, 8080);
    EXPECT_EQ(kSuccess, s.Poll());
    EXPECT_EQ(s.done, 0);
    clock.AdvanceMilliseconds(30001);
    EXPECT_EQ(kSuccess, s.Poll());
    EXPECT_EQ(s.done, 1);
    EXPECT_EQ(s.state, CTCPSocket::kFailed);
    EXPECT_EQ(owner.failures, 1);
    // The pending lookup has to be withdrawn when the session gives up, as an answer may still
    // come later.
    EXPECT_EQ(net.Cancelled(), 1);
    // A late answer reaches nobody.
    net.Answer("slow.test", {kLoopback});
    EXPECT_EQ(kSuccess, s.Poll());
    EXPECT_EQ(s.state, CTCPSocket::kFailed);
}

// An empty address list stands for a name that does not exist. This is reported through the
// socket's kResolveFailedProc handler and not through the owner's callbacks, whose counters must
// all stay at zero.
TEST(HTTPDeadlines, AnUnknownNameEndsTheExchangeOnce) {
    host::FakeClock clock(1000000);
    host::FakeNetLookups net;
    CHTTPSession s;
    Owner owner;
    owner.InstallOn(s);
    int32_t notFound = 0;
    s.SetHandler(
        CTCPSocket::kResolveFailedProc,
        [](int64_t, int64_t, void* c) -> int32_t {
            ++*static_cast<int32_t*>(c);
            return 0;
        },
        &notFound);
    ASSERT_EQ(s.Get(1, zCString("nowhere.test"), zCString("/"), zCString(""), zCString(""), 0), kSuccess);
    net.Answer("nowhere.test", {});
    EXPECT_EQ(kSuccess, s.Poll());
    EXPECT_EQ(s.done, 1);
    EXPECT_EQ(s.state, CTCPSocket::kFailed);
    EXPECT_EQ(notFound, 1);
    // No deadline or socket event of the ended exchange follows.
    clock.AdvanceMilliseconds(3600001);
    EXPECT_EQ(kSuccess, s.Poll());
    EXPECT_EQ(kSuccess, s.Poll());
    EXPECT_EQ(s.timedOut, 0);
    EXPECT_EQ(owner.failures + owner.errors + owner.finished, 0);
}

// Repeats the main outcomes against a server in another process, whose writes are not in step with
// this test's polls. The body sizes follow the same rules as in Outcomes: a truncated body keeps
// its 10 bytes, a longer one is dropped.
TEST(HTTPPeers, AgainstTheScriptedServer) {
    struct Case {
        const char* mode;
        int32_t readUntilClose;
        int32_t state;
        size_t bodySize;
        int32_t failures;
        int32_t errors;
    } cases[] = {
        {"split", 0, CTCPSocket::kClosed, 900, 0, 0},   {"chunked", 1, CTCPSocket::kClosed, 900, 0, 0},
        {"truncated", 0, CTCPSocket::kError, 10, 0, 1}, {"oversized", 0, CTCPSocket::kFailed, 0, 1, 0},
        {"longer", 0, CTCPSocket::kError, 0, 0, 1},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        PeerProcess server;
        ASSERT_TRUE(server.Start({Python3(), PeersFolder() + "/scripted_server.py", c.mode, folder.File("request")},
                                 folder.File("port")));
        // The port is not known until the server has written it, so this wait has to come before
        // the request.
        std::string port = WaitForLine(folder.File("port"));
        ASSERT_FALSE(port.empty()) << c.mode;
        CHTTPSession s;
        Owner owner;
        owner.InstallOn(s);
        s.readUntilClose = c.readUntilClose;
        ASSERT_EQ(s.Get(1, zCString(("127.0.0.1:" + port).c_str()), zCString("/x"), zCString(""), zCString(""), 0),
                  kSuccess);
        // The session is polled while the server process runs; otherwise neither side could get on
        // and the process would not end.
        server.Wait([&] { EXPECT_EQ(kSuccess, s.Poll()); });
        // The server may exit while its last bytes or its close are still unread, so polling goes
        // on until the session has seen them.
        PollUntil([&] { return s.done && s.state != CTCPSocket::kConnected; }, {&s});
        EXPECT_EQ(s.state, c.state) << c.mode;
        EXPECT_EQ(BodyOf(s).size(), c.bodySize) << c.mode;
        EXPECT_EQ(owner.failures, c.failures) << c.mode;
        EXPECT_EQ(owner.errors, c.errors) << c.mode;
        // With a start position of 0, rfind tests for a prefix. The Host line again lacks the
        // port, though it was part of the address passed to Get.
        EXPECT_EQ(ReadWholeFile(folder.File("request")).rfind("GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\n", 0), 0u)
            << c.mode;
    }
}

TEST(HTTPPeers, AgainstPythonHttpServer) {
    TempFolder folder;
    std::string content;
    // A repeating alphabet, so that most lost or misplaced pieces change the content and not just
    // its length.
    for (int32_t i = 0; i < 100000; ++i) content.push_back(char('a' + i % 26));
    ASSERT_TRUE(WriteWholeFile(folder.File("data.bin"), content));
    PeerProcess server;
    // "-u" turns off Python's output buffering, without which the start line could sit unwritten
    // while the test waits for it. The final "0" lets the system choose a free port.
    ASSERT_TRUE(server.Start({Python3(), "-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory", folder.Path(),
                              "0"},
                             folder.File("server.log")));
    std::string line = WaitForLine(folder.File("server.log"));
    size_t at = line.find(" port ");
    ASSERT_NE(at, std::string::npos) << line;
    // " port " is six characters long, so the number begins at at + 6 and runs to the next space:
    // "... port 8123 (" gives "8123".
    std::string port = line.substr(at + 6, line.find(' ', at + 6) - at - 6);
    TempFolder downloads;
    // A partial file from an earlier attempt: this server answers ranges with the whole
    // file (200), which must replace it rather than be appended.
    ASSERT_TRUE(WriteWholeFile(downloads.File("data.bin"), "stale bytes"));
    // 11 is the length of "stale bytes". The first round already replaces that text, so the second
    // one asks for a range while the complete file is on disk; appending the 200 answer would make
    // it longer than the content.
    for (uint64_t rangeStart : {uint64_t(0), uint64_t(11)}) {
        CHTTPSession s;
        Owner owner;
        owner.InstallOn(s);
        zCString folderText;
        folderText.AssignUTF8(downloads.Path());
        ASSERT_EQ(s.Get(1, zCString(("127.0.0.1:" + port).c_str()), zCString("/data.bin"), folderText,
                        zCString("data.bin"), rangeStart),
                  kSuccess);
        ASSERT_TRUE(PollUntil([&] { return s.done && s.state != CTCPSocket::kConnected; }, {&s}, 10000));
        EXPECT_EQ(s.state, CTCPSocket::kClosed) << rangeStart;
        EXPECT_EQ(owner.complete, 1) << rangeStart;
        EXPECT_EQ(ReadWholeFile(downloads.File("data.bin")), content) << rangeStart;
    }
}

}  // namespace

namespace {

// The codes 9 and 12 come from the callbacks, not from the transfer, so the exchange itself must
// still end as kClosed while the user is told about both.
TEST(HTTPSessionReports, FailingCallbacksAreReportedToTheUser) {
    host::FakeAlert alert;
    Exchange x;
    x.session.stateChangeProc = [](CHTTPSession*) { return zResult(9); };
    x.session.finishedProc = [](CHTTPSession*, const zCString&, const zCString&, int32_t, uint32_t, void*) {
        return zResult(12);
    };
    x.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    x.Close();
    EXPECT_EQ(x.session.state, CTCPSocket::kClosed);
    std::vector<std::string> texts;
    // Drops the first line of each alert and keeps the message below it. In a text without a line
    // break, npos + 1 wraps to 0 and the whole text is kept.
    for (const auto& shown : alert.shown) texts.push_back(shown.text.substr(shown.text.find('\n') + 1));
    // The state can change several times after the callback is set, so this text needs to appear
    // at least once, while the finished message must appear exactly once.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "HTTP session failed state change callback - CHTTPSession::ChangeState"),
              texts.end());
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Download finished callback failed."), 1);
}

// Starting the connection succeeds; the refusal shows up later, during polling. The remote address
// must still be readable then, so that an owner can say which peer refused.
TEST(HTTPSessionReports, RefusedConnectionFailsOnce) {
    const RefusingPort refusing;
    const uint16_t port = refusing.Port();
    ASSERT_NE(port, 0);
    CHTTPSession s;
    Owner owner;
    owner.InstallOn(s);
    ASSERT_EQ(s.GetByAddress(1, kLoopback, port, zCString("/"), zCString(""), zCString(""), 0), kSuccess);
    ASSERT_TRUE(PollUntil([&] { return s.done != 0; }, {&s}));
    EXPECT_EQ(s.state, CTCPSocket::kFailed);
    EXPECT_EQ(owner.failures, 1);
    EXPECT_EQ(s.RemoteAddressText().ToUTF8(), "127.0.0.1:" + std::to_string(port));
}

}  // namespace
