#pragma once
// A TCP connection driven by its owner's Poll on the event-loop thread. Poll asks the
// host stack what happened since the last poll, turns it into state changes and calls
// the handlers of the socket's table; nothing ever waits. One class serves as client
// (connect to an address or a host name) and as server (bind, listen, accept), and a
// listener stays open, handing each client a socket of its own.

#include <cstdint>

#include "framework/core/app/zCCmdTarget.h"
#include "framework/core/base/CMemBlockT.h"
#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/text/zCString.h"

// A handler of the socket's table: two values (see the table's entries) and the
// entry's context word.
using TCPHandlerProc = int32_t (*)(int64_t value1, int64_t value2, void* context);

// An IPv4 address (first octet most significant) and port.
struct zCInetAddress {
    uint32_t host = 0;
    uint16_t port = 0;
};

// The connection waiting to be accepted: its handle on the host stack and its peer.
struct zCIncomingCall {
    int32_t handle = -1;
    zCInetAddress peer;
};

class CTCPSocket : public zCCmdTarget {
public:
    // Socket states.
    enum : int32_t {
        kIdle = 0,
        kConnecting = 1,
        kFailed = 2,
        kConnected = 3,
        kClosed = 4,
        kError = 5,
        kListening = 6,
    };

    // Entries of the handler table, with the values each is called with.
    enum : int32_t {
        kSpareHandler0 = 0,
        kBindCompleteProc = 1,     // (lastResult, 0)
        kAcceptCompleteProc = 2,   // (the accepted socket, 0)
        kConnectProc = 3,          // (0, lastResult), after the state change
        kListenProc = 4,           // (lastResult, 0), after the waiting call was fetched
        kDataProc = 5,             // (lastResult, 0)
        kSpareHandler6 = 6,
        kDisconnectProc = 7,       // (lastResult, 0)
        kResolvedConnectProc = 8,  // (0, 0), from OnResolved after a connect was started
        kResolveFailedProc = 9,    // (0, 0), from OnResolved when no address was found
        kSentProc = 10,            // (bytes sent, 0); its result is Send's
        kReceivedProc = 11,        // (bytes read, 0); its result is Receive's
        kHandlerCount = 12,
    };

    // Every field zero, no handlers, no endpoint.
    CTCPSocket();
    // Sends the orderly release, forgets any pending lookup (its answer never reaches
    // this socket), deletes the sockets it accepted and releases the endpoint.
    ~CTCPSocket() override;

    // Stores the default port and creates the endpoint: 0, or 28 when the stack refuses.
    zResult Open(uint16_t port);
    // Binds to port (defaultPort when 0) on the address (the loopback address when 0,
    // unless bindAllInterfaces is set) and listens; boundAddress receives where it
    // listens. 0 or the stack's negative result, which is also kept in lastResult.
    int32_t Bind(uint16_t port, uint32_t address);
    // ChangeState(kListening); 0.
    zResult SetListening();
    // Accepts the fetched incoming call as a new socket of this class (CreateNew) that
    // this listener owns and polls; the accept-complete handler then receives it. 0, 5
    // when the new socket cannot be made, 1 when no call was fetched.
    zResult Accept();
    // Starts connecting to address:port (defaultPort when 0); the outcome arrives as
    // events. A start refused at once is recorded in lastResult and ends in the
    // disconnect handler on the next poll. Always 0.
    zResult Connect(uint32_t address, uint16_t port);
    // Resolves a host text and connects (see CResolver). The result of the resolution.
    zResult ConnectToHost(const zCString& host, uint16_t port);
    // Hands the block's first count bytes to the stack. On success count becomes the
    // bytes taken (0 when the stack's buffer is full), those bytes leave the front of the
    // block and the rest stays for the next send; the sent handler's result is returned.
    // On failure: lastResult holds the stack's result, canSend is cleared, result 1.
    zResult Send(uint32_t& count, CMemBlockT<char>& data);
    // Reads at most count bytes into the block (grown to count when smaller); count
    // becomes the bytes read. 28, with count 0, when nothing waits, the peer has ended
    // or the read failed; otherwise the received handler's result.
    zResult Receive(uint32_t& count, CMemBlockT<char>& buffer);
    // Sends the orderly release and raises the disconnect event for the next poll. 0.
    zResult Disconnect();
    // Senses the stack, then handles, in this order: a pending state change, connect,
    // bind complete, listen, accept complete, data (also while moreData is set) and
    // disconnect; then completes this socket's finished lookups and polls the sockets
    // it accepted, deleting those that are finished. 0.
    virtual zResult Poll();
    // Stores the state.
    virtual void ChangeState(int32_t newState);
    // A new, unopened socket of this class; the caller owns it.
    virtual CTCPSocket* CreateNew();
    // The end of a resolution started by ConnectToHost: with an address, Connect and
    // the resolved-connect handler; with 0, state kFailed and the resolve-failed handler.
    virtual zResult OnResolved(const zCString& host, uint32_t address, intptr_t context);
    // Whether the connection is over on both sides (or never was), so that a listener
    // may delete this accepted socket.
    virtual int32_t IsFinished();

    // The peer address in dotted form, ':' and the port.
    zCString RemoteAddressText() const;

    void SetHandler(int32_t entry, TCPHandlerProc proc, void* context);
    // Calls an entry when it is set; 0 when it is not.
    int32_t CallHandler(int32_t entry, int64_t value1, int64_t value2);
    // Hands a socket this listener accepted to the caller, who owns and polls it from
    // now on; 0, or 6 when this listener does not hold it.
    zResult ReleaseAccepted(CTCPSocket* child);
    int32_t GetEndpoint() const { return endpoint; }
    int32_t AcceptedCount() const { return accepted.size; }
    CTCPSocket* AcceptedAt(int32_t index) const { return index >= 0 && index < accepted.size ? accepted.data[index] : nullptr; }

    uint32_t remoteAddress = 0;
    uint16_t remotePort = 0;
    int32_t canSend = 0;
    int32_t state = kIdle;
    int32_t endpoint = -1;
    // Events recorded by the last sensing, cleared as Poll handles them.
    int32_t connectEvent = 0;
    int32_t bindCompleteEvent = 0;
    int32_t listenEvent = 0;
    int32_t acceptCompleteEvent = 0;
    int32_t dataEvent = 0;
    int32_t disconnectEvent = 0;
    int32_t spareEvent = 0;
    int32_t lastResult = 0;
    uint16_t defaultPort = 0;
    int32_t stateChangePending = 0;
    int32_t pendingState = 0;
    uint32_t bytesSent = 0;
    uint32_t bytesReceived = 0;
    int32_t moreData = 0;
    TCPHandlerProc handlers[kHandlerCount] = {};
    void* handlerContexts[kHandlerCount] = {};
    zCInetAddress localAddress;
    zCInetAddress boundAddress;
    zCInetAddress incomingAddress;
    zCIncomingCall incomingCall;
    // Binds to every interface instead of the loopback address when Bind gets address 0.
    int32_t bindAllInterfaces = 0;

protected:
    // Takes over an accepted connection: the endpoint, the peer, connected and able to send.
    void AdoptConnection(int32_t handle, const zCInetAddress& peer, uint16_t port);
    // Asks the stack what happened and records it as events.
    void Sense();

    int32_t connecting = 0;     // Connect started; the stack has not answered yet
    int32_t listening = 0;      // bound and listening
    int32_t peerReleased = 0;   // the peer's end was sensed
    int32_t localReleased = 0;  // the orderly release was sent
    int32_t failedEvent = 0;    // a failure was sensed
    CTCPSocket* listener = nullptr;  // the listener that owns this accepted socket
    zCArray<CTCPSocket*> accepted;
};

// IPv4 address texts.
// Four parts split at the first three '.', each by the string's integer rule, combined
// as p1 x 2^24 + p2 x 2^16 + p3 x 2^8 + p4 without a range check.
uint32_t ParseDottedAddress(const zCString& text);
// The four bytes in decimal, most significant first, joined by '.'.
zCString AddressToDottedString(uint32_t address);
// The host before the first ':' and the port after it (0 when there is no ':' or the
// rest is not a port number); without ':' the whole text is the host.
void SplitHostPort(const zCString& text, zCString& host, uint16_t& port);
