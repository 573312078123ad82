#pragma once
// The application's side of the instance pipe: its listeners and connections, each
// connection under a serial number of its own, all polled from the heartbeat while the
// pipe is active and deleted once closed. The application object is one; a subclass
// answers new connections and complete messages.

#include <cstdint>

#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/text/zCString.h"
#include "framework/platform/pipe/CTCPAppSocket.h"

class zCStream;

class CAppPipe {
public:
    CAppPipe() = default;
    // Deletes every socket.
    virtual ~CAppPipe();
    CAppPipe(const CAppPipe&) = delete;
    CAppPipe& operator=(const CAppPipe&) = delete;

    // Makes the pipe active (it stays so), the network started once.
    void EnablePipe();
    // Listens on port of the loopback address (0: a free port, read from the listener),
    // closing an earlier listener on the same port. 0; 24 when no socket can be made;
    // the open or bind failure; 5 when the listener cannot be kept.
    zResult StartListening(uint16_t port);
    // Closes the first listener on that port: 0, or 1 when there is none.
    zResult StopListening(uint16_t port);
    // Connects to address:port (the pipe's port when 0) on a new connection, whose
    // serial goes to *serial on success. A failed connect is returned and its socket
    // stays among the connections, closed or to be closed. 24 when no socket can be
    // made, 5 when it cannot be kept.
    zResult ConnectToAddress(uint32_t* serial, uint32_t address, uint16_t port);
    // The same to "host" or "host:port"; a missing or zero port is the pipe's port.
    zResult ConnectToHost(uint32_t* serial, const zCString& host);
    // A new unconnected socket among the connections, or null.
    CTCPAppSocket* CreateConnection();
    // Gives the socket the next serial and keeps it among the connections, which own
    // it; 5 (the socket not kept) when the list cannot grow.
    zResult AddConnection(CTCPAppSocket* socket);
    // A listener accepted this caller: keeps it and asks OnPipeConnection, whose refusal
    // (1) closes it for the next poll; other answers are returned. 5 when it cannot be
    // kept, and then it is deleted. A caller beyond kPipeMaxIncoming open incoming
    // connections is deleted at once (0).
    zResult OnConnectionAccepted(CTCPAppSocket* socket);
    // Counts a message's payload against kPipeMaxHeldBytes for all connections: false
    // (nothing counted) when it would pass it.
    bool HoldPayload(uint32_t bytes);
    // Gives back what HoldPayload counted.
    void ReleasePayload(uint32_t bytes);
    uint64_t HeldPayloadBytes() const { return heldBytes_; }
    // A new incoming connection: 0 accepts, 1 refuses.
    virtual int32_t OnPipeConnection(const CPipeConnectionRecord& connection);
    // A complete message: its connection, type and payload (positioned at its start;
    // empty for a message without payload). Non-zero is a failure.
    virtual int32_t OnPipeMessage(const CPipeConnectionRecord& from, uint32_t type, zCStream& payload);

    // Append one record per connection in connection order: those made here, those
    // accepted, all. A record the array cannot take is dropped.
    void ListOutgoingConnections(zCArray<CPipeConnectionRecord>& out) const;
    void ListIncomingConnections(zCArray<CPipeConnectionRecord>& out) const;
    void ListAllConnections(zCArray<CPipeConnectionRecord>& out) const;

    // One heartbeat of the pipe: polls the listeners, then the connections, then
    // deletes the closed ones. A poll asked for from inside one (a handler that runs a
    // nested heartbeat) does nothing, so no socket goes while its handler runs.
    void PollPipe();
    // Deletes every listener and every connection.
    void DeletePipeSockets();

    int32_t IsPipeActive() const { return pipeActive_; }
    int32_t IsNetworkStarted() const { return networkStarted_; }
    int32_t ListenerCount() const { return listeners_.size; }
    CTCPAppSocket* ListenerAt(int32_t index) const { return At(listeners_, index); }
    int32_t ConnectionCount() const { return connections_.size; }
    CTCPAppSocket* ConnectionAt(int32_t index) const { return At(connections_, index); }
    // The connection with that serial, or null.
    CTCPAppSocket* FindConnection(uint32_t serial) const;

private:
    static CTCPAppSocket* At(const zCArray<CTCPAppSocket*>& list, int32_t index) {
        return index >= 0 && index < list.size ? list.data[index] : nullptr;
    }
    // Appends the records of the connections whose accepted flag is `accepted` (-1: all).
    void ListConnections(zCArray<CPipeConnectionRecord>& out, int32_t accepted) const;
    // A new connection connected by `connect`, its serial to *serial.
    template <class Connect>
    zResult ConnectNew(uint32_t* serial, Connect connect);
    static void DeleteClosed(zCArray<CTCPAppSocket*>& list);

    int32_t networkStarted_ = 0;
    int32_t pipeActive_ = 0;
    zCArray<CTCPAppSocket*> connections_;
    zCArray<CTCPAppSocket*> listeners_;
    // Serials start at 1 and are never given twice by one application.
    uint32_t nextSerial_ = 1;
    int32_t polling_ = 0;
    uint64_t heldBytes_ = 0;
};
