#pragma once
// Serves the files beneath one folder to listening sessions: the standard choice of
// content for a server that shares a folder.

#include <string>

#include "framework/core/base/zResult.h"
#include "framework/core/text/zCString.h"

class CHTTPSession;
class zCStream;

class CHTTPFolderServer {
public:
    // The folder whose files are served (UTF-8 path).
    explicit CHTTPFolderServer(const std::string& folder);

    // Makes the listener answer from this folder (its ServeRequestProc and context).
    void InstallOn(CHTTPSession& listener);

    // A ServeRequestProc with a CHTTPFolderServer as context: opens the named regular
    // file when it lies beneath the folder once every link on the way is followed;
    // anything else (missing, a folder, a link leading out) is refused.
    static zResult Serve(const zCString& name, void* context, CHTTPSession* session, zCStream** stream,
                         int32_t* text, int32_t* refuse, zCString* outText);

    // Serve's two steps. Resolve: the folder's real path and the name's real path
    // beneath it (every link followed); refuses a name that leads out or holds a byte
    // that is not one. OpenResolved: opens that path from the folder one step at a
    // time, following no link, so that a link put on the way after Resolve is refused
    // rather than followed; anything but a regular file is not found.
    static zResult Resolve(const std::string& folder, const zCString& name, std::string* root,
                           std::string* relative, int32_t* refuse);
    static zResult OpenResolved(const std::string& root, const std::string& relative, zCStream** stream,
                                int32_t* refuse);

private:
    std::string folder_;
};
