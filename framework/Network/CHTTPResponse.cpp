// The client half of a session after the request went out: the response head, the
// output, the body (plain or chunked), and the end of the transfer.

#include <cstring>
#include <new>
#include <utility>

#include "framework/FileIO/zCFRef.h"
#include "framework/FileIO/zFileHelpers.h"
#include "framework/Network/CHTTPSession.h"
#include "framework/Network/http/CHTTPHeaders.h"
#include "framework/Network/http/CHTTPResponseHead.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/base/zError.h"
#include "framework/core/stream/zCFile.h"

namespace {

zResult WriteChunkData(void* context, const char* bytes, int64_t count) {
    return static_cast<CHTTPSession*>(context)->WriteBody(bytes, count);
}

const char* ReceivedBytes(zCMemFile& buffer) {
    CMemBlock* block = buffer.GetBlock();
    return block ? reinterpret_cast<const char*>(block->data) : nullptr;
}

}  // namespace

zResult CHTTPSession::OnData(int32_t) {
    if (stopReading) return kSuccess;
    CMemBlockT<char> block(kReadPiece + 2, 1);
    if (!block.data) return kOutOfMemory;
    uint32_t count = kReadPiece;
    zResult result = Receive(count, block);
    if (result != kSuccess) return result;
    if (count > kReadPiece) count = 0;
    lastActivity = Stamp();
    if (dataTapProc) (void)dataTapProc(this, block, count);  // a tap only watches: its answer changes nothing
    if (!clientMode) {
        // A request is read once; what a client sends after it is not looked at.
        if (headParsed) return kSuccess;
        (void)receiveBuffer.SeekToEnd();  // a memory buffer seeks anywhere within it
        result = receiveBuffer.WriteBytes(block.data, int32_t(count));
        if (result != kSuccess) return result;
        return ParseRequest();
    }
    (void)receiveBuffer.SeekToEnd();  // a memory buffer seeks anywhere within it
    result = receiveBuffer.WriteBytes(block.data, int32_t(count));
    if (result != kSuccess) return result;
    if (headersDone) return OnBody();
    if (headParsed) {
        // Accepted without a body to read: what follows is not kept.
        (void)KeepReceivedFrom(receiveBuffer.GetSize());  // keeping nothing cannot fail
        return kSuccess;
    }
    result = ParseResponse();
    if (result != kSuccess && !done) {
        // No status could be judged: as if the peer had closed before answering.
        zResult reported = Reject(kFailed);
        if (reported != kSuccess) result = reported;
    }
    return result;
}

zResult CHTTPSession::KeepReceivedFrom(int64_t from) {
    int64_t length = receiveBuffer.GetSize();
    if (from > length) from = length;
    CMemBlockT<char> rest(uint32_t(length - from), 0);
    if (length > from) {
        if (!rest.data) return kOutOfMemory;
        std::memcpy(rest.data, ReceivedBytes(receiveBuffer) + from, size_t(length - from));
    }
    // Back to a fresh 2,048-byte buffer, so a long transfer never keeps a large one.
    receiveBuffer.~zCMemFile();
    new (&receiveBuffer) zCMemFile;
    return rest.count ? receiveBuffer.WriteBytes(rest.data, int32_t(rest.count)) : kSuccess;
}

zResult CHTTPSession::ParseResponse() {
    const char* bytes = ReceivedBytes(receiveBuffer);
    int64_t length = receiveBuffer.GetSize();
    int64_t end = bytes ? FindHeaderEnd(bytes, length) : 0;
    if (end == 0) return kSuccess;
    headParsed = 1;
    if (end < 0) return kGenericFailure;  // a head larger than any real server sends
    CHTTPResponseHead head;
    zResult result = head.Parse(bytes, end);
    if (result != kSuccess) return result;
    if (head.code != 200 && head.code != 206) {
        (void)Reject(kError);  // the refusal is the outcome: the session state tells it
        return kSuccess;
    }
    // Headers this session does not know or cannot read are passed over, as a client should.
    for (int32_t i = 0; i < head.names.size; ++i) (void)ParseResponseHeader(head.names.data[i], head.values.data[i]);
    if (!head.IsAcceptable(requestedRangeStart)) {
        (void)Reject(kError);  // the refusal is the outcome: the session state tells it
        return kSuccess;
    }
    // Each body length is taken from the one header that defines it for this answer.
    chunked = head.chunked;
    expected = head.code == 206 ? head.rangeTotal : (!head.chunked && head.hasLength ? head.contentLength : 0);
    responseAccepted = 1;
    if (headersReceivedProc && headersReceivedProc(head.names, head.values, headersReceivedContext) != kSuccess) {
        done = 1;
        return kSuccess;
    }
    if (!readUntilClose && expected == 0) return kSuccess;
    if (localFileName.Length() == 0) {
        received = 0;
    } else {
        result = OpenOwnOutput(head);
        if (result != kSuccess) {
            // Nowhere to put the body: the transfer ends here, reported as a failure.
            ChangeState(kError);
            (void)Reject(0);  // the open failure is the one reported
            return result;
        }
    }
    headersDone = 1;
    result = KeepReceivedFrom(end);
    if (result != kSuccess) return result;
    return OnBody();
}

zResult CHTTPSession::OpenOwnOutput(const CHTTPResponseHead& head) {
    bool resume = head.code == 206;
    bool restart = head.code == 200 && requestedRangeStart != 0;
    if (openOutputProc) {
        zResult result =
            openOutputProc(this, zCString(folder), localFileName, expected, &stream, openOutputContext);
        if (result != kSuccess) return result;
        if (stream) {
            received = uint64_t(stream->GetLength64());
            if (resume || restart) {
                // The body lands where the answer says it starts: behind the bytes already
                // there for a partial answer, at the start for a whole one.
                received = resume ? head.rangeFirst : 0;
                // A body written anywhere else would spoil the file: a failed seek ends the transfer.
                result = stream->Seek(int64_t(received));
                if (result != kSuccess) return result;
            }
            return kSuccess;
        }
    }
    if (stream) return kSuccess;
    zCString path = folder;
    path.ReplaceChar(u':', u'/');
    // A path cut short for want of memory would name the folder, or another file.
    if (path.Length() && path[path.Length() - 1] != '/')
        if (const zResult appended = path.Append(zCString("/")); appended != kSuccess) return appended;
    if (const zResult appended = path.Append(localFileName); appended != kSuccess) return appended;
    zCFile* file = new zCFile;
    if (!file) return kOutOfMemory;
    zCFRef reference(path);
    // A reference that names no file would have the user pick one in the save dialog.
    zResult result =
        SaveOrChooseFile(*file, reference, nullptr, resume ? zCFile::kWriteExisting : zCFile::kWriteTruncate);
    if (result == kSuccess && resume) result = file->Seek(int64_t(head.rangeFirst));
    if (result != kSuccess) {
        delete file;
        return result;
    }
    stream = file;
    received = resume ? head.rangeFirst : 0;
    return kSuccess;
}

zResult CHTTPSession::ParseResponseHeader(const zCString& name, const zCString& value) {
    if (name.Equals("CONTENT-TYPE")) {
        contentType = value;
    } else if (name.Equals("CONTENT-LENGTH")) {
        uint64_t length = 0;
        if (expected == 0 && ParseDecimal64(value, &length)) expected = length;
    } else if (name.Equals("CONTENT-RANGE")) {
        CHTTPResponseHead head;
        head.ApplyHeader(name, value);
        if (head.hasRange) {
            rangeFirst = head.rangeFirst;
            rangeLast = head.rangeLast;
            expected = head.rangeTotal;
        } else {
            rangeFirst = rangeLast = expected = 0;
        }
    } else if (name.Equals("TRANSFER-ENCODING")) {
        zCString coding = value;
        coding.MakeUpper();
        if (coding.Equals("CHUNKED")) chunked = 1;
    }
    return kSuccess;
}

void CHTTPSession::ReportProgress(zResult* result) {
    if (!progressProc || expected == 0) return;
    uint64_t shown = received >= expected ? 1000u : received * 1000u / expected;
    uint32_t progress = uint32_t(shown);
    if (progress == lastProgress) return;
    zResult r = progressProc(this, int32_t(progress), progressContext);
    if (r != kSuccess && *result == kSuccess) *result = r;
    lastProgress = progress;
}

zResult CHTTPSession::OnBody() {
    int64_t n = receiveBuffer.GetSize();
    if (n == 0 || stopReading) return kSuccess;
    const char* bytes = ReceivedBytes(receiveBuffer);
    zResult result = kSuccess;
    if (chunked) {
        if (chunkReader.IsComplete()) return KeepReceivedFrom(n);
        uint64_t before = chunkReader.DataBytes();
        result = chunkReader.Feed(bytes, n, WriteChunkData, this);
        received += chunkReader.DataBytes() - before;
        // Only out of memory fails, and the feed failure below ends the transfer anyway.
        (void)KeepReceivedFrom(n);
        if (result != kSuccess) {
            (void)Reject(kError);  // the feed failure is the one reported
            return result;
        }
        ReportProgress(&result);
        if (result != kSuccess) return result;
        return chunkReader.IsComplete() ? OnDownloadFinished() : kSuccess;
    }
    if (expected && received + uint64_t(n) > expected) {
        // More than announced: the length or the body is wrong, and either spoils the file.
        (void)KeepReceivedFrom(n);  // everything received is dropped: nothing kept, nothing can fail
        (void)Reject(kError);  // the bad length is the one reported
        return kInvalidFile;
    }
    result = WriteBody(bytes, n);
    if (result != kSuccess) {
        (void)Reject(kError);  // the write failure is the one reported
        return result;
    }
    (void)KeepReceivedFrom(n);  // everything received is consumed: nothing kept, nothing can fail
    received += uint64_t(n);
    ReportProgress(&result);
    if (result != kSuccess) return result;
    if (received < expected || readUntilClose) return kSuccess;
    return OnDownloadFinished();
}

zResult CHTTPSession::OnDownloadFinished() {
    delete stream;
    stream = nullptr;
    done = 1;
    if (clientMode && finishedProc && !finishedReported) {
        finishedReported = 1;
        int32_t complete = chunked ? (chunkReader.IsComplete() ? 1 : 0) : (received >= expected ? 1 : 0);
        zResult result = finishedProc(this, zCString(folder), zCString(localFileName), complete,
                                      uint32_t(received & 0xFFFFFFFFu), finishedContext);
        if (result != kSuccess) ::ReportError(result, "Download finished callback failed.");
    }
    return kSuccess;
}

zResult CHTTPSession::OnDisconnectEvent(int32_t) {
    done = 1;
    if (!clientMode) return kSuccess;
    if (stopReading) {
        // Ended already (rejected, failed or timed out): the close does not change the verdict.
        if (endState && state != endState) ChangeState(endState);
        return kSuccess;
    }
    if (!responseAccepted) {
        ChangeState(kFailed);
        return kSuccess;
    }
    delete stream;
    stream = nullptr;
    bool shortChunked = chunked && headersDone && !chunkReader.IsComplete();
    if (readUntilClose && !shortChunked) {
        (void)OnDownloadFinished();  // it only reports success; the finish callback reports its own failure
        ChangeState(kClosed);
        return kSuccess;
    }
    if (!shortChunked && received >= expected) {
        ChangeState(kClosed);
        if (finishedProc) (void)OnDownloadFinished();  // as above
        return kSuccess;
    }
    ChangeState(kError);
    return ReportSessionError();
}
