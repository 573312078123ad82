/*
 * Owns the pipe's listening and connected sockets and drives them from PollPipe. Outgoing
 * connections and accepted callers both go through AddConnection, which numbers them and takes
 * ownership. A socket that closes is only marked, and PollPipe deletes it after its walk. The pipe
 * also keeps one running total of payload bytes, which its sockets reserve and give back.
 */
#include "framework/platform/pipe/CAppPipe.h"

namespace {

constexpr uint32_t kLoopbackAddress = 0x7F000001u;

void DeleteAll(zCArray<CTCPAppSocket*>& list) {
    for (int32_t i = 0; i < list.size; ++i) delete list.data[i];
    list.RemoveAll();
}

}  // namespace

// The sockets' destructors call back into ReleasePayload, so they must go while this object's
// members still exist.
CAppPipe::~CAppPipe() { DeletePipeSockets(); }

void CAppPipe::EnablePipe() {
    pipeActive_ = 1;
    // The host's sockets need no start of their own; the flag keeps the once-only rule.
    networkStarted_ = 1;
}

zResult CAppPipe::StartListening(uint16_t port) {
    EnablePipe();
    if (port != 0) {
        for (int32_t i = 0; i < listeners_.size; ++i) {
            CTCPAppSocket* earlier = listeners_.data[i];
            // A closed listener stays in the list until a later PollPipe removes it, hence the
            // check of the flag.
            if (!earlier->closed && earlier->port == port) {
                earlier->CloseListener();
                break;
            }
        }
    }
    CTCPAppSocket* listener = new CTCPAppSocket;
    if (!listener) return kCreateObjectError;
    listener->owner = this;
    // Only this machine can call: the listener is on the loopback address alone.
    zResult result = listener->OpenOnPort(port);
    if (result == kSuccess && listener->Bind(port, kLoopbackAddress) != 0) result = kNetworkError;
    if (result == kSuccess) result = listener->SetListening();
    if (result == kSuccess) result = listeners_.Add(listener);
    // The list takes ownership only when Add succeeds; up to then the listener must be deleted
    // here.
    if (result != kSuccess) {
        delete listener;
        return result;
    }
    // Takes the port actually bound, which is not known beforehand when 0 was asked for.
    listener->port = listener->boundAddress.port;
    return kSuccess;
}

zResult CAppPipe::StopListening(uint16_t port) {
    for (int32_t i = 0; i < listeners_.size; ++i) {
        CTCPAppSocket* listener = listeners_.data[i];
        if (!listener->closed && listener->port == port) {
            listener->CloseListener();
            return kSuccess;
        }
    }
    return kGenericFailure;
}

template <class Connect>
zResult CAppPipe::ConnectNew(uint32_t* serial, Connect connect) {
    EnablePipe();
    CTCPAppSocket* socket = new CTCPAppSocket;
    if (!socket) return kCreateObjectError;
    socket->owner = this;
    zResult result = AddConnection(socket);
    // AddConnection has already deleted the socket here, so it must not be touched.
    if (result != kSuccess) return result;
    // Connecting comes after the socket is in the list, so a failed connect leaves it owned there,
    // and PollPipe deletes it once it is closed.
    result = connect(socket);
    if (result == kSuccess && serial) *serial = socket->connectionSerial;
    return result;
}

zResult CAppPipe::ConnectToAddress(uint32_t* serial, uint32_t address, uint16_t port) {
    return ConnectNew(serial, [&](CTCPAppSocket* s) { return s->ConnectToAddress(address, port); });
}

zResult CAppPipe::ConnectToHost(uint32_t* serial, const zCString& host) {
    return ConnectNew(serial, [&](CTCPAppSocket* s) { return s->ConnectToHost(host); });
}

CTCPAppSocket* CAppPipe::CreateConnection() {
    CTCPAppSocket* socket = new CTCPAppSocket;
    if (!socket) return nullptr;
    socket->owner = this;
    return AddConnection(socket) == kSuccess ? socket : nullptr;
}

zResult CAppPipe::AddConnection(CTCPAppSocket* socket) {
    if (!socket) return kBadParameter;
    socket->connectionSerial = nextSerial_++;
    zResult result = connections_.Add(socket);
    if (result != kSuccess) delete socket;
    return result;
}

zResult CAppPipe::OnConnectionAccepted(CTCPAppSocket* socket) {
    if (!socket) return kBadParameter;
    int32_t open = 0;
    for (int32_t i = 0; i < connections_.size; ++i)
        if (connections_.data[i]->isAccepted && !connections_.data[i]->closed) ++open;
    // Only accepted sockets still open count, so callers waiting for deletion do not use up
    // places. The one over the limit is deleted before it gets a serial.
    if (open >= kPipeMaxIncoming) {
        delete socket;
        return kSuccess;
    }
    zResult result = AddConnection(socket);
    if (result != kSuccess) return result;
    int32_t answer = OnPipeConnection(socket->Record());
    if (answer == 1) {
        // Only marked, because PollPipe may be in the middle of its walk; DeleteClosed removes it
        // afterwards.
        socket->closed = 1;
        return kSuccess;
    }
    return answer;
}

bool CAppPipe::HoldPayload(uint32_t bytes) {
    // heldBytes_ is 64 bits wide and kept within the limit, so adding a 32-bit size does not wrap
    // in this test.
    if (heldBytes_ + bytes > kPipeMaxHeldBytes) return false;
    heldBytes_ += bytes;
    return true;
}

void CAppPipe::ReleasePayload(uint32_t bytes) { heldBytes_ = bytes > heldBytes_ ? 0 : heldBytes_ - bytes; }

int32_t CAppPipe::OnPipeConnection(const CPipeConnectionRecord&) { return 0; }

int32_t CAppPipe::OnPipeMessage(const CPipeConnectionRecord&, uint32_t, zCStream&) { return 0; }

void CAppPipe::ListConnections(zCArray<CPipeConnectionRecord>& out, int32_t accepted) const {
    for (int32_t i = 0; i < connections_.size; ++i) {
        const CTCPAppSocket* socket = connections_.data[i];
        // no memory: the list is left short
        if (accepted < 0 || socket->isAccepted == accepted) (void)out.Add(socket->Record());
    }
}

void CAppPipe::ListOutgoingConnections(zCArray<CPipeConnectionRecord>& out) const { ListConnections(out, 0); }
void CAppPipe::ListIncomingConnections(zCArray<CPipeConnectionRecord>& out) const { ListConnections(out, 1); }
void CAppPipe::ListAllConnections(zCArray<CPipeConnectionRecord>& out) const { ListConnections(out, -1); }

CTCPAppSocket* CAppPipe::FindConnection(uint32_t serial) const {
    for (int32_t i = 0; i < connections_.size; ++i) {
        if (connections_.data[i]->connectionSerial == serial) return connections_.data[i];
    }
    return nullptr;
}

void CAppPipe::DeleteClosed(zCArray<CTCPAppSocket*>& list) {
    // The index stays put after a removal because the next socket has moved into that place:
    // removing index 1 of three brings the last one to index 1.
    for (int32_t i = 0; i < list.size;) {
        if (list.data[i]->closed) {
            delete list.data[i];
            list.RemoveAt(i, 1);
        } else {
            ++i;
        }
    }
}

void CAppPipe::PollPipe() {
    if (polling_) return;
    polling_ = 1;
    // By index: a poll may add connections (an accepted caller) behind the walk.
    // Each socket reports its failures through its own handlers.
    for (int32_t i = 0; i < listeners_.size; ++i) (void)listeners_.data[i]->Poll();
    // The size is read anew each round, so a caller added while the listeners were polled gets its
    // first poll in the same heartbeat.
    for (int32_t i = 0; i < connections_.size; ++i) (void)connections_.data[i]->Poll();
    DeleteClosed(listeners_);
    DeleteClosed(connections_);
    polling_ = 0;
}

void CAppPipe::DeletePipeSockets() {
    DeleteAll(listeners_);
    DeleteAll(connections_);
}
