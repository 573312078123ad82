#pragma once
// Host-name resolution for sockets. A numeric address completes at once; a name is
// looked up on the host stack's worker and completes in a later Poll of the socket
// that asked, so the event loop never waits for it.

#include <cstdint>

#include "framework/core/base/zCBaseObject.h"
#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/text/zCString.h"

class CTCPSocket;

// Completion of a resolution: (host text, IPv4 address or 0 when none was found,
// context, socket) -> result.
using ResolveCallback = zResult (*)(const zCString& host, uint32_t address, intptr_t context, CTCPSocket* socket);

// One pending resolution.
class CResolveReq : public zCBaseObject {
public:
    CResolveReq() = default;
    virtual ~CResolveReq() = default;

    intptr_t context = 0;
    CTCPSocket* socket = nullptr;  // not owned
    ResolveCallback callback = nullptr;
    int32_t cancelled = 0;
    zCString hostName;
    uint64_t lookup = 0;  // the host stack's lookup id
};

class CResolver : public zCBaseObject {
public:
    CResolver() = default;
    // Deletes every request still pending (their lookups are forgotten).
    virtual ~CResolver();
    CResolver(const CResolver&) = delete;
    CResolver& operator=(const CResolver&) = delete;

    // A numeric dotted address calls the callback at once and returns its result.
    // Otherwise the request is stored and its lookup started: 0, or 5 when it cannot be
    // stored. The callback then runs from Complete, with address 0 when nothing was found.
    zResult Resolve(CTCPSocket* socket, const zCString& host, ResolveCallback callback, intptr_t context);
    // Completes the finished requests of the socket (null: of requests made without one),
    // oldest first, calling each callback that was not cancelled. 0 or the first
    // callback's failure.
    zResult Complete(CTCPSocket* socket);
    // Cancels the socket's pending requests: their callbacks are never called.
    void CancelFor(CTCPSocket* socket);
    // Requests still waiting for their lookup.
    int32_t PendingCount() const { return requests.size; }

    zCArray<CResolveReq*> requests;
};

// The process's one resolver.
extern CResolver theResolver;

// The completion used by ConnectToHost: the socket's OnResolved.
zResult ResolveToSocket(const zCString& host, uint32_t address, intptr_t context, CTCPSocket* socket);

// Resolves a host text while the caller waits (at most `timeoutMs`): 0 with the first
// address, 1 when none was found in time. For tools; the event loop never calls it.
zResult ResolveHostSync(const zCString& host, uint32_t* address, int32_t timeoutMs = 10000);
