#include "framework/Network/CHTTPFolderServer.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <utility>

#include "framework/Network/CHTTPSession.h"
#include "framework/core/stream/zCFile.h"

namespace {

// The real path with every link resolved, or empty when it does not exist.
std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// Closes the descriptor it holds when it goes out of scope.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    int Release() {
        int held = fd;
        fd = -1;
        return held;
    }
};

int OpenAt(int folder, const char* name, int flags) {
    int fd;
    do {
        fd = ::openat(folder, name, flags | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

CHTTPFolderServer::CHTTPFolderServer(const std::string& folder) : folder_(folder) {}

void CHTTPFolderServer::InstallOn(CHTTPSession& listener) {
    listener.serveRequestProc = Serve;
    listener.serveRequestContext = this;
}

zResult CHTTPFolderServer::Resolve(const std::string& folder, const zCString& name, std::string* root,
                                   std::string* relative, int32_t* refuse) {
    *root = RealPath(folder);
    if (root->empty() || name.Length() == 0) return kFileNotFound;
    // The request's name arrives as bytes, one unit each.
    std::string requested;
    for (int32_t i = 0; i < name.Length(); ++i) {
        if (name[i] > 0xFF || name[i] == 0) {
            *refuse = 1;
            return kSuccess;
        }
        requested.push_back(char(name[i]));
    }
    std::string real = RealPath(*root + "/" + requested);
    if (real.empty()) return kFileNotFound;
    if (real.compare(0, root->size() + 1, *root + "/") != 0) {
        *refuse = 1;
        return kSuccess;
    }
    *relative = real.substr(root->size() + 1);
    return kSuccess;
}

zResult CHTTPFolderServer::OpenResolved(const std::string& root, const std::string& relative, zCStream** stream,
                                        int32_t* refuse) {
    Descriptor folder;
    do {
        folder.fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (folder.fd < 0 && errno == EINTR);
    if (folder.fd < 0) return kFileNotFound;
    // Each step is taken from the folder already opened and follows no link: the
    // resolved path has none, so one found now was put there since, and may lead out.
    size_t start = 0;
    for (;;) {
        size_t slash = relative.find('/', start);
        const bool last = slash == std::string::npos;
        std::string part = relative.substr(start, last ? std::string::npos : slash - start);
        // Not blocking, so that a pipe put in a file's place cannot hold the server.
        Descriptor next;
        next.fd = OpenAt(folder.fd, part.c_str(), last ? O_RDONLY | O_NONBLOCK : O_RDONLY | O_DIRECTORY);
        if (next.fd < 0) {
            if (errno == ELOOP || errno == ENOTDIR) {
                *refuse = 1;
                return kSuccess;
            }
            return kFileNotFound;
        }
        if (last) {
            zCFile* file = new zCFile;
            if (!file) return kOutOfMemory;
            zResult result = file->Adopt(next.Release());
            if (result != kSuccess) {
                delete file;
                return kFileNotFound;
            }
            *stream = file;
            return kSuccess;
        }
        std::swap(folder.fd, next.fd);
        start = slash + 1;
    }
}

zResult CHTTPFolderServer::Serve(const zCString& name, void* context, CHTTPSession*, zCStream** stream, int32_t*,
                                 int32_t* refuse, zCString*) {
    const CHTTPFolderServer* server = static_cast<const CHTTPFolderServer*>(context);
    if (!server || !stream) return kBadParameter;
    std::string root, relative;
    zResult result = Resolve(server->folder_, name, &root, &relative, refuse);
    if (result != kSuccess || *refuse) return result;
    return OpenResolved(root, relative, stream, refuse);
}
