/*
 * Turns host names into addresses without blocking, apart from ResolveHostSync, which waits.
 * Resolve answers numeric text at once and otherwise lists a request that owns a host lookup;
 * Complete, called again and again for a socket, delivers finished lookups to their callbacks, and
 * CancelFor drops them unanswered. The requests list owns its entries until one of these, or the
 * destructor, deletes them.
 */
#include "framework/Network/CResolver.h"

#include <chrono>
#include <thread>
#include <vector>

#include "framework/Network/CTCPSocket.h"
#include "framework/host/clock.h"
#include "framework/host/net.h"

CResolver theResolver;

CResolver::~CResolver() {
    // The host stack may already be gone at process exit: its lookups die with it.
    for (int32_t i = 0; i < requests.size; ++i) delete requests.data[i];
    requests.RemoveAll();
}

zResult CResolver::Resolve(CTCPSocket* socket, const zCString& host, ResolveCallback callback, intptr_t context) {
    uint32_t address = 0;
    std::string text = host.ToUTF8();
    // The callback runs before Resolve returns here, so callers must have their own state ready
    // before calling.
    if (host::GetNet().ParseNumericAddress(text, &address)) {
        return callback ? callback(zCString(host), address, context, socket) : kSuccess;
    }
    CResolveReq* request = new CResolveReq;
    if (!request) return kOutOfMemory;
    request->context = context;
    request->socket = socket;
    request->callback = callback;
    request->hostName = host;
    // Listed before the lookup starts, so a failed Add leaves no lookup running without an owner.
    if (requests.Add(request) != kSuccess) {
        delete request;
        return kOutOfMemory;
    }
    request->lookup = host::GetNet().StartLookup(text);
    return kSuccess;
}

// Returns the first failure from a callback but still delivers the remaining finished lookups.
zResult CResolver::Complete(CTCPSocket* socket) {
    zResult first = kSuccess;
    for (int32_t i = 0; i < requests.size;) {
        CResolveReq* request = requests.data[i];
        std::vector<uint32_t> addresses;
        if (request->socket != socket ||
            host::GetNet().TakeLookup(request->lookup, &addresses) == host::kLookupPending) {
            ++i;
            continue;
        }
        // Off the list before the callback runs: it may start another resolution or
        // destroy the socket.
        requests.RemoveAt(i, 1);
        if (!request->cancelled && request->callback) {
            // Addresses that read as 0 are of no use to a connect; a failed lookup completes with 0.
            uint32_t address = 0;
            // Takes the first nonzero address: from 0, A, B it picks A. If none is found, the
            // callback gets 0, which means failure.
            for (uint32_t a : addresses) {
                if (a) {
                    address = a;
                    break;
                }
            }
            zResult result = request->callback(request->hostName, address, request->context, request->socket);
            if (first == kSuccess) first = result;
        }
        delete request;
        i = 0;  // the list may have changed under the callback
    }
    return first;
}

// Runs no callbacks. The index moves on only past kept entries, because removal shifts the next
// one into place.
void CResolver::CancelFor(CTCPSocket* socket) {
    for (int32_t i = 0; i < requests.size;) {
        CResolveReq* request = requests.data[i];
        if (request->socket == socket) {
            host::GetNet().CancelLookup(request->lookup);
            requests.RemoveAt(i, 1);
            delete request;
        } else {
            ++i;
        }
    }
}

zResult ResolveToSocket(const zCString& host, uint32_t address, intptr_t context, CTCPSocket* socket) {
    return socket ? socket->OnResolved(host, address, context) : kBadParameter;
}

// Bypasses the requests list. The address pointer may be null and is left unwritten on failure.
zResult ResolveHostSync(const zCString& host, uint32_t* address, int32_t timeoutMs) {
    host::Net& net = host::GetNet();
    std::string text = host.ToUTF8();
    uint32_t found = 0;
    if (net.ParseNumericAddress(text, &found)) {
        if (address) *address = found;
        return kSuccess;
    }
    uint64_t id = net.StartLookup(text);
    // A timeout of 1500 ms becomes 1500000 microseconds; zero or less still allows one check of
    // the lookup before giving up.
    uint64_t deadline = host::Microseconds() + uint64_t(timeoutMs > 0 ? timeoutMs : 0) * 1000u;
    std::vector<uint32_t> addresses;
    while (net.TakeLookup(id, &addresses) == host::kLookupPending) {
        if (host::Microseconds() >= deadline) {
            net.CancelLookup(id);
            return kGenericFailure;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (uint32_t a : addresses) {
        if (a) {
            if (address) *address = a;
            return kSuccess;
        }
    }
    return kGenericFailure;
}
