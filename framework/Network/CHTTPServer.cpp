// The server half of a session: one GET on an accepted connection, answered with
// "HTTP/1.1 <code>" and the content (whole, or the exact range asked for), then closed.

#include <cstring>

#include "framework/Network/CHTTPSession.h"
#include "framework/Network/http/CHTTPHeaders.h"
#include "framework/Network/http/CHTTPRequestHead.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCStream.h"

namespace {

const char* ReasonPhrase(int32_t status) {
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 416: return "Range Not Satisfiable";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    default: return "Error";
    }
}

// The line goes into the header lists as a name with an empty value, ahead of the real headers.
zCString StatusLine(int32_t status) {
    zCString line;
    line.Format(u"HTTP/1.1 %d %s", int(status), ReasonPhrase(status));
    return line;
}

zCString Decimal(uint64_t value) {
    zCString text;
    // The cast makes the argument match %llu where uint64_t is a different type, such as unsigned
    // long.
    text.Format(u"%llu", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

// Prepares a newly accepted session to answer as its listener would. The listener's acceptProc is
// asked first, and any result but success is returned before anything is copied.
zResult CHTTPSession::OnAccepted(CHTTPSession* session, CHTTPSession* listener) {
    if (!session || !listener) return kBadParameter;
    if (listener->acceptProc) {
        zResult result = listener->acceptProc(listener, session);
        if (result != kSuccess) return result;
    }
    // Copied after acceptProc ran, so whatever it set in these fields of the session is
    // overwritten. Contexts are copied as plain pointers: with CHTTPFolderServer that is the
    // server object, which must outlive the sessions using it.
    session->serveRequestProc = listener->serveRequestProc;
    session->serveRequestContext = listener->serveRequestContext;
    session->rawRequestProc = listener->rawRequestProc;
    session->rawRequestContext = listener->rawRequestContext;
    session->replyBodyProc = listener->replyBodyProc;
    session->replyBodyContext = listener->replyBodyContext;
    session->progressProc = listener->progressProc;
    session->progressContext = listener->progressContext;
    session->openOutputProc = listener->openOutputProc;
    session->openOutputContext = listener->openOutputContext;
    session->finishedProc = listener->finishedProc;
    session->finishedContext = listener->finishedContext;
    session->failureProc = listener->failureProc;
    session->failureContext = listener->failureContext;
    session->errorProc = listener->errorProc;
    session->errorContext = listener->errorContext;
    session->acceptProc = listener->acceptProc;
    session->startedProc = listener->startedProc;
    session->stateChangeProc = listener->stateChangeProc;
    session->headersReceivedProc = listener->headersReceivedProc;
    session->headersReceivedContext = listener->headersReceivedContext;
    session->replyHeadersProc = listener->replyHeadersProc;
    session->replyHeadersContext = listener->replyHeadersContext;
    session->requestTimeout = listener->requestTimeout;
    session->startedAt = Stamp();
    return session->GetByAddress(0, session->remoteAddress, session->remotePort, zCString(""), zCString(""),
                                 zCString(""), 0);
}

// OnData calls this after each piece received until the head is complete. FindHeaderEnd gives 0
// while more bytes are needed, a negative value for an oversized head, otherwise the head's
// length.
zResult CHTTPSession::ParseRequest() {
    CMemBlock* block = receiveBuffer.GetBlock();
    const char* bytes = block ? reinterpret_cast<const char*>(block->data) : nullptr;
    int64_t length = receiveBuffer.GetSize();
    int64_t end = bytes ? FindHeaderEnd(bytes, length) : 0;
    if (end == 0) return kSuccess;
    // Set before any answer is chosen, so that OnData ignores later bytes and no request is
    // answered twice, whichever way this method returns.
    headParsed = 1;
    if (end < 0) return QueueStatusReply(431, 0);
    // The raw handler sees the bytes before they are parsed. When it sets handled, this method
    // neither parses the head nor queues a reply.
    if (rawRequestProc) {
        int32_t handled = 0;
        zResult result = rawRequestProc(receiveBuffer, this, &handled, rawRequestContext);
        if (result != kSuccess) return result;
        if (handled) return kSuccess;
    }
    CHTTPRequestHead head;
    int32_t verdict = head.Parse(bytes, end);
    // A verdict other than kRequestOK is itself the HTTP status to send.
    if (verdict != CHTTPRequestHead::kRequestOK) return QueueStatusReply(verdict, 0);
    localFileName = head.name;
    fileNameAsGiven = head.name;
    // Headers this server does not know or cannot read are passed over.
    for (int32_t i = 0; i < head.names.size; ++i) (void)ParseRequestHeader(head.names.data[i], head.values.data[i]);
    // The server's observer only watches: its answer changes nothing.
    if (headersReceivedProc) (void)headersReceivedProc(head.names, head.values, headersReceivedContext);
    return SendReply();
}

zResult CHTTPSession::ParseRequestHeader(const zCString& name, const zCString& value) {
    // The range is only stored here, since it cannot be resolved until SendReply knows the
    // content's size. If the header is repeated, the last value counts.
    if (name.Equals("RANGE")) {
        hasRangeRequest = 1;
        rangeValue = value;
    } else if (name.Equals("USER-AGENT")) {
        userAgent = value;
    }
    return kSuccess;
}

zResult CHTTPSession::QueueStatusReply(int32_t status, uint64_t size) {
    zCArray<zCString> names;
    zCArray<zCString> values;
    auto add = [&](const zCString& name, const zCString& value) {
        // Names and values are matched by index, so both additions must succeed for the lists to
        // be usable.
        return names.Add(name) == kSuccess && values.Add(value) == kSuccess;
    };
    bool ok = add(StatusLine(status), zCString("")) && add(zCString("Server:"), zCString("Zorvik HTTP")) &&
              add(zCString("Content-length:"), zCString("0"));
    if (ok && status == 416) {
        zCString range("bytes */");
        ok = range.Append(Decimal(size)) == kSuccess && add(zCString("Content-Range:"), range);
    }
    if (ok) ok = add(zCString("Connection:"), zCString("close"));
    if (!ok) return kOutOfMemory;
    std::string text;
    zResult result = ComposeHeaders(names, values, text);
    if (result != kSuccess) return result;
    // The session is changed only once the new header text exists; an earlier failure leaves its
    // queue and stream as they were. The stream is deleted here, so callers must not use it
    // afterwards.
    sendQueue.Resize(0, 0);
    replyStatus = status;
    headersDone = 1;
    closeAfterSend = 1;
    delete stream;
    stream = nullptr;
    return AppendToSendQueue(text.data(), uint32_t(text.size()));
}

// Chooses the content, settles the range and queues the headers. The content itself is read later,
// piece by piece, by FillSendQueue.
zResult CHTTPSession::SendReply() {
    // The file name gives a first guess at whether the content is text; serveRequestProc gets a
    // pointer to it and may overrule it.
    int32_t text = IsTextFileName(localFileName);
    fileNameAsGiven = localFileName;
    zCStream* source = nullptr;
    int32_t refuse = 0;
    zCString outText;
    if (!serveRequestProc) return QueueStatusReply(404, 0);
    zResult result = serveRequestProc(zCString(localFileName), serveRequestContext, this, &source, &text, &refuse,
                                      &outText);
    // A source may have been set even though the request failed or was refused. It does not belong
    // to the session yet, so it is deleted here. A refusal is answered with 403, any other failure
    // with 404.
    if (result != kSuccess || refuse) {
        delete source;
        return QueueStatusReply(refuse ? 403 : 404, 0);
    }
    int32_t binary = text ? 0 : 1;
    uint64_t size = 0;
    // Success without a stream means the content comes from replyBodyProc, which fills the
    // session's memory buffer instead.
    if (!source) {
        if (!replyBodyProc) return QueueStatusReply(500, 0);
        result = replyBodyProc(body, &binary, replyBodyContext);
        if (result != kSuccess || !body.GetBlock()) {
            (void)QueueStatusReply(500, 0);  // best effort: the body failure is the one reported
            return result != kSuccess ? result : kInvalidFile;
        }
        size = uint64_t(body.GetSize());
        (void)body.Seek(0);  // a memory buffer seeks to its start
    } else {
        int64_t length = source->GetLength64();
        size = length > 0 ? uint64_t(length) : 0;
    }
    // From here the session owns the source, and the QueueStatusReply calls below release it.
    stream = source;
    contentSize = expected = size;
    uint64_t first = 0;
    // Empty content keeps last at 0, as size - 1 would wrap to the largest 64-bit value.
    uint64_t last = size ? size - 1 : 0;
    // 0 sends the whole content, 1 the range now in first and last, and 2 means the range cannot
    // be met.
    int32_t range = hasRangeRequest ? ResolveByteRange(rangeValue, size, &first, &last) : 0;
    if (range == 2) return QueueStatusReply(416, size);
    int32_t status = range == 1 ? 206 : 200;
    // rangeLast is the end of what is sent, exclusive.
    rangeFirst = range == 1 ? first : 0;
    // The end is kept exclusive so that the length is a plain difference. Bytes 200 to 299 of 1000
    // give rangeFirst 200, rangeLast 300, a length of 100 and the header "bytes 200-299/1000".
    rangeLast = range == 1 ? last + 1 : size;
    zCArray<zCString> names;
    zCArray<zCString> values;
    auto add = [&](const zCString& name, const zCString& value) {
        return names.Add(name) == kSuccess && values.Add(value) == kSuccess;
    };
    bool ok = add(StatusLine(status), zCString("")) && add(zCString("Server:"), zCString("Zorvik HTTP")) &&
              add(zCString("Content-type:"), zCString(binary ? "application/binary" : "text/html")) &&
              add(zCString("Content-length:"), Decimal(rangeLast - rangeFirst));
    if (ok && range == 1) {
        zCString value("bytes ");
        value += Decimal(rangeFirst);
        value += zCString("-");
        value += Decimal(rangeLast - 1);
        value += zCString("/");
        value += Decimal(size);
        ok = add(zCString("Content-Range:"), value);
    }
    if (ok) ok = add(zCString("Connection:"), zCString("close"));
    if (!ok) return kOutOfMemory;
    // Runs once the standard headers are listed but before they become text. A failure here can
    // still become a clean 500, because nothing of this reply has been queued.
    if (replyHeadersProc) {
        result = replyHeadersProc(names, values, replyHeadersContext);
        if (result != kSuccess) return QueueStatusReply(500, 0);
    }
    std::string header;
    result = ComposeHeaders(names, values, header);
    if (result != kSuccess) return QueueStatusReply(500, 0);
    sendQueue.Resize(0, 0);
    result = AppendToSendQueue(header.data(), uint32_t(header.size()));
    if (result != kSuccess) return result;
    replyStatus = status;
    headersDone = 1;
    serving = 1;
    if (stream) {
        result = stream->Seek(int64_t(rangeFirst));
    } else {
        result = body.Seek(int64_t(rangeFirst));
    }
    // While serving, received is the read position in the whole content, not a count of bytes
    // sent. As expected is the full size, a range starting at 500 of 1000 begins its progress at
    // half.
    received = rangeFirst;
    return result;
}

zResult CHTTPSession::FillSendQueue() {
    // A new piece is read only when the queue is empty, so at most one piece of content is held in
    // memory.
    if (!headersDone || sendQueue.count) return kSuccess;
    zCStream* source = stream ? stream : static_cast<zCStream*>(&body);
    if (!stream && !body.GetBlock()) return kInvalidFile;
    // Reached only after the last piece has left the queue, so done is never set with content
    // still waiting there. Empty content ends here at once, after its headers are gone.
    if (received >= rangeLast) {
        done = 1;
        return kSuccess;
    }
    uint64_t left = rangeLast - received;
    // The comparison is made in 64 bits before narrowing, so a remainder beyond 4 GB is not cut
    // short. The last piece is just what is left and never runs past rangeLast.
    uint32_t piece = left < kSendPiece ? uint32_t(left) : kSendPiece;
    if (!sendQueue.Resize(piece, 0)) return kOutOfMemory;
    zResult result = source->ReadBytes(sendQueue.data, int32_t(piece));
    if (result != kSuccess) {
        // The content changed under the reply: the length sent can no longer be kept.
        sendQueue.Resize(0, 0);
        done = 1;
        return result;
    }
    received += piece;
    result = kSuccess;
    // A failing progress callback becomes this method's result, although the piece just read stays
    // in the queue and is already counted in received.
    ReportProgress(&result);
    return result;
}
