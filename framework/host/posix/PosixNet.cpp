/*
 * Wraps IPv4 TCP sockets for callers that poll, with addresses and ports in host byte order and
 * failures mostly returned as negated errno values. The socket calls go straight to the kernel and
 * keep no state here; name lookups are the stateful part. StartLookup files an entry and queues
 * its id, Work resolves the name with the mutex released, Finish stores the answer, and TakeLookup
 * hands it over and forgets the id. An id absent from lookups_ means cancelled or taken, so the
 * map, the queue and the stopping flag are touched only under mutex_.
 */
#include "framework/host/posix/PosixNet.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

#include "framework/host/workers.h"

namespace host {

namespace {

sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    in.sin_addr.s_addr = htonl(address);
    return in;
}

// Must run before another call can change errno; an errno of zero still gives -EIO, so a failure
// never reads as success.
int32_t SystemError() { return errno ? -errno : -EIO; }

bool IsListening(int fd) {
    int value = 0;
    socklen_t length = sizeof value;
    return getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &value, &length) == 0 && value;
}

// Names under the reserved top-level domain "invalid" never exist: no name service is
// asked about them.
bool IsReservedInvalidName(std::string name) {
    // One trailing dot only marks a name as fully qualified: "Host.Invalid." is compared as
    // "host.invalid".
    if (!name.empty() && name.back() == '.') name.pop_back();
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    constexpr std::string_view kSuffix = ".invalid";
    return name == "invalid" ||
           (name.size() > kSuffix.size() && name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0);
}

// Reading SO_ERROR also clears it, so a pending failure is reported once.
int32_t PendingError(int fd) {
    int value = 0;
    socklen_t length = sizeof value;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &value, &length) != 0) return SystemError();
    return value ? -value : 0;
}

// The IPv4 addresses the system finds for the name, each once; none for the names kept
// invalid.
std::vector<uint32_t> Resolve(const std::string& name) {
    std::vector<uint32_t> found;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (!name.empty() && !IsReservedInvalidName(name) && getaddrinfo(name.c_str(), nullptr, &hints, &list) == 0) {
        for (addrinfo* a = list; a; a = a->ai_next) {
            if (a->ai_family != AF_INET || a->ai_addrlen < sizeof(sockaddr_in)) continue;
            uint32_t address = ntohl(reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
            bool seen = false;
            for (uint32_t f : found) seen = seen || f == address;
            if (!seen) found.push_back(address);
        }
        freeaddrinfo(list);
    }
    return found;
}

}  // namespace

PosixNet::~PosixNet() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

NetHandle PosixNet::Open() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    return fd < 0 ? kNoNetHandle : fd;
}

void PosixNet::Close(NetHandle handle) {
    if (handle >= 0) close(handle);
}

int32_t PosixNet::Connect(NetHandle handle, uint32_t address, uint16_t port) {
    sockaddr_in in = MakeAddress(address, port);
    if (connect(handle, reinterpret_cast<sockaddr*>(&in), sizeof in) == 0) return 0;
    // Zero means under way, not connected: the outcome shows later in Events, as kNetWritable or
    // kNetFailed.
    return errno == EINPROGRESS ? 0 : SystemError();
}

int32_t PosixNet::Listen(NetHandle handle, uint32_t address, uint16_t port, int32_t backlog) {
    int reuse = 1;
    // Has to precede bind, which would otherwise refuse a port whose old connections are still in
    // TIME_WAIT.
    setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in in = MakeAddress(address, port);
    if (bind(handle, reinterpret_cast<sockaddr*>(&in), sizeof in) != 0) return SystemError();
    if (listen(handle, backlog) != 0) return SystemError();
    return 0;
}

int32_t PosixNet::LocalAddress(NetHandle handle, uint32_t* address, uint16_t* port) {
    sockaddr_in in{};
    socklen_t length = sizeof in;
    if (getsockname(handle, reinterpret_cast<sockaddr*>(&in), &length) != 0) return SystemError();
    if (address) *address = ntohl(in.sin_addr.s_addr);
    if (port) *port = ntohs(in.sin_port);
    return 0;
}

NetHandle PosixNet::Accept(NetHandle listener, uint32_t* address, uint16_t* port) {
    sockaddr_in in{};
    socklen_t length = sizeof in;
    // On Linux an accepted socket does not inherit the listener's non-blocking mode, so both flags
    // are asked for again. No connection waiting and a real failure both give kNoNetHandle.
    int fd = accept4(listener, reinterpret_cast<sockaddr*>(&in), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return kNoNetHandle;
    if (address) *address = ntohl(in.sin_addr.s_addr);
    if (port) *port = ntohs(in.sin_port);
    return fd;
}

int64_t PosixNet::Send(NetHandle handle, const void* data, int64_t count) {
    if (count <= 0) return 0;
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE. Fewer
    // bytes than count may be taken, and 0 means the send buffer is full; the caller sends the
    // rest later.
    ssize_t n = send(handle, data, size_t(count), MSG_NOSIGNAL);
    if (n >= 0) return n;
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : SystemError();
}

int64_t PosixNet::Receive(NetHandle handle, void* buffer, int64_t count) {
    // Not 0, because 0 from this method means the peer has ended its side.
    if (count <= 0) return kNetNothingWaiting;
    ssize_t n = recv(handle, buffer, size_t(count), 0);
    if (n >= 0) return n;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return kNetNothingWaiting;
    int32_t error = SystemError();
    // An error that happens to equal kNetNothingWaiting becomes -EIO, or the caller would go on
    // waiting on a failed socket.
    return error == kNetNothingWaiting ? -EIO : error;
}

void PosixNet::Shutdown(NetHandle handle) {
    // Ends only the sending side: bytes from the peer can still be received, and the handle still
    // needs Close.
    if (handle >= 0) shutdown(handle, SHUT_WR);
}

uint32_t PosixNet::Events(NetHandle handle, uint32_t interest, int32_t* error) {
    if (error) *error = 0;
    pollfd p{handle, 0, 0};
    if (interest & kNetReadable) p.events |= POLLIN;
    if (interest & kNetWritable) p.events |= POLLOUT;
    // Asked for whatever the interest, so a caller that only waits to write still learns that the
    // peer has closed.
    p.events |= POLLRDHUP;
    if (poll(&p, 1, 0) <= 0) return 0;
    uint32_t events = 0;
    if (p.revents & (POLLERR | POLLNVAL)) {
        // POLLNVAL means the descriptor is not open, so there is no socket to ask for its error.
        int32_t pending = p.revents & POLLNVAL ? -EBADF : PendingError(handle);
        if (pending) {
            if (error) *error = pending;
            return kNetFailed;
        }
    }
    if (p.revents & POLLOUT) events |= kNetWritable;
    if (p.revents & (POLLIN | POLLRDHUP | POLLHUP)) {
        // A listener has to be told apart first: recv on it fails, which would report a waiting
        // connection as kNetFailed.
        if (IsListening(handle)) return events | kNetReadable;
        // A readable socket holds bytes, the peer's end, or a failure: a peek tells them apart.
        char byte;
        // The peek leaves the byte for Receive. Unread bytes hide the peer's end: with 5 bytes
        // left after the peer closed, this gives kNetReadable, and kNetPeerClosed only once they
        // are received.
        ssize_t n = recv(handle, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n > 0) {
            events |= kNetReadable;
        } else if (n == 0) {
            events |= kNetPeerClosed;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
            if (error) *error = SystemError();
            events |= kNetFailed;
        }
    }
    return events;
}

bool PosixNet::ParseNumericAddress(const std::string& text, uint32_t* address) {
    in_addr in{};
    if (inet_pton(AF_INET, text.c_str(), &in) != 1) return false;
    if (address) *address = ntohl(in.s_addr);
    return true;
}

uint64_t PosixNet::StartLookup(const std::string& name) {
    uint64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        id = nextId_++;
        lookups_[id].name = name;
        queue_.push_back(id);
        // The first lookup starts the worker, which cannot pass its own lock until this block
        // releases the mutex.
        if (worker_.joinable() || StartWorker(&worker_, [this] { Work(); })) {
            wake_.notify_one();
            return id;
        }
        // No worker could start: this lookup runs here, and the next one tries again.
        queue_.pop_back();
    }
    // Runs after the lock is released, since Finish takes the same non-recursive mutex.
    Finish(id, Resolve(name));
    return id;
}

int32_t PosixNet::TakeLookup(uint64_t id, std::vector<uint32_t>* addresses) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = lookups_.find(id);
    if (it == lookups_.end()) {
        // Unknown ids (never started, or already taken) read as a lookup that found nothing.
        if (addresses) addresses->clear();
        return kLookupDone;
    }
    if (!it->second.done) return kLookupPending;
    if (addresses) *addresses = std::move(it->second.addresses);
    // An answer can be taken once; asking again for this id gives kLookupDone with no addresses.
    lookups_.erase(it);
    return kLookupDone;
}

// A lookup already being resolved is not interrupted: erasing its entry makes Finish drop the
// result.
void PosixNet::CancelLookup(uint64_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    lookups_.erase(id);
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (*it == id) {
            queue_.erase(it);
            break;
        }
    }
}

void PosixNet::Work() {
    for (;;) {
        uint64_t id = 0;
        std::string name;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            id = queue_.front();
            queue_.pop_front();
            auto it = lookups_.find(id);
            if (it == lookups_.end()) continue;
            // Copied, because CancelLookup may erase the entry while the name is resolved without
            // the lock.
            name = it->second.name;
        }
        Finish(id, Resolve(name));
    }
}

void PosixNet::Finish(uint64_t id, std::vector<uint32_t> found) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = lookups_.find(id);
    if (it == lookups_.end()) return;  // cancelled meanwhile
    it->second.done = true;
    it->second.addresses = std::move(found);
}

}  // namespace host
