/*
 * Drives the client's GET and the timing, sending and ending of an exchange for client and server
 * alike. Get and GetByAddress queue the whole request through SendRequest and only then start
 * connecting; the bytes wait in sendQueue until a Poll finds canSend set. Poll runs the base
 * socket, then CheckDeadlines, then one send, so a session that isn't polled neither sends nor
 * times out. The stamps startedAt, lastActivity and releasedAt feed the deadlines, and done stops
 * both the deadline checks and further sending.
 */
#include "framework/Network/CHTTPSession.h"

#include <cstring>

#include "framework/Network/CResolver.h"
#include "framework/Network/http/CHTTPHeaders.h"
#include "framework/core/base/zError.h"
#include "framework/core/stream/zCStream.h"
#include "framework/host/clock.h"
#include "framework/host/net.h"

namespace {

int32_t SpareHandler(int64_t, int64_t, void*) { return 0; }

// The connect event carries its result in the second argument, while the data and disconnect
// events below carry theirs in the first.
int32_t ConnectHandler(int64_t, int64_t lastResult, void* context) {
    return static_cast<CHTTPSession*>(context)->OnConnectEvent(int32_t(lastResult));
}

int32_t ListenHandler(int64_t, int64_t, void* context) { return static_cast<CHTTPSession*>(context)->Accept(); }

// The accepted session arrives as an integer event argument and is cast straight back, so the
// value must have been made from a CHTTPSession pointer.
int32_t AcceptCompleteHandler(int64_t accepted, int64_t, void* context) {
    return CHTTPSession::OnAccepted(reinterpret_cast<CHTTPSession*>(intptr_t(accepted)),
                                    static_cast<CHTTPSession*>(context));
}

int32_t DataHandler(int64_t lastResult, int64_t, void* context) {
    return static_cast<CHTTPSession*>(context)->OnData(int32_t(lastResult));
}

int32_t DisconnectHandler(int64_t lastResult, int64_t, void* context) {
    return static_cast<CHTTPSession*>(context)->OnDisconnectEvent(int32_t(lastResult));
}

// A limit of 0 means no deadline and a since of 0 means the wait has not begun; neither expires.
// With since 1 and limit 10000000, the first expired moment is 10000001.
bool Expired(uint64_t since, uint64_t limit, uint64_t now) { return limit && since && now - since >= limit; }

}  // namespace

uint64_t CHTTPSession::Stamp() { return host::Microseconds() + 1; }

// only out of memory fails: the text is then left short
CHTTPSession::CHTTPSession() { (void)httpVersion.Assign("1.1"); }

// The session owns stream once it is set, so whoever supplied it must not delete it as well.
CHTTPSession::~CHTTPSession() {
    delete stream;
    stream = nullptr;
}

void CHTTPSession::InstallHandlers() {
    SetHandler(kSpareHandler0, SpareHandler, this);
    SetHandler(kBindCompleteProc, SpareHandler, this);
    SetHandler(kAcceptCompleteProc, AcceptCompleteHandler, this);
    SetHandler(kConnectProc, ConnectHandler, this);
    SetHandler(kListenProc, ListenHandler, this);
    SetHandler(kDataProc, DataHandler, this);
    SetHandler(kSpareHandler6, SpareHandler, this);
    SetHandler(kDisconnectProc, DisconnectHandler, this);
}

zResult CHTTPSession::Get(int32_t client, const zCString& hostAndPort, const zCString& path, const zCString& folder,
                          const zCString& fileName, uint64_t rangeStart) {
    serving = client ? 0 : 1;
    clientMode = client;
    zCString name;
    uint16_t target = 0;
    SplitHostPort(hostAndPort, name, target);
    // target starts at 0, so a 0 here means the text gave no usable port.
    if (target == 0) target = 80;
    if (client) {
        host = name;
        InstallHandlers();
        zResult result = Open(target);
        // The request is checked before any connection starts, so a refused one sends nothing.
        if (result == kSuccess) result = SendRequest(path, folder, fileName, rangeStart);
        if (result != kSuccess) return result;
        // Both stamps are set before connecting, because Expired treats 0 as not begun and the
        // connect deadline would otherwise never fire.
        startedAt = lastActivity = Stamp();
        result = ConnectToHost(name, target);
        if (result != kSuccess) return result;
        port = target;
    }
    if (startedProc) return startedProc(this);
    return kSuccess;
}

zResult CHTTPSession::GetByAddress(int32_t client, uint32_t address, uint16_t portNumber, const zCString& path,
                                   const zCString& folder, const zCString& fileName, uint64_t rangeStart) {
    responseAccepted = 0;
    serving = client ? 0 : 1;
    clientMode = client;
    if (client) {
        // With no name to send, the dotted text of the address becomes the Host header value in
        // BuildRequestHeaders.
        host = AddressToDottedString(address);
        InstallHandlers();
        zResult result = Open(portNumber);
        if (result == kSuccess) result = SendRequest(path, folder, fileName, rangeStart);
        if (result != kSuccess) return result;
        startedAt = lastActivity = Stamp();
        result = Connect(address, portNumber);
        if (result != kSuccess) return result;
        port = portNumber;
    }
    if (startedProc) return startedProc(this);
    return kSuccess;
}

// The request is built in a local string and the queue is touched only after every check has
// passed, so a refused request leaves the queued bytes as they were. The "GET" and path written
// here have no version yet: the first header pair supplies it and ends the line.
zResult CHTTPSession::SendRequest(const zCString& path, const zCString& folderPath, const zCString& fileName,
                                  uint64_t rangeStart) {
    SetLocalFileName(fileName);
    folder = folderPath;
    finishedReported = 0;
    // only out of memory fails: the text is then left short
    if (userAgent.Length() == 0) (void)userAgent.Assign("Zorvik HTTP");
    std::string text = "GET ";
    // A space in the path would end the request target early and turn the rest into part of the
    // version field.
    if (path.Find(zCString(" ")) >= 0 || !AppendASCII(text, path)) return kBadParameter;
    text += ' ';
    zCArray<zCString> names;
    zCArray<zCString> values;
    zResult result = BuildRequestHeaders(names, values, rangeStart);
    if (result == kSuccess) result = ComposeHeaders(names, values, text);
    if (result != kSuccess) return result;
    // Drops what an earlier request left unsent, so the new request starts the queue.
    sendQueue.Resize(0, 0);
    result = AppendToSendQueue(text.data(), uint32_t(text.size()));
    if (result != kSuccess) return result;
    requestedRangeStart = rangeStart;
    serving = 0;
    clientMode = 1;
    if (requestSentProc) {
        zCString copy;
        AssignLatin1(copy, text.data(), int64_t(text.size()));
        (void)requestSentProc(this, copy);  // an observer only: its answer changes nothing
    }
    return kSuccess;
}

// Fills two parallel arrays, in which names carry their own colon. The first pair is no header:
// "HTTP/1.1" with an empty value completes the request line, so path "/a" gives "GET /a HTTP/1.1".
// It must stay first.
zResult CHTTPSession::BuildRequestHeaders(zCArray<zCString>& names, zCArray<zCString>& values, uint64_t rangeStart) {
    auto add = [&](const zCString& name, const zCString& value) {
        return names.Add(name) == kSuccess && values.Add(value) == kSuccess;
    };
    zCString version("HTTP/");
    version += httpVersion;
    zCString range;
    // A start of 500 gives "bytes=500-", meaning from byte 500 to the end; a start of 0 sends no
    // Range header.
    if (rangeStart) range.Format(u"bytes=%llu-", static_cast<unsigned long long>(rangeStart));
    bool ok = add(version, zCString("")) && add(zCString("Host:"), host) && add(zCString("User-Agent:"), userAgent) &&
              add(zCString("Connection:"), zCString("close")) && add(zCString("Accept-Encoding:"), zCString(""));
    if (ok && rangeStart) ok = add(zCString("Range:"), range);
    if (!ok) return kOutOfMemory;
    // The callback runs last and gets the arrays themselves, so it can add, change or remove
    // pairs, the version pair included.
    if (requestHeadersProc) return requestHeadersProc(names, values, requestHeadersContext);
    return kSuccess;
}

zResult CHTTPSession::ComposeHeaders(const zCArray<zCString>& names, const zCArray<zCString>& values,
                                     std::string& text) {
    // The request headers callback can leave the arrays uneven, and indexing values by names.size
    // would then read past the end.
    if (names.size != values.size) return kGenericFailure;
    for (int32_t i = 0; i < names.size; ++i) {
        if (!AppendASCII(text, names.data[i])) return kBadParameter;
        // An empty value adds no trailing space, which keeps the version pair a well-formed end to
        // the request line.
        if (values.data[i].Length()) {
            text += ' ';
            if (!AppendASCII(text, values.data[i], true)) return kBadParameter;
        }
        text += "\r\n";
    }
    text += "\r\n";
    return kSuccess;
}

// Keeps the given name untouched beside the cleaned one. For example, "a/b:c" is stored as "a_b_c"
// in localFileName, so it names one file and no folder.
void CHTTPSession::SetLocalFileName(const zCString& name) {
    fileNameAsGiven = name;
    localFileName = name;
    for (char16_t c : {u'*', u'?', u'\\', u'/', u':'}) localFileName.ReplaceChar(c, u'_');
}

zResult CHTTPSession::AppendToSendQueue(const char* bytes, uint32_t count) {
    // Read before Resize changes the count, since this is where the new bytes go: 20 bytes added
    // to 100 are copied to offset 100.
    uint32_t old = sendQueue.count;
    if (count == 0) return kSuccess;
    if (!sendQueue.Resize(old + count, 0)) return kOutOfMemory;
    std::memcpy(sendQueue.data + old, bytes, count);
    return kSuccess;
}

zResult CHTTPSession::WriteBody(const char* bytes, int64_t count) {
    if (count <= 0) return kSuccess;
    if (stream) return stream->WriteBytes(bytes, int32_t(count));
    return body.WriteBytes(bytes, int32_t(count));
}

zResult CHTTPSession::Close() {
    zResult result = Disconnect();
    if (result == kSuccess) done = 1;
    return result;
}

// Shuts the connection down but keeps the endpoint open, so the peer's close can still be seen.
// Repeated calls do no second shutdown and keep the first releasedAt, so they can't prolong the
// wait that IsFinished measures.
void CHTTPSession::ReleaseQuietly() {
    if (endpoint >= 0 && !localReleased) host::GetNet().Shutdown(endpoint);
    localReleased = 1;
    moreData = 0;
    if (!releasedAt) releasedAt = Stamp();
}

zResult CHTTPSession::ReportFailure() {
    if (failureReported) return kSuccess;
    // Set before the callback runs, so a callback that leads back here does not report twice.
    failureReported = 1;
    return failureProc ? failureProc(this, failureContext) : kSuccess;
}

zResult CHTTPSession::ReportSessionError() {
    if (errorReported) return kSuccess;
    errorReported = 1;
    return errorProc ? errorProc(this, errorContext) : kSuccess;
}

// The flags are set before ChangeState, whose callback therefore already sees a finished exchange.
// A newState of 0 keeps the current state. The error callback is used only for kError after an
// accepted response; other endings go to the failure callback.
zResult CHTTPSession::Reject(int32_t newState) {
    done = 1;
    stopReading = 1;
    headParsed = 1;
    if (newState) ChangeState(newState);
    endState = state;
    // Nothing more is read or sent: the connection goes at once, so a peer still
    // sending learns it instead of waiting on us.
    ReleaseQuietly();
    // Comes after ReleaseQuietly, which needs the endpoint for its shutdown; -1 marks it as gone
    // for later calls.
    if (endpoint >= 0) {
        host::GetNet().Close(endpoint);
        endpoint = -1;
    }
    return newState == kError && responseAccepted ? ReportSessionError() : ReportFailure();
}

void CHTTPSession::CheckDeadlines() {
    if (done || timedOut) return;
    uint64_t now = Stamp();
    bool expired = false;
    if (clientMode) {
        // Until the connection stands, the connect limit applies and the idle limit does not;
        // afterwards they swap. The overall limit covers both phases.
        bool waitingForConnection = state == kIdle || state == kConnecting;
        expired = Expired(startedAt, overallTimeout, now) ||
                  (waitingForConnection && Expired(startedAt, connectTimeout, now)) ||
                  (!waitingForConnection && Expired(lastActivity, idleTimeout, now));
    } else if (serving && state == kConnected) {
        // A nonzero replyStatus means a reply is already queued, so the limit on sending the
        // request no longer applies.
        expired = replyStatus == 0 && Expired(startedAt, requestTimeout, now);
        if (expired) {
            // A client too slow to send its request is told so.
            timedOut = 1;
            (void)QueueStatusReply(408, 0);  // best effort: the client is going anyway
            return;
        }
    }
    if (!expired) return;
    timedOut = 1;
    lastResult = -kNetworkError;
    // A lookup still pending would otherwise call back into this session after it has ended.
    theResolver.CancelFor(this);
    (void)Reject(responseAccepted ? kError : kFailed);  // the time-out is the outcome: the session state tells it
}

zResult CHTTPSession::Poll() {
    zResult result = CTCPSocket::Poll();
    if (result != kSuccess) return result;
    CheckDeadlines();
    if (!canSend || done || sendQueue.count == 0) return kSuccess;
    uint32_t count = sendQueue.count;
    result = Send(count, sendQueue);
    // The queue is kept, so the next poll tries the same bytes again.
    if (result == kQuietStop) return kSuccess;
    if (result != kSuccess) {
        if (errorProc) {
            result = ReportSessionError();
            if (result != kSuccess) return result;
        }
        done = 1;
        return kSuccess;
    }
    if (sendQueue.count) return kSuccess;  // the rest goes when the socket takes more
    // Tested before the refill below, so a reply marked to close ends here without asking for more
    // content.
    if (closeAfterSend) {
        done = 1;
        ReleaseQuietly();
        return kSuccess;
    }
    if (serving && headersDone) {
        // Reached only with an empty queue, so content is refilled after the previous piece has
        // gone out in full.
        result = FillSendQueue();
        if (done && sendQueue.count == 0) ReleaseQuietly();
        return result;
    }
    return kSuccess;
}

// The base class stores the state first, so the callback reads the new one. Its failure is only
// reported, since this method has no result to return.
void CHTTPSession::ChangeState(int32_t newState) {
    CTCPSocket::ChangeState(newState);
    if (!stateChangeProc) return;
    zResult result = stateChangeProc(this);
    if (result != kSuccess) ::ReportError(result, "HTTP session failed state change callback - CHTTPSession::ChangeState");
}

// Returns a full session, as AcceptCompleteHandler casts accepted sockets to CHTTPSession.
CTCPSocket* CHTTPSession::CreateNew() { return new CHTTPSession; }

int32_t CHTTPSession::IsFinished() {
    // The time limit below applies to servers only and counts from releasedAt; a requestTimeout of
    // 0 turns it off.
    if (CTCPSocket::IsFinished()) return 1;
    // A served client that never closes is let go after the request time.
    return !clientMode && releasedAt && Expired(releasedAt, requestTimeout, Stamp());
}

zResult CHTTPSession::OnResolved(const zCString& name, uint32_t address, intptr_t context) {
    if (address) return CTCPSocket::OnResolved(name, address, context);
    // Set before the base class handles the failure, so its handlers meet a session that is
    // already over and CheckDeadlines returns at once.
    done = 1;
    stopReading = 1;
    headParsed = 1;
    endState = kFailed;
    // Never connected: the endpoint goes, so no poll senses anything of it.
    ReleaseQuietly();
    if (endpoint >= 0) {
        host::GetNet().Close(endpoint);
        endpoint = -1;
    }
    return CTCPSocket::OnResolved(name, address, context);
}

// Judges the outcome by state, not by the argument. On success the idle time restarts, so 25
// seconds spent connecting do not count towards the 60-second idle limit.
zResult CHTTPSession::OnConnectEvent(int32_t) {
    if (state == kFailed) {
        done = 1;
        return ReportFailure();
    }
    lastActivity = Stamp();
    return kSuccess;
}

zResult InitOpenTransport() {
    host::GetNet();
    return kSuccess;
}

zResult CloseOpenTransport() { return kSuccess; }
