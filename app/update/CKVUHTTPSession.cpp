/*
 * Receives an update response, picks where its body goes and later runs the script it carried.
 * ReadScriptHeaders fills the type, file and command that OpenBodySink and RunUpdateScript depend
 * on; the body then passes through OnBody, which enforces bodyLimit and reports progress.
 * BodyDigest yields the digest a caller can hand to SetVerifiedBody, and RunUpdateScript refuses
 * to start without that record. New headers drop the record, so it has to be set after the last
 * response. RunUpdateScript reads the package from the download path, so CommitPackage has to come
 * first; a package neither committed nor discarded goes with the session.
 */
#include "app/update/CKVUHTTPSession.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/core/update/UpdateStatus.h"
#include "app/update/CKVUTransferManager.h"
#include "framework/FileIO/zAppFolders.h"
#include "framework/FileIO/zCFolderRef.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/platform/CAppBase.h"

namespace {

CKVUHTTPSession* SessionOf(void* context) { return static_cast<CKVUHTTPSession*>(context); }

// Hashes what a descriptor reads from its start; false on a read error.
bool DigestOfDescriptor(int fd, host::Sha256Digest& digest) {
    host::Sha256Stream hash;
    unsigned char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data came, so it is tried again and not taken
        // as a failure.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        hash.Update(buffer, size_t(got));
    }
    digest = hash.Finish();
    return true;
}

}  // namespace

zCString UpdateText(uint32_t n) {
    zCAppServices* app = gApplication.Get();
    zCStringTable* table = app ? app->GetStringTable() : nullptr;
    return table ? table->GetStringField(UpdateTextId(n), 0) : zCString();
}

// The callbacks receive this object's address as their context, so the session has to stay where
// it was built.
CKVUHTTPSession::CKVUHTTPSession() {
    (void)httpVersion.Assign("1.0");  // only out of memory fails: the text is then left short
    readUntilClose = 1;
    SetLocalFileName(zCString("kvu.tmp"));
    SetHandler(kResolvedConnectProc, OnConnecting, this);
    SetHandler(kResolveFailedProc, OnResolveFailed, this);
    failureProc = OnConnectionFailed;
    failureContext = this;
    errorProc = OnTransferError;
    errorContext = this;
    headersReceivedProc = ReadScriptHeaders;
    headersReceivedContext = this;
    openOutputProc = OpenBodySink;
    openOutputContext = this;
    requestHeadersProc = AddNonceHeader;
    requestHeadersContext = this;
    // Drawn once here, so AddNonceHeader sends the same value for the whole life of the session
    // unless request is changed.
    request.nonce = NewUpdateNonce();
}

CKVUHTTPSession::~CKVUHTTPSession() {
    // The package stream goes before the file it writes is deleted.
    delete stream;
    stream = nullptr;
    DiscardPackage();
}

zCString CKVUHTTPSession::GetResolveFailedText() { return UpdateText(475); }
zCString CKVUHTTPSession::GetConnectionFailedText() { return UpdateText(476); }
zCString CKVUHTTPSession::GetReceivingText() { return UpdateText(477); }
zCString CKVUHTTPSession::GetConnectingText() { return UpdateText(478); }
zCString CKVUHTTPSession::GetLocalisedFailureText(int32_t) { return zCString("Ja Err Not Found"); }

int32_t CKVUHTTPSession::OnConnecting(int64_t, int64_t, void* context) {
    return SendUpdateLine(kMsgUpdateStatusLine, SessionOf(context)->GetConnectingText(), kUpdateBlack);
}

int32_t CKVUHTTPSession::OnResolveFailed(int64_t, int64_t, void* context) {
    return SendUpdateLine(kMsgUpdateStatusLine, SessionOf(context)->GetResolveFailedText(), kUpdateRed);
}

zResult CKVUHTTPSession::OnConnectionFailed(CHTTPSession*, void* context) {
    return SendUpdateLine(kMsgUpdateStatusLine, SessionOf(context)->GetConnectionFailedText(), kUpdateRed);
}

// Shows no status line, unlike the two connection failure callbacks.
zResult CKVUHTTPSession::OnTransferError(CHTTPSession*, void*) { return kSuccess; }

// Upper-cases copies of both names and asks for equal length as well as a match at position 0, so
// "KVU-type" (8 units) does not match "KVU-type-x" (10). With duplicate names the first one wins,
// and value is left untouched when nothing matches.
zResult CKVUHTTPSession::GetHeader(const zCString& name, zCString& value) const {
    if (headerNames.size != headerValues.size) return kOutOfRange;
    zCString wanted = name;
    wanted.MakeUpper();
    for (int32_t i = 0; i < headerNames.size; ++i) {
        zCString stored = headerNames.data[i];
        stored.MakeUpper();
        if (stored.Length() == wanted.Length() && stored.Find(wanted) == 0) {
            value = headerValues.data[i];
            return kSuccess;
        }
    }
    return kGenericFailure;
}

zResult CKVUHTTPSession::ReadScriptHeaders(zCArray<zCString>& names, zCArray<zCString>& values, void* context) {
    CKVUHTTPSession* session = SessionOf(context);
    // Cleared before anything that can return early, so a check made on the previous response can
    // never vouch for these headers.
    session->verified_ = false;
    if (const int32_t r = SendUpdateLine(kMsgUpdateStatusLine, session->GetReceivingText(), kUpdateBlack)) return r;
    (void)session->headerNames.SetSize(0, -1);  // shrinking cannot fail
    (void)session->headerValues.SetSize(0, -1);
    for (int32_t i = 0; i < names.size && i < values.size; ++i) {
        if (session->headerNames.Add(names.data[i]) != kSuccess ||
            session->headerValues.Add(values.data[i]) != kSuccess) {
            return kOutOfMemory;
        }
    }
    zCString value;
    // A missing header leaves the field as it was; here and for the command, a value from an
    // earlier response on this session stays in place.
    if (session->GetHeader(zCString("KVU-type"), value) == kSuccess) session->type = value;
    // A file value that is no plain name counts as missing.
    if (session->GetHeader(zCString("KVU-file"), value) == kSuccess) {
        session->file = IsSafeUpdateName(value) ? value : zCString();
    }
    if (session->GetHeader(zCString("KVU-command"), value) == kSuccess) session->command = value;
    if (session->owner) session->owner->SetDownloadName(session->file);
    // Without a usable name the response is given up; the owner has already been handed the empty
    // name by then.
    if (session->file.Length() == 0) {
        session->cancel = 1;
        return kHandledResult;
    }
    return kSuccess;
}

zResult CKVUHTTPSession::AddNonceHeader(zCArray<zCString>& names, zCArray<zCString>& values, void* context) {
    zCString nonce;
    nonce.AssignUTF8(SessionOf(context)->request.nonce);
    if (names.Add(zCString("KVU-nonce:")) != kSuccess || values.Add(nonce) != kSuccess) return kOutOfMemory;
    return kSuccess;
}

zResult CKVUHTTPSession::OpenBodySink(CHTTPSession*, const zCString&, const zCString&, uint64_t, zCStream** stream,
                                      void* context) {
    CKVUHTTPSession* session = SessionOf(context);
    // Other types leave *stream unset and keep the current bodyLimit. The type header must have
    // been read before this runs, or a package would be taken for plain text.
    if (session->type.CompareNoCase(zCString("update")) != 0 || session->type.Length() != 6) return kSuccess;
    if (session->owner) session->bodyLimit = session->owner->GetPackageLimit();
    if (session->downloadPath.GetPath().Length() == 0) {
        if (!session->owner || session->owner->ChooseDownloadPath(session->downloadPath) != kSuccess ||
            session->downloadPath.GetPath().Length() == 0) {
            session->cancel = 1;
            return kSuccess;
        }
    }
    // The body goes to a new file beside the chosen one, which it replaces only when it
    // is whole and its signature holds.
    auto package = std::make_unique<CBesideFile>();
    if (package->Create(session->downloadPath.GetPath().ToUTF8()) != kSuccess) return kCreateObjectError;
    zCFile* file = new zCFile;
    // The stream gets a descriptor of its own, so deleting it closes only the duplicate and the
    // package can still be committed or read back.
    const int fd = ::dup(package->Descriptor());
    if (fd < 0 || file->Adopt(fd) != kSuccess) {
        if (fd >= 0) ::close(fd);
        delete file;
        return kCreateObjectError;
    }
    // Handed over last: on the error returns above, the local pointer still owns the new package
    // and the session's own is unchanged.
    session->package_ = std::move(package);
    *stream = file;
    return kSuccess;
}

zResult CKVUHTTPSession::OnBody() {
    if (stopReading) return kSuccess;
    const uint64_t pending = uint64_t(receiveBuffer.GetSize());
    // Checked before the base step takes the pending bytes: with a limit of 1048576, 1048000
    // received and 1000 pending make 1049000 and end the transfer here. Chunked data still holds
    // its framing at this point, so it is counted only after the step.
    if (expected > bodyLimit || (!chunked && headersDone && received + pending > bodyLimit)) return EndOversized();
    if (const zResult r = CHTTPSession::OnBody()) return r;
    if (received > bodyLimit) return EndOversized();
    // Without a known length there is no percentage, and the division below would be by zero.
    if (expected == 0) return kSuccess;
    const int32_t percent = int32_t(received * 100u / expected);
    if (percent == lastPercent) return kSuccess;
    // The mark moves only in steps of 5 or more and never past 99. From a mark of 10, a step
    // reaching 12 is sent but leaves the mark at 10, while 15 moves it.
    if (percent - lastPercent >= 5 && percent <= 99) lastPercent = percent;
    if (const int32_t r = ::Send(MsgTo::kRoot, kMsgUpdateDownloadPercent, this, percent)) return r;
    PresentCurrentRoot();
    return kSuccess;
}

// The flag is set before the finish callback runs, so the callback can tell an oversized body from
// a complete one. With stopReading set, later OnBody calls return at once.
zResult CKVUHTTPSession::EndOversized() {
    oversized = 1;
    (void)KeepReceivedFrom(receiveBuffer.GetSize());  // keeping nothing cannot fail
    stopReading = 1;
    (void)OnDownloadFinished();  // it only reports success; the finish callback reports its own failure
    (void)Disconnect();  // ending the transfer: nothing is left to report to
    return kSuccess;
}

// Takes the command from the stored headers and not from the command field, which can be changed
// or left over; IsScriptAuthentic compares the two later. A missing header is recorded as an empty
// command.
void CKVUHTTPSession::SetVerifiedBody(const host::Sha256Digest& digest) {
    verified_ = true;
    verifiedDigest_ = digest;
    zCString signedCommand;
    if (GetHeader(zCString("KVU-command"), signedCommand) != kSuccess) signedCommand = zCString();
    verifiedCommand_ = signedCommand;
}

// Needs both a verified response and a command equal to the recorded one. A command kept from an
// earlier response fails when the verified one had none.
bool CKVUHTTPSession::IsScriptAuthentic() const {
    const bool signedScript =
        (command.Length() == 0 && verifiedCommand_.Length() == 0) || SameUnits(command, verifiedCommand_);
    return verified_ && signedScript;
}

zResult CKVUHTTPSession::RunUpdateScript(int32_t quit) {
    if (downloadPath.GetPath().Length() == 0) return kBadParameter;
    zCFolderRef folder;
    if (const zResult r = downloadPath.GetFolder(folder)) return r;
    // Only what the update key signed runs: the script, and the package it was signed
    // with. The package is checked as it is copied where only this user can write, and
    // the script is given that copy: whatever happens at the download path after the
    // check, the bytes used are the bytes checked.
    if (!IsScriptAuthentic()) return kInvalidFile;
    std::string privateFolder;
    const int folderFd = OpenPrivateUpdateFolder(privateFolder);
    if (folderFd < 0) return kPathNameError;
    const std::string name = downloadPath.GetFileName().ToUTF8();
    const zResult copied = CopyVerifiedPackage(downloadPath.GetPath().ToUTF8(), folderFd, name, verifiedDigest_);
    ::close(folderFd);
    // A package missing from the download path gets the same answer as an unverified response;
    // other copy errors are passed on unchanged.
    if (copied == kFileNotFound) return kInvalidFile;
    if (copied != kSuccess) return copied;
    UpdateScriptPaths paths;
    paths.fileName = name;
    paths.workingDir = GetAppBasePath(0).ToUTF8();
    paths.supportDir = GetAppBasePath(1).ToUTF8();
    paths.downloadDir = privateFolder;
    // The name is appended directly, so privateFolder has to end in a slash.
    paths.downloadPath = privateFolder + name;
    if (!RunUpdateScriptLines(ParseUpdateScript(command, paths), scriptDeadlineMs)) return kGenericFailure;
    // Reached only when the script ran through, so a failed update leaves the application open.
    if (quit) {
        if (auto* app = dynamic_cast<CAppBase*>(gApplication.Get())) app->Quit();
    }
    return kSuccess;
}

zResult CKVUHTTPSession::CommitPackage() {
    if (!package_) return kStreamError;
    const zResult result = package_->Commit();
    // Released whether or not the commit worked, so a second call returns kStreamError.
    package_.reset();
    return result;
}

void CKVUHTTPSession::DiscardPackage() {
    if (package_) package_->Discard();
    package_.reset();
}

// Turns the ':' separators into slashes: folder "a:b" and file "kvu.tmp" give "a/b/kvu.tmp". An
// empty folder gives the bare name, relative to the working directory.
std::string CKVUHTTPSession::OwnBodyPath() const {
    if (localFileName.Length() == 0) return std::string();
    zCString path = folder;
    path.ReplaceChar(u':', u'/');
    if (path.Length() && path[path.Length() - 1] != u'/') path += zCString("/");
    path += localFileName;
    return path.ToUTF8();
}

bool CKVUHTTPSession::BodyDigest(host::Sha256Digest& digest) {
    // The package file is asked first because localFileName may be set as well while the body went
    // to the package.
    if (package_) {
        const int fd = package_->OpenForReading();
        if (fd < 0) return false;
        const bool read = DigestOfDescriptor(fd, digest);
        ::close(fd);
        return read;
    }
    if (headersDone && localFileName.Length() > 0) {
        // O_NOFOLLOW makes the open fail when the last path component is a symbolic link.
        const int fd = ::open(OwnBodyPath().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return false;
        const bool read = DigestOfDescriptor(fd, digest);
        ::close(fd);
        return read;
    }
    CMemBlock* block = body.GetBlock();
    const int64_t size = body.GetSize();
    // An empty memory body is no failure: it yields the digest of zero bytes.
    digest = host::Sha256(block && size > 0 ? static_cast<const uint8_t*>(block->data) : nullptr,
                          size > 0 ? size_t(size) : 0);
    return true;
}
