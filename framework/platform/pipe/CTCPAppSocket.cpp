/*
 * Carries framed messages over one TCP connection, and serves as the listener that accepts such
 * connections. Going out, QueueMessage puts a header before a payload and queues both, and Poll
 * moves one message at a time onto the wire through PrepareNextPiece. Coming in, OnDataAvailable
 * hands its read to TakeBytes, which loops over ParseHeader, ContinuePayload and DeliverMessage
 * until the bytes run out. Fail marks the socket closed, and the owning CAppPipe deletes it later.
 * The receiving handlers leave a failure in handlerResult_ for Poll to return.
 */
#include "framework/platform/pipe/CTCPAppSocket.h"

#include <cstdlib>
#include <cstring>

#include "framework/core/base/zError.h"
#include "framework/core/stream/zCStream.h"
#include "framework/host/instance.h"
#include "framework/host/net.h"
#include "framework/platform/pipe/CAppPipe.h"

namespace {

// The whole 127.x.x.x block counts: 0x7F000001 >> 24 is 127.
bool IsLoopback(uint32_t address) { return (address >> 24) == 127; }

// Lowest byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01, and
// GetWord reads it back the same way.
void PutWord(unsigned char* at, uint32_t value) {
    for (int32_t i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint32_t GetWord(const unsigned char* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

CTCPAppSocket* Self(void* context) { return static_cast<CTCPAppSocket*>(context); }

}  // namespace

uint16_t PipePort() {
    const char* text = std::getenv("ZORVIK_PIPE_PORT");
    if (!text || !*text) return kPipeDefaultPort;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    // The whole text must be a number in range: "80x" stops at the x and 70000 is too large, so
    // both fall back to the default.
    return *end == 0 && value > 0 && value <= 65535 ? uint16_t(value) : kPipeDefaultPort;
}

CTCPAppSocket::CTCPAppSocket() : piece_(0) {}

CTCPAppSocket::~CTCPAppSocket() {
    // Gives back the reservation of a message cut short; without this the owner's total would stay
    // too high.
    ReleaseHeld();
    for (int32_t i = 0; i < outgoing_.size; ++i) delete outgoing_.data[i];
    outgoing_.RemoveAll();
    delete currentOutgoing_;
}

void CTCPAppSocket::InstallCallbacks() {
    SetHandler(kSpareHandler0, nullptr, this);
    SetHandler(kBindCompleteProc, nullptr, this);
    SetHandler(kSentProc, nullptr, this);
    SetHandler(kAcceptCompleteProc, [](int64_t child, int64_t, void* c) -> int32_t {
        return Self(c)->OnAcceptComplete(reinterpret_cast<CTCPSocket*>(intptr_t(child)));
    }, this);
    SetHandler(kConnectProc, [](int64_t, int64_t, void* c) -> int32_t { return Self(c)->OnConnectResult(); }, this);
    // A name that resolves to nothing fails the way a refused connect does.
    SetHandler(kResolveFailedProc, [](int64_t, int64_t, void* c) -> int32_t { return Self(c)->OnConnectResult(); }, this);
    SetHandler(kListenProc, [](int64_t, int64_t, void* c) -> int32_t { return Self(c)->Accept(); }, this);
    SetHandler(kDataProc, [](int64_t, int64_t, void* c) -> int32_t { return Self(c)->OnDataAvailable(); }, this);
    SetHandler(kDisconnectProc, [](int64_t, int64_t, void* c) -> int32_t { return Self(c)->OnDisconnect(); }, this);
}

zResult CTCPAppSocket::OpenOnPort(uint16_t listenPort) {
    // Handlers go in before the socket opens, so no event can find them unset.
    InstallCallbacks();
    return Open(listenPort);
}

zResult CTCPAppSocket::ConnectToAddress(uint32_t address, uint16_t toPort) {
    if (toPort == 0) toPort = PipePort();
    hostText_ = AddressToDottedString(address);
    zResult result = OpenOnPort(toPort);
    if (result == kSuccess) result = Connect(address, toPort);
    if (result != kSuccess) return result;
    port = toPort;
    hooks.connected.Call(this, toPort);
    return kSuccess;
}

zResult CTCPAppSocket::ConnectToHost(const zCString& hostAndPort) {
    zCString hostName;
    uint16_t toPort = 0;
    SplitHostPort(hostAndPort, hostName, toPort);
    if (toPort == 0) toPort = PipePort();
    hostText_ = hostName;
    zResult result = OpenOnPort(toPort);
    if (result == kSuccess) result = CTCPSocket::ConnectToHost(hostName, toPort);
    if (result != kSuccess) return result;
    port = toPort;
    hooks.connected.Call(this, toPort);
    return kSuccess;
}

void CTCPAppSocket::CloseListener() {
    (void)Disconnect();  // closing: nothing is left to report to
    // A listener's endpoint only takes calls: closing it frees the port at once, where
    // waiting for the owner's next poll would refuse a new listener on the same port.
    if (endpoint >= 0) {
        host::GetNet().Close(endpoint);
        endpoint = -1;
    }
    port = 0;
    closed = 1;
}

zResult CTCPAppSocket::QueueMessage(uint32_t type, zCStream* payload) {
    int64_t length = payload ? payload->GetLength64() : 0;
    if (length < 0) length = 0;
    // The same limit ParseHeader applies on the receiving side, so a larger message is refused
    // here rather than after it was sent.
    if (length > kPipeMaxPayload) return kBadParameter;
    zCMemFile* message = new zCMemFile;
    if (!message || !message->GetBlock() || !message->GetBlock()->data) {
        delete message;
        return kCreateObjectError;
    }
    // Five words: marker, type, marker, payload length, marker. ParseHeader checks the three
    // markers and reads the two values at these same offsets.
    unsigned char header[kPipeHeaderSize];
    PutWord(header, kPipeMarker1);
    PutWord(header + 4, type);
    PutWord(header + 8, kPipeMarker2);
    PutWord(header + 12, uint32_t(length));
    PutWord(header + 16, kPipeMarker3);
    zResult result = message->WriteBytes(header, kPipeHeaderSize);
    if (result == kSuccess && length > 0) {
        // The whole stream travels, wherever its position stands; the position is kept.
        int64_t position = payload->Tell();
        result = payload->Rewind();
        char chunk[4096];
        for (int64_t left = length; result == kSuccess && left > 0;) {
            int32_t n = int32_t(left < int64_t(sizeof chunk) ? left : int64_t(sizeof chunk));
            result = payload->ReadBytes(chunk, n);
            if (result == kSuccess) result = message->WriteBytes(chunk, n);
            left -= n;
        }
        if (position >= 0) (void)payload->Seek(position);  // back to where the caller left it
    }
    // Sending starts from the current position, so the message must stand at its start. Once Add
    // succeeds the queue owns it.
    if (result == kSuccess) result = message->Rewind();
    if (result == kSuccess) result = outgoing_.Add(message);
    if (result != kSuccess) delete message;
    return result;
}

zResult CTCPAppSocket::PrepareNextPiece() {
    // Bytes the last Send left over must go first; replacing them would tear a hole in the stream.
    if (piece_.count) return kSuccess;
    // The message's own read position marks how much has been taken. At its end sending_ drops to
    // 0, which lets Poll start the next message.
    int64_t position = currentOutgoing_ ? currentOutgoing_->Tell() : 0;
    int64_t remaining = currentOutgoing_ ? currentOutgoing_->GetSize() - position : 0;
    if (remaining <= 0) {
        sending_ = 0;
        return kSuccess;
    }
    uint32_t n = uint32_t(remaining < kPipePieceSize ? remaining : kPipePieceSize);
    if (!piece_.Resize(n, 1)) {
        // Half a message on the wire cannot be followed by another: the send ends here.
        sending_ = 0;
        closed = 1;
        return kOutOfMemory;
    }
    return currentOutgoing_->ReadBytes(piece_.data, int32_t(n));
}

zResult CTCPAppSocket::Poll() {
    zResult result = kSuccess;
    // The next message starts only when sending_ is 0, so pieces of two messages never mix. The
    // finished one is kept until now and deleted here.
    if (outgoing_.size > 0 && !sending_ && !closed) {
        delete currentOutgoing_;
        currentOutgoing_ = outgoing_.data[0];
        outgoing_.RemoveAt(0, 1);
        sending_ = 1;
        outgoingLength_ = uint32_t(currentOutgoing_->GetSize());
        result = PrepareNextPiece();
    }
    // Cleared before the base class's Poll, whose handlers may set it; a failure left from an
    // earlier poll would otherwise be reported again.
    handlerResult_ = kSuccess;
    zResult polled = CTCPSocket::Poll();
    if (polled != kSuccess) return polled;
    if (result == kSuccess) result = handlerResult_;
    if (canSend && !closed && piece_.count > 0) {
        uint32_t count = piece_.count;
        // What the stack does not take stays at the front of the piece for the next poll.
        if (Send(count, piece_) == kSuccess) {
            // Only a fully taken piece makes room for the next, and one poll sends at most one
            // piece.
            if (piece_.count == 0) {
                zResult prepared = PrepareNextPiece();
                if (result == kSuccess) result = prepared;
            }
        } else {
            closed = 1;
            zResult hook = hooks.broken.Call(this, state);
            if (hook != kSuccess) return hook;
        }
    }
    return result;
}

void CTCPAppSocket::ChangeState(int32_t newState) {
    CTCPSocket::ChangeState(newState);
    int32_t answer = hooks.stateChanged.Call(this, newState);
    if (answer != 0)
        ReportError(answer, "Zorvik data pipe session failed state change callback - CTCPAppSocket::ChangeState");
}

CTCPSocket* CTCPAppSocket::CreateNew() { return new CTCPAppSocket; }

zResult CTCPAppSocket::Fail(zResult result) {
    // closed is set first, so the hook already sees the socket as closed. A failure of the hook
    // itself replaces the one given.
    closed = 1;
    zResult hook = hooks.failed.Call(this, result);
    return hook != kSuccess ? hook : result;
}

zResult CTCPAppSocket::TakeBytes(const char* bytes, uint32_t count) {
    if (closed || count == 0) return kSuccess;
    // A delivery refused inside a message that began in an earlier read leaves the
    // connection open; one that began with this read closes it.
    const bool began = !inMessage_ && receiveBuffer_.GetSize() == 0;
    if (receiveBuffer_.SeekToEnd() != kSuccess || receiveBuffer_.WriteBytes(bytes, int32_t(count)) != kSuccess)
        return Fail(kOutOfMemory);
    (void)receiveBuffer_.Rewind();  // a memory buffer seeks to its start
    zResult first = kSuccess;
    // One read may hold several messages or a fraction of one. Two whole messages and half a
    // header deliver twice and leave the half header for the next read.
    for (;;) {
        if (!inMessage_) {
            if (state == kError || receiveBuffer_.GetSize() - receiveBuffer_.Tell() < kPipeHeaderSize) break;
            zResult parsed = ParseHeader();
            if (parsed != kSuccess) return Fail(parsed);
        }
        zResult moved = ContinuePayload();
        if (moved != kSuccess) return Fail(moved);
        // The payload is still incomplete and the read is used up. A payload of 0 bytes gets past
        // this test and is delivered at once.
        if (payloadReceived_ < payloadLength_) break;
        zResult delivered = DeliverMessage();
        if (delivered != kSuccess) {
            if (began) return Fail(delivered);
            if (first == kSuccess) first = delivered;
        }
        // The message handler may have closed this connection, and then the rest of the read is
        // dropped.
        if (closed) return first;
    }
    // Keep what was not taken (part of a header) at the front for the next read.
    int64_t position = receiveBuffer_.Tell();
    int64_t rest = receiveBuffer_.GetSize() - position;
    if (rest <= 0) {
        receiveBuffer_.Empty();
    } else {
        unsigned char* data = receiveBuffer_.GetBlock()->data;
        // With 100 bytes in the buffer and the position at 92, the last 8 move to the front and
        // the length becomes 8. The regions can overlap, hence memmove.
        std::memmove(data, data + position, size_t(rest));
        receiveBuffer_.SetLength(uint32_t(rest));
        (void)receiveBuffer_.Rewind();  // a memory buffer seeks to its start
    }
    return first;
}

zResult CTCPAppSocket::ParseHeader() {
    int64_t position = receiveBuffer_.Tell();
    if (position < 0 || receiveBuffer_.GetSize() - position < kPipeHeaderSize) return kStreamError;
    const unsigned char* header = receiveBuffer_.GetBlock()->data + position;
    if (GetWord(header) != kPipeMarker1 || GetWord(header + 8) != kPipeMarker2 || GetWord(header + 16) != kPipeMarker3)
        return kInvalidFile;
    uint32_t length = GetWord(header + 12);
    if (length > kPipeMaxPayload) return kInvalidFile;
    // The announced length is reserved with the owner before payload is stored. heldBytes_ records
    // it only once granted, so ReleaseHeld returns exactly what was counted.
    ReleaseHeld();
    if (owner) {
        if (!owner->HoldPayload(length)) return kOutOfMemory;
        heldBytes_ = length;
    }
    messageType_ = int32_t(GetWord(header + 4));
    payloadLength_ = length;
    payloadReceived_ = 0;
    inMessage_ = 1;
    return receiveBuffer_.Seek(position + kPipeHeaderSize);
}

zResult CTCPAppSocket::ContinuePayload() {
    int64_t position = receiveBuffer_.Tell();
    int64_t available = receiveBuffer_.GetSize() - position;
    uint32_t lacking = payloadLength_ - payloadReceived_;
    // Takes no more than this message lacks: with 30 bytes available and 10 lacking, 10 are copied
    // and the other 20 belong to what follows.
    uint32_t n = uint32_t(available < int64_t(lacking) ? available : int64_t(lacking));
    if (n == 0) return kSuccess;
    if (messageBuffer_.WriteBytes(receiveBuffer_.GetBlock()->data + position, int32_t(n)) != kSuccess)
        return kOutOfMemory;
    payloadReceived_ += n;
    return receiveBuffer_.Seek(position + n);
}

zResult CTCPAppSocket::DeliverMessage() {
    zResult result = kSuccess;
    if (!messageBuffer_.SetLength(payloadLength_)) result = kOutOfMemory;
    if (result == kSuccess) (void)messageBuffer_.Rewind();  // a memory buffer seeks to its start
    if (result == kSuccess && owner) result = owner->OnPipeMessage(Record(), uint32_t(messageType_), messageBuffer_);
    // Runs after a failed delivery too, so the next header finds an empty buffer, no reservation
    // and no message in progress.
    messageBuffer_.Empty();
    ReleaseHeld();
    payloadReceived_ = 0;
    inMessage_ = 0;
    return result;
}

void CTCPAppSocket::ReleaseHeld() {
    if (owner && heldBytes_ > 0) owner->ReleasePayload(heldBytes_);
    heldBytes_ = 0;
}

zResult CTCPAppSocket::OnDataAvailable() {
    CMemBlockT<char> block(kPipePieceSize + 2, 1);
    if (!block.data) return handlerResult_ = Fail(kOutOfMemory);
    uint32_t count = kPipePieceSize;
    if (Receive(count, block) != kSuccess || count == 0) return kSuccess;
    if (hooks.rawBytes) hooks.rawBytes(this, block.data, count, hooks.rawBytesContext);
    zResult result = TakeBytes(block.data, count);
    if (handlerResult_ == kSuccess) handlerResult_ = result;
    return result;
}

zResult CTCPAppSocket::OnConnectResult() {
    // Serves both connect results and failed name lookups, so the state decides: anything but
    // kFailed is no error.
    if (state != kFailed) return kSuccess;
    zResult result = Fail(kNetworkError);
    if (handlerResult_ == kSuccess) handlerResult_ = result;
    return result;
}

zResult CTCPAppSocket::OnDisconnect() {
    closed = 1;
    // Bytes of a message not yet complete (a payload, or part of a header) are lost.
    if (!inMessage_ && receiveBuffer_.GetSize() == 0) {
        ChangeState(kClosed);
        return kSuccess;
    }
    ChangeState(kError);
    zResult result = hooks.broken.Call(this, kError);
    if (handlerResult_ == kSuccess) handlerResult_ = result;
    return result;
}

// Both ends must be loopback addresses before the host is asked whether the peer runs as this
// user. When the local address cannot be read, the answer is no.
bool CTCPAppSocket::IsTrustedPeer(CTCPSocket* socket) {
    uint32_t localAddress = 0;
    uint16_t localPort = 0;
    if (host::GetNet().LocalAddress(socket->endpoint, &localAddress, &localPort) != 0) return false;
    if (!IsLoopback(localAddress) || !IsLoopback(socket->remoteAddress)) return false;
    return host::GetInstance().PeerRunsAsThisUser(localAddress, localPort, socket->remoteAddress, socket->remotePort);
}

zResult CTCPAppSocket::OnAcceptComplete(CTCPSocket* child) {
    // Once ReleaseAccepted succeeds the child belongs to this method, which must delete it or hand
    // it on.
    if (!child || ReleaseAccepted(child) != kSuccess) return kSuccess;
    auto* connection = dynamic_cast<CTCPAppSocket*>(child);
    // Only this user's processes on this machine may talk to us: anyone else is shut
    // out before a byte of theirs is read.
    if (!connection || !owner || !IsTrustedPeer(child)) {
        delete child;
        return kSuccess;
    }
    connection->InstallCallbacks();
    connection->hooks = hooks;
    connection->isAccepted = 1;
    connection->owner = owner;
    connection->port = port;
    // OnConnectionAccepted may delete the connection, so nothing may touch it after this call.
    return owner->OnConnectionAccepted(connection);
}
