#include "framework/Network/CHTTPFolderServer.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

#include "framework/FileIO/zCFPath.h"
#include "framework/Network/CHTTPSession.h"
#include "framework/core/stream/zCFile.h"

namespace {

// The real path with every link resolved, or empty when it does not exist.
std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

}  // namespace

CHTTPFolderServer::CHTTPFolderServer(const std::string& folder) : folder_(folder) {}

void CHTTPFolderServer::InstallOn(CHTTPSession& listener) {
    listener.serveRequestProc = Serve;
    listener.serveRequestContext = this;
}

zResult CHTTPFolderServer::Serve(const zCString& name, void* context, CHTTPSession*, zCStream** stream, int32_t*,
                                 int32_t* refuse, zCString*) {
    const CHTTPFolderServer* server = static_cast<const CHTTPFolderServer*>(context);
    if (!server || !stream) return kBadParameter;
    std::string root = RealPath(server->folder_);
    if (root.empty() || name.Length() == 0) return kFileNotFound;
    // The request's name arrives as bytes, one unit each.
    std::string relative;
    for (int32_t i = 0; i < name.Length(); ++i) {
        if (name[i] > 0xFF || name[i] == 0) {
            *refuse = 1;
            return kSuccess;
        }
        relative.push_back(char(name[i]));
    }
    std::string real = RealPath(root + "/" + relative);
    if (real.empty()) return kFileNotFound;
    if (real.compare(0, root.size() + 1, root + "/") != 0) {
        *refuse = 1;
        return kSuccess;
    }
    struct stat info {};
    if (stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return kFileNotFound;
    zCString text;
    text.AssignUTF8(real);
    zCFile* file = new zCFile;
    if (!file) return kOutOfMemory;
    zResult result = file->Open(zCFPath(text), zCFile::kReadOnly);
    if (result != kSuccess) {
        delete file;
        return result;
    }
    *stream = file;
    return kSuccess;
}
