// The transfer manager's life, its state machine and the dispatch of finished
// transfers.

#include "app/update/CKVUTransferManager.h"

#include <optional>

#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/update/UpdateStatus.h"
#include "app/update/UpdateSignature.h"
#include "framework/core/stream/zCFile.h"
#include "framework/host/clock.h"
#include "framework/shell/CWindowBase.h"
#include "framework/shell/ShellAlerts.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/shell/WidgetShell.h"

namespace {

CWidget* CurrentRoot() {
    CWindowBase* window = GetCurrentWindow();
    return window ? window->GetRootWidget() : nullptr;
}

// Field n of the update server's "host[:port]|path prefix".
zCString ServerField(const zCString& server, int32_t n) {
    zCString left;
    zCString right;
    if (server.SplitAt(left, right, zCString("|")) != 0) return n == 0 ? server : zCString();
    return n == 0 ? left : right;
}

uint64_t gUpdateQueryTimeoutMs = kUpdateQueryTimeoutMs;

}  // namespace

void PresentCurrentRoot() {
    // repainting is best effort: a missed mark is redrawn with the next change
    if (CWidget* root = CurrentRoot()) (void)root->Present();
}

CKVUTransferManager::CKVUTransferManager() = default;

CKVUTransferManager::~CKVUTransferManager() {
    closing = 1;
    if (session) {
        (void)session->Disconnect();  // ending the transfer: nothing is left to report to
        delete session;
        session = nullptr;
    }
    for (int32_t i = 0; i < retired.size; ++i) delete retired.data[i];
    retired.RemoveAll();
    (void)CloseOpenTransport();  // ending the transfer: nothing is left to report to
}

zCString CKVUTransferManager::GetDoneText() { return UpdateText(483); }
zCString CKVUTransferManager::GetUnknownReasonText() { return UpdateText(484); }
zCString CKVUTransferManager::GetFailedText() { return UpdateText(485); }
zCString CKVUTransferManager::GetFailedHintText() { return UpdateText(486); }
zCString CKVUTransferManager::GetBrokenReplyText() { return UpdateText(487); }
zCString CKVUTransferManager::GetBrokenReplyHintText() { return UpdateText(488); }
zCString CKVUTransferManager::GetStartingText() { return UpdateText(489); }
zCString CKVUTransferManager::GetBrokenReplyDetailText() { return UpdateText(490); }
zCString CKVUTransferManager::GetStateErrorText() { return UpdateText(491); }
zCString CKVUTransferManager::GetStateErrorDetailText() { return UpdateText(492); }
zCString CKVUTransferManager::GetUntrustedText() { return UpdateText(494); }

zResult CKVUTransferManager::InitNetworking() { return InitOpenTransport(); }

zCString CKVUTransferManager::UpdateHost() const {
    auto* backbone = dynamic_cast<CPGXBackbone*>(GetGlobalBackbone());
    return ServerField(backbone ? backbone->GetUpdateServer() : fallbackServer, 0);
}

zCString CKVUTransferManager::UpdateKey() const {
    auto* backbone = dynamic_cast<CPGXBackbone*>(GetGlobalBackbone());
    if (backbone) return backbone->GetUpdateKey();
    return fallbackKey.Length() > 0 ? fallbackKey : zCString(kDefaultUpdateKey);
}

zResult CKVUTransferManager::StartQuery(const zCString& hostAndPath) {
    zCString host;
    zCString path;
    hostAndPath.SplitAt(host, path, zCString("|"));
    state = kWaitingForNews;
    const zResult result = BeginTransfer(host, path, zCString());
    // A query that never started waits for nothing: the next check may start one.
    if (result == kSuccess) stopwatch.Start();
    else state = kFailed;
    return result;
}

zResult CKVUTransferManager::BeginTransfer(const zCString& host, const zCString& path,
                                           const zCString& temporaryName) {
    if (session) {
        if (retired.Add(session) != kSuccess) return kOutOfMemory;
        session = nullptr;
    }
    Query(MsgTo::kBackbone, kMsgUpdateSessionWanted, this, reinterpret_cast<void**>(&session));
    if (!session) session = new CKVUHTTPSession;
    if (!session) return kCreateObjectError;
    session->owner = this;
    session->request.target = UpdateRequestTarget(path.ToUTF8());
    session->stateChangeProc = OnSessionStateChanged;
    session->finishedProc = OnSessionFinished;
    session->finishedContext = this;
    // A body the session keeps in a file of its own lands in this user's private
    // temporary folder, never in whatever folder the program runs from.
    zCString folder;
    if (temporaryName.Length() > 0) {
        zCFile probe;
        zCString probeName;
        if (temporary_.CreateFile("probe", ".tmp", probe, probeName) != kSuccess) return kCreateObjectError;
        (void)probe.Close();  // closing after use: the work it ends is already done or reported
        temporary_.DeleteFile(probeName);
        folder.AssignUTF8(temporary_.Path());
    }
    return session->Get(1, host, path, folder, temporaryName, 0);
}

zResult CKVUTransferManager::Stop() {
    if (session) {
        session->SetHandler(CTCPSocket::kDisconnectProc, nullptr, nullptr);
        if (const zResult r = session->Disconnect()) return r;
    }
    // A stopped query is over: the next check may start a new one.
    state = kFailed;
    (void)Idle();  // a pass reports its failures through its own handlers; the loop goes on
    (void)Idle();
    return kSuccess;
}

zResult CKVUTransferManager::CancelTransfer() {
    if (session) session->cancel = 1;
    return kSuccess;
}

zResult CKVUTransferManager::RunUpdateScript(int32_t quit) {
    return session ? session->RunUpdateScript(quit) : kSuccess;
}

void CKVUTransferManager::DeleteSession(CKVUHTTPSession* dropped) {
    dropped->SetHandler(CTCPSocket::kDisconnectProc, nullptr, nullptr);
    dropped->readUntilClose = 0;
    delete dropped;
}

zResult CKVUTransferManager::Idle() {
    // The callbacks below may reach a pane that runs idle passes of its own, and so this
    // very step again: a nested step polls, but deletes no session that an outer step
    // is still inside.
    ++idleDepth_;
    const zResult result = IdleStep();
    --idleDepth_;
    return result;
}

void SetUpdateQueryTimeoutMs(uint64_t ms) { gUpdateQueryTimeoutMs = ms; }

zResult CKVUTransferManager::IdleStep() {
    if (state == kWaitingForNews && stopwatch.ElapsedMs() > gUpdateQueryTimeoutMs) {
        state = kFailed;
        {
            std::optional<CBackdropStateGuard> guard;
            if (auto* backdrop = dynamic_cast<CBackdrop*>(CurrentRoot())) guard.emplace(backdrop);
            // Hearing of the time-out, a pane may ask again at once: the query it starts
            // is not the one that timed out and runs on.
            CKVUHTTPSession* timedOut = session;
            Send(MsgTo::kBackbone, kMsgUpdateDone, this, 0);
            // ending the transfer: nothing is left to report to
            if (session && session == timedOut) (void)session->Disconnect();
        }
        PresentCurrentRoot();
    }
    if (session) {
        (void)session->Poll();  // a pass reports its failures through its own handlers; the loop goes on
        if (session && session->cancel) {
            CKVUHTTPSession* dropped = session;
            session = nullptr;
            if (idleDepth_ > 1) {
                if (retired.Add(dropped) != kSuccess) session = dropped;
            } else {
                DeleteSession(dropped);
            }
        }
    }
    if (idleDepth_ > 1) return kSuccess;
    for (int32_t i = 0; i < retired.size; ++i) DeleteSession(retired.data[i]);
    retired.RemoveAll();
    return kSuccess;
}

zResult CKVUTransferManager::OnSessionStateChanged(CHTTPSession* changed) {
    auto* kvu = static_cast<CKVUHTTPSession*>(changed);
    CKVUTransferManager* manager = kvu->owner;
    if (!manager || (changed->state != CTCPSocket::kFailed && changed->state != CTCPSocket::kError)) return kSuccess;
    return manager->NotifyFailure();
}

zResult CKVUTransferManager::NotifyFailure() {
    // The query is over before the panes hear of it, so that one asking again at once
    // starts a new query, which keeps its own state; the message carries the old one.
    const int32_t failedIn = state;
    CKVUHTTPSession* failing = session;
    state = kFailed;
    const int32_t result = Send(MsgTo::kBackbone, kMsgUpdateDone, this, failedIn);
    if (result != 0 && session == failing) state = failedIn;
    return result;
}

zResult CKVUTransferManager::SetAlternateCompletion() {
    alternateCompletion = 1;
    return Send(MsgTo::kBackbone, kMsgUpdateAlternateCompletion, this, 0);
}

zResult CKVUTransferManager::GetResponseHeader(const zCString& name, zCString& value) {
    return session ? session->GetHeader(name, value) : kGenericFailure;
}

zResult CKVUTransferManager::OnSessionFinished(CHTTPSession* finished, const zCString&, const zCString&, int32_t,
                                               uint32_t, void* context) {
    auto* manager = static_cast<CKVUTransferManager*>(context);
    if (manager->closing || finished != manager->session) return kSuccess;
    const zResult result = manager->OnTransferFinished();
    if (result == kSuccess) PresentCurrentRoot();
    return result;
}

zResult CKVUTransferManager::VerifyResponse() {
    host::Sha256Digest digest{};
    if (!session->BodyDigest(digest)) return kStreamError;
    if (!IsSignedResponse(session->request, session->headerNames, session->headerValues, digest,
                          host::CalendarSeconds())) {
        return kStreamError;
    }
    session->SetVerifiedBody(digest);
    return kSuccess;
}

zResult CKVUTransferManager::OnTransferFinished() {
    if (!session) return kSuccess;
    if (state < kWaitingForFileList || state > kWaitingForUpdater) {
        session->DiscardPackage();
        // reporting is the last step: there is nothing to report its failure to
        (void)ShowErrorAlert(GetStateErrorDetailText(), GetStateErrorText());
        return kSuccess;
    }
    // Nothing of an oversized or unsigned answer is used.
    if (session->oversized) {
        session->DiscardPackage();
        if (state != kDownloading) return kStreamError;
        if (const int32_t r = Send(MsgTo::kBackbone, kMsgUpdateDownloadShortOrText, this, 0)) return r;
        return ShowBrokenReply(GetBrokenReplyDetailText());
    }
    if (VerifyResponse() != kSuccess) {
        session->DiscardPackage();
        return ReportUntrustedAnswer();
    }
    switch (state) {
        case kWaitingForNews:
            return ParseResults(session->body);
        case kDownloading:
            return CompleteDownload(session->body);
        case kWaitingForFileList:
            return ParseFileList(session->body);
        default:
            return SaveUpdaterProgram(session->body);
    }
}

zResult CKVUTransferManager::CompleteDownload(zCMemFile& body) {
    const uint64_t received = session->received;
    const uint64_t expected = session->expected;
    const zCString& contentType = session->contentType;
    const bool text = contentType.Find(zCString("text")) >= 0;
    if (received < expected || text) {
        session->DiscardPackage();
        if (const int32_t r = Send(MsgTo::kBackbone, kMsgUpdateDownloadShortOrText, this, 0)) return r;
        if (received < expected && contentType.Find(zCString("text")) == 0) {
            return ShowBrokenReply(GetBrokenReplyDetailText());
        }
        return ReportServerFailure(body);
    }
    // A package for an older version than this one would undo an update.
    zCString version;
    if (session->GetHeader(zCString("KVU-version"), version) != kSuccess ||
        !IsUpdateVersionAtLeast(version, runningVersion)) {
        session->DiscardPackage();
        return ReportUntrustedAnswer();
    }
    if (session->HasPackageFile() && session->CommitPackage() != kSuccess) {
        if (const int32_t r = Send(MsgTo::kBackbone, kMsgUpdateDownloadShortOrText, this, 0)) return r;
        return ShowBrokenReply(GetBrokenReplyDetailText());
    }
    if (const int32_t r = Send(MsgTo::kBackbone, kMsgUpdateDownloadBinary, this, 0)) return r;
    return DownloadComplete(body);
}

zResult CKVUTransferManager::DownloadComplete(zCStream& body) {
    if (const int32_t r = SendUpdateLine(kMsgUpdateStatusLine, GetDoneText(), kUpdateBlack)) return r;
    (void)body.Rewind();  // a memory buffer seeks to its start
    return Send(MsgTo::kBackbone, alternateCompletion ? kMsgUpdatePackageArrivedAlternate : kMsgUpdatePackageArrived, this, &body);
}

zResult CKVUTransferManager::ReportUntrustedAnswer() {
    if (state == kWaitingForNews) {
        // Said at once: waiting on would only end in "could not be reached".
        state = kFailed;
        return Send(MsgTo::kBackbone, kMsgUpdateDone, this, kUpdateDoneUntrusted);
    }
    if (state != kDownloading) return kStreamError;
    if (const int32_t r = Send(MsgTo::kBackbone, kMsgUpdateDownloadShortOrText, this, 0)) return r;
    if (const int32_t r = SendUpdateLine(kMsgUpdateStatusLine, GetUntrustedText(), kUpdateRed)) return r;
    if (const int32_t r = SendUpdateLine(kMsgUpdateFailureClosingLine, GetBrokenReplyHintText(), kUpdateRed)) return r;
    return Send(MsgTo::kBackbone, kMsgUpdateBrokenReply, this, 0);
}

zResult CKVUTransferManager::ShowBrokenReply(const zCString& detail) {
    zCString quoted("\"");
    quoted += detail.Trimmed(zCString("\t \n\r"));
    quoted += zCString("\"");
    if (const int32_t r = SendUpdateLine(kMsgUpdateStatusLine, GetBrokenReplyText(), kUpdateRed)) return r;
    if (const int32_t r = SendUpdateLine(kMsgUpdateStatusLine, quoted, kUpdateLightRed)) return r;
    if (const int32_t r = SendUpdateLine(kMsgUpdateFailureClosingLine, GetBrokenReplyHintText(), kUpdateRed)) return r;
    return Send(MsgTo::kBackbone, kMsgUpdateBrokenReply, this, 0);
}
