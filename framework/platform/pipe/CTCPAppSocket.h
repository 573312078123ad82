#pragma once
// A connection of the instance pipe, over which running instances of a program pass
// framed messages on the loopback address. Each message is a 20-byte header (marker,
// type, marker, payload length, marker; little-endian words) and the payload. Queued
// messages leave in pieces of at most 64000 bytes, one piece per poll; arriving bytes
// are buffered until a whole header, then a whole payload, is there, and every complete
// message goes to the owner's OnPipeMessage.

#include <cstdint>

#include "framework/Network/CTCPSocket.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/text/zCString.h"
#include "framework/platform/pipe/CASMemFile.h"

class CAppPipe;
class CTCPAppSocket;
class zCStream;

constexpr uint32_t kPipeMarker1 = 0xFB91746Au;
constexpr uint32_t kPipeMarker2 = 0xFB92746Au;
constexpr uint32_t kPipeMarker3 = 0xFB93746Au;
constexpr uint32_t kPipeHeaderSize = 20;
// The most bytes sent per poll and read per data event.
constexpr uint32_t kPipePieceSize = 64000;
// A longer payload is refused: a peer cannot make us hold more than this for a message.
constexpr uint32_t kPipeMaxPayload = 16u << 20;
// The most callers an application keeps connected at once; later ones are shut out
// until one leaves.
constexpr int32_t kPipeMaxIncoming = 8;
// The most payload bytes all of an application's connections may hold at once for the
// messages they are receiving: a message that would pass it closes its connection.
constexpr uint32_t kPipeMaxHeldBytes = 2 * kPipeMaxPayload;
constexpr uint16_t kPipeDefaultPort = 52990;
constexpr uint32_t kNoPipeSerial = 0xFFFFFFFFu;

// The pipe's port: $ZORVIK_PIPE_PORT when it holds a port number (1 to 65535), else 52990.
uint16_t PipePort();

// What the application is told of a connection: its serial and the peer's IPv4 address.
struct CPipeConnectionRecord {
    uint32_t serial = 0;
    uint32_t address = 0;
    bool operator==(const CPipeConnectionRecord&) const = default;
};

// A hook of a pipe socket: (socket, a value that depends on the hook, context) -> result.
using CPipeHookProc = int32_t (*)(CTCPAppSocket* socket, int64_t value, void* context);
// The raw-bytes observer: every read, before it is taken apart.
using CPipeBytesProc = int32_t (*)(CTCPAppSocket* socket, const char* bytes, uint32_t count, void* context);

struct CPipeHook {
    CPipeHookProc proc = nullptr;
    void* context = nullptr;
    // 0 when unset.
    int32_t Call(CTCPAppSocket* socket, int64_t value) const { return proc ? proc(socket, value, context) : 0; }
};

// Optional hooks; a listener hands its own to every connection it accepts.
struct CPipeHooks {
    CPipeHook failed;        // a connect, a header or a delivery failed; value = the result code
    CPipeHook broken;        // a send failed or the peer left inside a message; value = the state
    CPipeHook connected;     // a connect was started; value = the port
    CPipeHook stateChanged;  // value = the new state; a non-zero answer is reported
    CPipeBytesProc rawBytes = nullptr;
    void* rawBytesContext = nullptr;
};

class CTCPAppSocket : public CTCPSocket {
public:
    CTCPAppSocket();
    // Deletes the queued messages, the one being sent and the buffers.
    ~CTCPAppSocket() override;
    CTCPAppSocket(const CTCPAppSocket&) = delete;
    CTCPAppSocket& operator=(const CTCPAppSocket&) = delete;

    // Points the network events at this socket's handlers.
    void InstallCallbacks();
    // Installs the handlers and opens the endpoint; Open's result.
    zResult OpenOnPort(uint16_t port);
    // Starts connecting to address:port (the pipe's port when 0): 0, or the network's
    // result. On success the port is kept and the connected hook called.
    zResult ConnectToAddress(uint32_t address, uint16_t port);
    // The same to "host" or "host:port"; a missing or zero port is the pipe's port.
    zResult ConnectToHost(const zCString& hostAndPort);
    // Stops a listener at once: the port is free for a new one as soon as this returns.
    void CloseListener();

    // Frames a message (payload: the whole stream, or none) and queues it. 0; 24 when no
    // message stream can be made; 6 for a payload longer than a peer accepts; 5 when the
    // queue cannot grow; a read failure of the payload.
    zResult QueueMessage(uint32_t type, zCStream* payload);
    // Starts the next queued message, polls the network (handlers run from here), then
    // sends at most one piece. 0 or the first failure.
    zResult Poll() override;
    // Stores the state and tells the state-changed hook; its failure is reported.
    void ChangeState(int32_t newState) override;
    CTCPSocket* CreateNew() override;

    // The receive side, fed by the data handler (and directly by tests and the fuzz
    // target): buffers the bytes and delivers every message they complete, in order.
    // Nothing is taken once the connection is closed. 0 or a failure.
    zResult TakeBytes(const char* bytes, uint32_t count);
    // Reads the header at the front of the receive buffer, which holds at least 20
    // bytes; 17 for a wrong marker or a payload longer than kPipeMaxPayload, 5 when the
    // owner's connections cannot hold the payload besides what they hold already.
    zResult ParseHeader();
    // Moves what the current payload still lacks from the receive buffer to the message
    // buffer; 5 when that cannot grow.
    zResult ContinuePayload();
    // Hands the complete message to the owner and readies the buffers for the next;
    // the owner's answer.
    zResult DeliverMessage();

    CPipeConnectionRecord Record() const { return {connectionSerial, remoteAddress}; }
    int32_t IsInMessage() const { return inMessage_; }
    uint32_t PayloadReceived() const { return payloadReceived_; }
    uint32_t PayloadLength() const { return payloadLength_; }
    int32_t MessageType() const { return messageType_; }
    int32_t QueuedCount() const { return outgoing_.size; }
    int32_t IsSending() const { return sending_; }
    const zCString& HostText() const { return hostText_; }

    uint32_t connectionSerial = kNoPipeSerial;
    int32_t closed = 0;      // finished; the owner deletes it on its next poll
    int32_t isAccepted = 0;  // came in through a listener
    uint16_t port = 0;       // a listener's port, or the port connected to
    CPipeHooks hooks;
    CAppPipe* owner = nullptr;  // receives accepted connections and messages; not owned

private:
    // Fills the piece buffer from the message being sent unless a piece waits; clears
    // sending when the message is all sent. 5 when the piece buffer cannot be had.
    zResult PrepareNextPiece();
    // Closes the connection and calls the failed hook: the hook's failure, else `result`.
    zResult Fail(zResult result);
    // Whether an accepted caller is on this machine's loopback address and runs as
    // this user.
    static bool IsTrustedPeer(CTCPSocket* socket);

    zResult OnDataAvailable();
    zResult OnConnectResult();
    zResult OnDisconnect();
    zResult OnAcceptComplete(CTCPSocket* child);

    CASMemFile receiveBuffer_;
    CMemBlockT<char> piece_;
    int32_t messageType_ = -1;
    zCArray<zCMemFile*> outgoing_;
    zCString hostText_;
    uint32_t payloadReceived_ = 0;
    uint32_t payloadLength_ = 0;
    uint32_t outgoingLength_ = 0;
    int32_t sending_ = 0;
    int32_t inMessage_ = 0;
    zCMemFile* currentOutgoing_ = nullptr;
    CASMemFile messageBuffer_;
    // A failure a handler met during the network poll, returned by Poll.
    zResult handlerResult_ = kSuccess;
    // The payload bytes of the message being received, counted against the owner's
    // kPipeMaxHeldBytes until it is delivered or the socket goes.
    uint32_t heldBytes_ = 0;
    void ReleaseHeld();
};
