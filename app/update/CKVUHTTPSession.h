#pragma once
// The HTTP session of every update request: an HTTP/1.0 client session read until the
// server closes, which shows a status line at each stage of the connection, keeps the
// response headers and picks out the update headers, writes an update package into a
// file beside the place the user chose, reports download progress and carries the
// cancel flag the transfer manager honours.

#include <cstdint>
#include <memory>

#include "app/update/UpdateFiles.h"
#include "app/update/UpdateScript.h"
#include "app/update/UpdateSignature.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/Network/CHTTPSession.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/text/zCString.h"
#include "framework/host/signature.h"

class CKVUTransferManager;

// The most bytes of a news answer, a refusal or a file list.
constexpr uint64_t kUpdateTextBodyLimit = 1048576;

class CKVUHTTPSession : public CHTTPSession {
public:
    CKVUHTTPSession();
    // Sends nothing; a package file not yet put in place is deleted.
    ~CKVUHTTPSession() override;

    virtual zCString GetResolveFailedText();
    virtual zCString GetConnectionFailedText();
    virtual zCString GetReceivingText();
    virtual zCString GetConnectingText();
    // This class holds no texts of failure reasons.
    virtual zCString GetLocalisedFailureText(int32_t number);
    virtual int32_t UsesLocalisedFailures() { return 0; }

    // A header of the last response, the name compared without regard to case: 0 with
    // the value, 1 when there is none, 12 when the stored names and values disagree.
    zResult GetHeader(const zCString& name, zCString& value) const;
    // The base body step, capped at bodyLimit bytes, with progress messages.
    zResult OnBody() override;
    // Runs the update script of the last response (UpdateScript.h), then quits the
    // application when quit is set. The package is first copied into the private update
    // folder (UpdateFiles.h), checked as it is copied, and the script's paths name that
    // copy. 6 without a download path; 17 unless the response passed its signature
    // check and the file at the download path still has the signed body's digest;
    // 19 without a private folder, 16 when the copy fails (nothing runs then and the
    // application stays); 1 when a program ran past its deadline, which ends the script
    // there (no quit); else 0.
    zResult RunUpdateScript(int32_t quit);
    // Records that the last response's signature held over its headers and this body
    // digest; new headers drop the record.
    void SetVerifiedBody(const host::Sha256Digest& digest);

    // The callbacks the constructor installs, the session as context.
    static int32_t OnConnecting(int64_t, int64_t, void* context);
    static int32_t OnResolveFailed(int64_t, int64_t, void* context);
    static zResult OnConnectionFailed(CHTTPSession* session, void* context);
    static zResult OnTransferError(CHTTPSession* session, void* context);
    static zResult ReadScriptHeaders(zCArray<zCString>& names, zCArray<zCString>& values, void* context);
    // Adds the request's "KVU-nonce" to the request headers.
    static zResult AddNonceHeader(zCArray<zCString>& names, zCArray<zCString>& values, void* context);
    static zResult OpenBodySink(CHTTPSession* session, const zCString& folder, const zCString& fileName,
                                uint64_t contentLength, zCStream** stream, void* context);

    // ---- after the body was received ----
    // Whether the body went to a package file beside the download path.
    int32_t HasPackageFile() const { return package_ != nullptr; }
    // Puts the package file over the download path; 16 when that fails (the file is
    // gone then) or there is none.
    zResult CommitPackage();
    // Deletes the package file.
    void DiscardPackage();
    // The SHA-256 of the body wherever it went: the package file, the session's own
    // file or the memory body; false when it cannot be read.
    bool BodyDigest(host::Sha256Digest& digest);
    // The path of the session's own body file; empty when the body stays in memory.
    std::string OwnBodyPath() const;

    // The request this session sends, which its answer must have been signed for: the
    // manager sets its target, the nonce is the session's own.
    UpdateRequestBinding request;

    int32_t cancel = 0;
    CKVUTransferManager* owner = nullptr;
    int32_t lastPercent = 0;
    zCArray<zCString> headerNames;
    zCArray<zCString> headerValues;
    zCFRef downloadPath;
    zCString type;
    zCString file;
    zCString command;

    // The most body bytes accepted; one more ends the transfer as oversized.
    uint64_t bodyLimit = kUpdateTextBodyLimit;
    // The body passed bodyLimit; the transfer ended there.
    int32_t oversized = 0;
    // How long one program of the update script may run.
    uint64_t scriptDeadlineMs = kUpdateScriptDeadlineMs;

private:
    // Ends the transfer at once as oversized: reading stops and the finished callback runs.
    zResult EndOversized();

    // Whether the response passed its check and the script is the one signed.
    bool IsScriptAuthentic() const;

    std::unique_ptr<CBesideFile> package_;
    bool verified_ = false;
    host::Sha256Digest verifiedDigest_{};
    // The "KVU-command" value the signature covered.
    zCString verifiedCommand_;
};

// The texts of the online update: id 3,000,000,000 + n of the application's string table.
constexpr uint32_t UpdateTextId(uint32_t n) { return 3000000000u + n; }
// Field 0 of the text; empty without a string table.
zCString UpdateText(uint32_t n);
