#pragma once
// One HTTP/1.1 exchange over one TCP connection. As a client it sends one GET and
// reads one response into a file or into memory; as a server it answers one GET on an
// accepted connection and closes. The owner polls it from the event loop until `done`.
// Every wait has a deadline on the host clock, so no exchange hangs.

#include <cstdint>
#include <string>

#include "framework/Network/CTCPSocket.h"
#include "framework/Network/http/CChunkedReader.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/text/zCString.h"

class CHTTPSession;
class zCStream;

// The owner's callbacks. Those installed with a context word get it back: the serve
// callback as its second argument, the others as their last. The accept, notice,
// request-sent and data-tap callbacks take none.
using ServeRequestProc = zResult (*)(const zCString& name, void* context, CHTTPSession* session, zCStream** stream,
                                     int32_t* text, int32_t* refuse, zCString* outText);
using RawRequestProc = zResult (*)(zCMemFile& receiveBuffer, CHTTPSession* session, int32_t* handled, void* context);
using ReplyBodyProc = zResult (*)(zCMemFile& body, int32_t* binary, void* context);
using ProgressProc = zResult (*)(CHTTPSession* session, int32_t progress, void* context);
using OpenOutputProc = zResult (*)(CHTTPSession* session, const zCString& folder, const zCString& localName,
                                   uint64_t expected, zCStream** stream, void* context);
using FinishedProc = zResult (*)(CHTTPSession* session, const zCString& folder, const zCString& localName,
                                 int32_t complete, uint32_t bytes, void* context);
using SessionProc = zResult (*)(CHTTPSession* session, void* context);
using HeadersProc = zResult (*)(zCArray<zCString>& names, zCArray<zCString>& values, void* context);
using AcceptProc = zResult (*)(CHTTPSession* listening, CHTTPSession* accepted);
using SessionNoticeProc = zResult (*)(CHTTPSession* session);
using RequestSentProc = zResult (*)(CHTTPSession* session, const zCString& request);
using DataTapProc = zResult (*)(CHTTPSession* session, CMemBlockT<char>& block, uint32_t count);

class CHTTPSession : public CTCPSocket {
public:
    // The most bytes read per poll.
    static constexpr uint32_t kReadPiece = 64000;
    // The most content bytes queued per poll by a server.
    static constexpr uint32_t kSendPiece = 64000;
    // A SentProc result that ends the poll quietly.
    static constexpr zResult kQuietStop = kNetworkFailureNonFatal;

    CHTTPSession();
    // Deletes the stream, then the socket part.
    ~CHTTPSession() override;

    // The client entry point: host text with an optional ":port" (80 without), the path
    // sent as it is, where the body goes, and the first byte wanted (0 = all). With
    // `client` 0 it only enters server mode. 0 or the first failure (6 for a path, host
    // or header that is not printable ASCII, or a path holding a space).
    zResult Get(int32_t client, const zCString& hostAndPort, const zCString& path, const zCString& folder,
                const zCString& fileName, uint64_t rangeStart);
    // The same with a numeric address and the port as given.
    zResult GetByAddress(int32_t client, uint32_t address, uint16_t port, const zCString& path, const zCString& folder,
                         const zCString& fileName, uint64_t rangeStart);
    // Builds the request into the send queue.
    zResult SendRequest(const zCString& path, const zCString& folder, const zCString& fileName, uint64_t rangeStart);
    zResult BuildRequestHeaders(zCArray<zCString>& names, zCArray<zCString>& values, uint64_t rangeStart);
    // Name, a space and the value when there is one, CR LF, for each pair; then CR LF.
    // 1 when the arrays differ in length; 6 when a name or value is not printable ASCII.
    static zResult ComposeHeaders(const zCArray<zCString>& names, const zCArray<zCString>& values, std::string& text);
    // localFileName = the name with '*', '?', '\', '/' and ':' made '_'.
    void SetLocalFileName(const zCString& name);
    zResult AppendToSendQueue(const char* bytes, uint32_t count);
    // To the stream when there is one, else to the body buffer.
    zResult WriteBody(const char* bytes, int64_t count);
    // Disconnect; done.
    zResult Close();
    // The socket's poll, the deadlines, then one send of the queue (refilled from the
    // content while serving).
    zResult Poll() override;
    // Stores the state and calls StateChangeProc, reporting its failure.
    void ChangeState(int32_t newState) override;
    CTCPSocket* CreateNew() override;
    int32_t IsFinished() override;
    // A name that gave no address ends the exchange there: the socket's failure (state
    // and resolve-failed handler), and no deadline or later event of it speaks again.
    zResult OnResolved(const zCString& name, uint32_t address, intptr_t context) override;

    // Response side.
    zResult OnData(int32_t lastResult);
    zResult ParseResponse();
    zResult ParseResponseHeader(const zCString& name, const zCString& value);
    virtual zResult OnBody();
    virtual zResult OnDownloadFinished();
    zResult OnDisconnectEvent(int32_t lastResult);
    zResult OnConnectEvent(int32_t lastResult);

    // Server side.
    static zResult OnAccepted(CHTTPSession* session, CHTTPSession* listener);
    zResult ParseRequest();
    zResult ParseRequestHeader(const zCString& name, const zCString& value);
    zResult SendReply();
    zResult FillSendQueue();
    // Installs the session's own event handlers, itself as their context.
    void InstallHandlers();

    zCMemFile receiveBuffer;
    CMemBlockT<char> sendQueue;
    int32_t done = 0;
    int32_t serving = 0;
    int32_t clientMode = 0;
    int32_t readUntilClose = 0;
    uint16_t port = 0;
    zCString fileNameAsGiven;
    zCString folder;
    zCString host;
    zCString contentType;
    zCStream* stream = nullptr;
    uint64_t rangeFirst = 0;
    uint64_t rangeLast = 0;
    uint64_t received = 0;
    uint64_t expected = 0;
    uint64_t contentSize = 0;
    uint32_t lastProgress = 0;
    int32_t headersDone = 0;
    zCMemFile body;
    zCString httpVersion;
    zCString userAgent;
    int32_t responseAccepted = 0;
    int32_t finishedReported = 0;
    int32_t chunked = 0;
    zCString localFileName;

    ServeRequestProc serveRequestProc = nullptr;
    void* serveRequestContext = nullptr;
    RawRequestProc rawRequestProc = nullptr;
    void* rawRequestContext = nullptr;
    ReplyBodyProc replyBodyProc = nullptr;
    void* replyBodyContext = nullptr;
    ProgressProc progressProc = nullptr;
    void* progressContext = nullptr;
    OpenOutputProc openOutputProc = nullptr;
    void* openOutputContext = nullptr;
    FinishedProc finishedProc = nullptr;
    void* finishedContext = nullptr;
    SessionProc failureProc = nullptr;
    void* failureContext = nullptr;
    SessionProc errorProc = nullptr;
    void* errorContext = nullptr;
    HeadersProc requestHeadersProc = nullptr;
    void* requestHeadersContext = nullptr;
    HeadersProc replyHeadersProc = nullptr;
    void* replyHeadersContext = nullptr;
    HeadersProc headersReceivedProc = nullptr;
    void* headersReceivedContext = nullptr;
    AcceptProc acceptProc = nullptr;
    SessionNoticeProc startedProc = nullptr;
    SessionNoticeProc stateChangeProc = nullptr;
    RequestSentProc requestSentProc = nullptr;
    DataTapProc dataTapProc = nullptr;

    // Deadlines in microseconds of the host clock (0 = none): resolving and connecting;
    // the longest quiet time while a response is awaited or read; the whole exchange.
    uint64_t connectTimeout = 30000000u;
    uint64_t idleTimeout = 60000000u;
    uint64_t overallTimeout = 3600000000u;
    // Server: the time a client has to send its request, and to close after the reply.
    uint64_t requestTimeout = 10000000u;
    // The status of the reply a server queued (0 before).
    int32_t replyStatus = 0;
    // The range start asked for by the last request (0 = the whole resource).
    uint64_t requestedRangeStart = 0;
    // The response or request head has been dealt with: later bytes are not parsed again.
    int32_t headParsed = 0;
    // The deadline that ended the exchange, if one did.
    int32_t timedOut = 0;

protected:
    // FailureProc at most once per session.
    zResult ReportFailure();
    // ErrorProc at most once per session.
    zResult ReportSessionError();
    // Ends a rejected or failed exchange once: done, the state, the report, no more reading.
    zResult Reject(int32_t newState);
    void ReportProgress(zResult* result);
    // Empties receiveBuffer and writes back the bytes from `from` on.
    zResult KeepReceivedFrom(int64_t from);
    // Server: queues a reply with no content (an error, a refusal or 416) and closes after it.
    zResult QueueStatusReply(int32_t status, uint64_t size);
    // Releases the connection without raising the disconnect event.
    void ReleaseQuietly();
    void CheckDeadlines();
    // The host clock's time plus one, so that a stamp of 0 always means "not yet", even
    // at the clock's first moment.
    static uint64_t Stamp();
    zResult OpenOwnOutput(const class CHTTPResponseHead& head);

    CChunkedReader chunkReader;
    int32_t failureReported = 0;
    int32_t errorReported = 0;
    int32_t stopReading = 0;
    int32_t endState = 0;  // the state a rejection left, kept when the peer closes later
    int32_t closeAfterSend = 0;
    uint64_t startedAt = 0;
    uint64_t lastActivity = 0;
    uint64_t releasedAt = 0;
    int32_t hasRangeRequest = 0;
    zCString rangeValue;
};

// Starts and stops the network stack for the process; both always 0.
zResult InitOpenTransport();
zResult CloseOpenTransport();
