/*
 * Runs TCP connections without waiting: each Poll has Sense ask the host stack what happened and
 * record it as event flags, then clears each raised flag and calls its handler. Open must come
 * before Bind or Connect, since both need the endpoint it creates. On a listener, Sense parks an
 * incoming call in incomingCall, Accept turns it into a child socket, and the listener's Poll
 * drives that child until IsFinished lets it be deleted. ConnectToHost goes through theResolver
 * and comes back in OnResolved, which calls Connect.
 */
#include "framework/Network/CTCPSocket.h"

#include <cstring>

#include "framework/Network/CResolver.h"
#include "framework/host/net.h"

namespace {

constexpr uint32_t kLoopbackAddress = 0x7F000001u;

}  // namespace

CTCPSocket::CTCPSocket() = default;

// The lookup is cancelled first so the resolver cannot call back into a dead socket. A call that
// was fetched but not accepted still belongs to the listener and is closed here; the release is
// skipped when Disconnect or a refused Connect already sent it.
CTCPSocket::~CTCPSocket() {
    theResolver.CancelFor(this);
    for (int32_t i = 0; i < accepted.size; ++i) delete accepted.data[i];
    accepted.RemoveAll();
    if (incomingCall.handle >= 0) host::GetNet().Close(incomingCall.handle);
    if (endpoint >= 0) {
        if (!localReleased) host::GetNet().Shutdown(endpoint);
        host::GetNet().Close(endpoint);
    }
}

zResult CTCPSocket::Open(uint16_t port) {
    defaultPort = port;
    if (endpoint >= 0) return kSuccess;
    endpoint = host::GetNet().Open();
    return endpoint >= 0 ? kSuccess : kNetworkError;
}

int32_t CTCPSocket::Bind(uint16_t port, uint32_t address) {
    localAddress.port = port ? port : defaultPort;
    localAddress.host = address ? address : (bindAllInterfaces ? 0u : kLoopbackAddress);
    if (endpoint < 0) {
        lastResult = kNetworkError;
        return -kNetworkError;
    }
    int32_t result = host::GetNet().Listen(endpoint, localAddress.host, localAddress.port, 16);
    if (result != 0) {
        lastResult = result;
        return result;
    }
    host::GetNet().LocalAddress(endpoint, &boundAddress.host, &boundAddress.port);
    listening = 1;
    lastResult = 0;
    bindCompleteEvent = 1;
    return 0;
}

zResult CTCPSocket::SetListening() {
    ChangeState(kListening);
    return kSuccess;
}

zResult CTCPSocket::Accept() {
    if (incomingCall.handle < 0) return kGenericFailure;
    CTCPSocket* child = CreateNew();
    if (!child) {
        host::GetNet().Close(incomingCall.handle);
        incomingCall.handle = -1;
        return kOutOfMemory;
    }
    // The child joins the list before it gets the handle: if that fails, deleting it closes no
    // endpoint and the call is closed once, here.
    if (accepted.Add(child) != kSuccess) {
        delete child;
        host::GetNet().Close(incomingCall.handle);
        incomingCall.handle = -1;
        return kOutOfMemory;
    }
    // The event handlers serve the new connection with the new socket as their context
    // where the listener's were its own.
    for (int32_t entry = kSpareHandler0; entry <= kDisconnectProc; ++entry) {
        child->handlers[entry] = handlers[entry];
        child->handlerContexts[entry] = handlerContexts[entry] == this ? child : handlerContexts[entry];
    }
    child->listener = this;
    child->AdoptConnection(incomingCall.handle, incomingCall.peer, boundAddress.port);
    incomingCall.handle = -1;
    // When Accept is called from the listen handler, the accept-complete handler still runs in the
    // same Poll, which tests this flag later.
    acceptCompleteEvent = 1;
    return kSuccess;
}

zResult CTCPSocket::ReleaseAccepted(CTCPSocket* child) {
    for (int32_t i = 0; i < accepted.size; ++i) {
        if (accepted.data[i] == child) {
            accepted.RemoveAt(i, 1);
            child->listener = nullptr;
            return kSuccess;
        }
    }
    return kBadParameter;
}

void CTCPSocket::AdoptConnection(int32_t handle, const zCInetAddress& peer, uint16_t port) {
    endpoint = handle;
    remoteAddress = peer.host;
    remotePort = peer.port;
    defaultPort = port;
    canSend = 1;
    ChangeState(kConnected);
}

zResult CTCPSocket::Connect(uint32_t address, uint16_t port) {
    uint16_t target = port ? port : defaultPort;
    int32_t result = endpoint >= 0 ? host::GetNet().Connect(endpoint, address, target) : -kNetworkError;
    if (result == 0) {
        ChangeState(kConnecting);
        remoteAddress = address;
        remotePort = port;
        connecting = 1;
        return kSuccess;
    }
    // A refused start takes the same path as Disconnect, but leaves the reason in lastResult for
    // the handler; without an endpoint that is -28.
    lastResult = result;
    moreData = 0;
    if (endpoint >= 0 && !localReleased) host::GetNet().Shutdown(endpoint);
    localReleased = 1;
    disconnectEvent = 1;
    return kSuccess;
}

zResult CTCPSocket::ConnectToHost(const zCString& host, uint16_t port) {
    // Stored before Resolve because a numeric address calls back at once, and OnResolved takes the
    // port from here.
    remotePort = port ? port : defaultPort;
    return theResolver.Resolve(this, host, ResolveToSocket, 0);
}

zResult CTCPSocket::Send(uint32_t& count, CMemBlockT<char>& data) {
    uint32_t wanted = count < data.count ? count : data.count;
    int64_t n = endpoint >= 0 ? host::GetNet().Send(endpoint, data.data, wanted) : -kNetworkError;
    if (n < 0) {
        lastResult = int32_t(n);
        canSend = 0;
        count = 0;
        return kGenericFailure;
    }
    count = uint32_t(n);
    if (n == 0) return kSuccess;
    bytesSent += uint32_t(n);
    // What the stack did not take stays at the front for the next send.
    uint32_t rest = data.count - uint32_t(n);
    // With a block of 1000 bytes and 600 taken, the last 400 move to the front and the block
    // shrinks to 400.
    if (rest) std::memmove(data.data, data.data + n, rest);
    data.Resize(rest, 0);
    int32_t result = CallHandler(kSentProc, n, 0);
    return result;
}

zResult CTCPSocket::Receive(uint32_t& count, CMemBlockT<char>& buffer) {
    // Cleared here and set again only by a read that got bytes, so Poll keeps calling the data
    // handler until a Receive comes back empty or Disconnect clears the flag.
    moreData = 0;
    if (buffer.count < count && !buffer.Resize(count, 0)) {
        count = 0;
        return kOutOfMemory;
    }
    int64_t n = endpoint >= 0 && count ? host::GetNet().Receive(endpoint, buffer.data, count) : host::kNetNothingWaiting;
    if (n <= 0) {
        if (n < 0 && n != host::kNetNothingWaiting) lastResult = int32_t(n);
        count = 0;
        return kNetworkError;
    }
    count = uint32_t(n);
    moreData = 1;
    bytesReceived += uint32_t(n);
    return CallHandler(kReceivedProc, n, 0);
}

zResult CTCPSocket::Disconnect() {
    moreData = 0;
    // The endpoint stays open until the destructor, so Sense can still notice the peer's end,
    // which IsFinished waits for.
    if (endpoint >= 0 && !localReleased) host::GetNet().Shutdown(endpoint);
    localReleased = 1;
    disconnectEvent = 1;
    return kSuccess;
}

void CTCPSocket::Sense() {
    if (endpoint < 0) return;
    host::Net& net = host::GetNet();
    if (listening) {
        int32_t error = 0;
        // One call is held at a time: while the slot is full, no other is fetched until Accept
        // empties it.
        if (incomingCall.handle < 0 && (net.Events(endpoint, host::kNetReadable, &error) & host::kNetReadable)) {
            zCInetAddress peer;
            int32_t handle = net.Accept(endpoint, &peer.host, &peer.port);
            if (handle >= 0) {
                incomingCall.handle = handle;
                incomingCall.peer = peer;
                incomingAddress = peer;
                lastResult = 0;
                listenEvent = 1;
            }
        }
        return;
    }
    if (connecting) {
        int32_t error = 0;
        uint32_t events = net.Events(endpoint, host::kNetWritable, &error);
        // Failure is tested first, so a report carrying both bits counts as failed. The connect
        // handler runs for either outcome, and state already shows which by then.
        if (events & host::kNetFailed) {
            connecting = 0;
            lastResult = error;
            pendingState = kFailed;
            stateChangePending = 1;
            connectEvent = 1;
            failedEvent = 1;
        } else if (events & host::kNetWritable) {
            connecting = 0;
            pendingState = kConnected;
            stateChangePending = 1;
            connectEvent = 1;
        }
        return;
    }
    // Once the peer's end or a failure is recorded the stack is not asked again, so the same end
    // does not raise the disconnect event on later polls.
    if (failedEvent || peerReleased || state == kIdle) return;
    int32_t error = 0;
    uint32_t events = net.Events(endpoint, host::kNetReadable, &error);
    if (events & host::kNetReadable) {
        lastResult = 0;
        dataEvent = 1;
    }
    // Data and the peer's end can arrive in one report. Poll then calls the data handler before
    // the disconnect handler, though state is already kClosed or kFailed.
    if (events & (host::kNetPeerClosed | host::kNetFailed)) {
        failedEvent = (events & host::kNetFailed) ? 1 : 0;
        peerReleased = 1;
        lastResult = failedEvent ? error : 0;
        pendingState = failedEvent ? kFailed : kClosed;
        stateChangePending = 1;
        disconnectEvent = 1;
    }
}

// Each flag is cleared before its handler runs, so an event the handler raises is kept: a
// Disconnect from the data handler is served in the same Poll, one from the disconnect handler in
// the next. Handlers must not delete this socket, since Poll goes on using its members.
zResult CTCPSocket::Poll() {
    Sense();
    if (stateChangePending) {
        stateChangePending = 0;
        ChangeState(pendingState);
    }
    if (connectEvent) {
        connectEvent = 0;
        if (state == kConnected) canSend = 1;
        CallHandler(kConnectProc, 0, lastResult);
    }
    if (bindCompleteEvent) {
        bindCompleteEvent = 0;
        CallHandler(kBindCompleteProc, lastResult, 0);
    }
    if (listenEvent) {
        listenEvent = 0;
        CallHandler(kListenProc, lastResult, 0);
    }
    if (acceptCompleteEvent) {
        acceptCompleteEvent = 0;
        CTCPSocket* child = accepted.size ? accepted.data[accepted.size - 1] : nullptr;
        CallHandler(kAcceptCompleteProc, reinterpret_cast<intptr_t>(child), 0);
    }
    if (moreData || dataEvent) {
        dataEvent = 0;
        CallHandler(kDataProc, lastResult, 0);
    }
    if (disconnectEvent) {
        disconnectEvent = 0;
        CallHandler(kDisconnectProc, lastResult, 0);
    }
    (void)theResolver.Complete(this);  // a lookup still running completes on a later poll
    for (int32_t i = 0; i < accepted.size;) {
        CTCPSocket* child = accepted.data[i];
        (void)child->Poll();  // each accepted socket reports its failures through its own handlers
        // Removing a child moves the next one to index i, so i advances only when the child stays.
        if (child->IsFinished()) {
            accepted.RemoveAt(i, 1);
            delete child;
        } else {
            ++i;
        }
    }
    return kSuccess;
}

void CTCPSocket::ChangeState(int32_t newState) { state = newState; }

CTCPSocket* CTCPSocket::CreateNew() { return new CTCPSocket; }

zResult CTCPSocket::OnResolved(const zCString&, uint32_t address, intptr_t) {
    if (address) {
        // Connect returns 0 even when the start is refused, so the resolved-connect handler runs
        // then too, and the refusal arrives later through the disconnect handler.
        zResult result = Connect(address, remotePort);
        if (result != kSuccess) return result;
        CallHandler(kResolvedConnectProc, 0, 0);
        return kSuccess;
    }
    ChangeState(kFailed);
    CallHandler(kResolveFailedProc, 0, 0);
    return kSuccess;
}

int32_t CTCPSocket::IsFinished() {
    if (endpoint < 0) return 1;
    if (failedEvent) return 1;
    // Without a failure, a child whose peer has closed stays until this side has released too,
    // moreData is clear and the disconnect handler has run.
    return peerReleased && localReleased && !moreData && !disconnectEvent;
}

zCString CTCPSocket::RemoteAddressText() const {
    zCString text = AddressToDottedString(remoteAddress);
    text += zCString(":");
    zCString port;
    port.FromInt(int32_t(remotePort));
    text += port;
    return text;
}

void CTCPSocket::SetHandler(int32_t entry, TCPHandlerProc proc, void* context) {
    if (entry < 0 || entry >= kHandlerCount) return;
    handlers[entry] = proc;
    handlerContexts[entry] = context;
}

int32_t CTCPSocket::CallHandler(int32_t entry, int64_t value1, int64_t value2) {
    if (entry < 0 || entry >= kHandlerCount || !handlers[entry]) return 0;
    return handlers[entry](value1, value2, handlerContexts[entry]);
}

uint32_t ParseDottedAddress(const zCString& text) {
    zCString parts[4];
    zCString rest = text;
    for (int32_t i = 0; i < 3; ++i) {
        zCString right;
        rest.SplitAt(parts[i], right, zCString("."));
        rest = right;
    }
    parts[3] = rest;
    uint32_t address = 0;
    for (int32_t i = 0; i < 4; ++i) address = address * 256u + uint32_t(parts[i].ToInt());
    return address;
}

zCString AddressToDottedString(uint32_t address) {
    zCString text;
    text.Format(u"%u.%u.%u.%u", (address >> 24) & 0xFFu, (address >> 16) & 0xFFu, (address >> 8) & 0xFFu,
                address & 0xFFu);
    return text;
}

void SplitHostPort(const zCString& text, zCString& host, uint16_t& port) {
    int32_t colon = text.Find(zCString(":"));
    if (colon < 0) {
        host = text;
        port = 0;
        return;
    }
    // Taken before host is assigned, so text and host may be the same string.
    zCString rest = text.Mid(colon + 1);
    host = text.Left(colon);
    int32_t value = rest.ToInt();
    // The range is checked before narrowing, because 65616 would otherwise turn into port 80.
    port = value > 0 && value <= 65535 ? uint16_t(value) : 0;
}
