#pragma once
// CKVUTransferManager runs every conversation with the update server: at most one live
// session plus the ones it replaced, the state of the transfer in progress, the
// session's callbacks turned into the messages the update panes show, and finished
// transfers handed to the parsers and installers. It is the backbone's update service.
// Only answers that carry a valid signature of the update key are used.

#include <cstdint>
#include <vector>

#include "app/core/update/CUpdateService.h"
#include "app/update/CFileData.h"
#include "app/update/CKVUHTTPSession.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/FileIO/zCPrivateTempFolder.h"
#include "framework/core/app/zCCmdTarget.h"
#include "framework/core/base/CMemBlockT.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/text/zCString.h"
#include "framework/core/time/CTimer.h"

class zCStream;

// The default most bytes of an update package: 1 GiB.
constexpr uint64_t kDefaultPackageLimit = uint64_t(1) << 30;
// A news query unanswered this long has failed.
constexpr uint64_t kUpdateQueryTimeoutMs = 20000;
// Sets the bound in force, kUpdateQueryTimeoutMs until then: a test build of the program
// sets a shorter one, so that a test of a silent server need not wait it out.
void SetUpdateQueryTimeoutMs(uint64_t ms);

// Whether the version is at least the floor: both dotted whole numbers ("2.6.0"),
// compared part by part, a missing part counting 0; false when either is not.
bool IsUpdateVersionAtLeast(const zCString& version, const zCString& floor);

// Presents the current window's root widget, when there is one.
void PresentCurrentRoot();

class CKVUTransferManager : public zCCmdTarget, public CUpdateService {
public:
    enum : int32_t {
        kNoTransfer = -1,
        kWaitingForFileList = 0,
        kWaitingForNews = 1,
        kDownloading = 2,
        kWaitingForUpdater = 3,
        kFailed = 4,
        kAnswerDelivered = 5,
    };

    CKVUTransferManager();
    ~CKVUTransferManager() override;

    virtual zCString GetDoneText();
    virtual zCString GetUnknownReasonText();
    virtual zCString GetFailedText();
    virtual zCString GetFailedHintText();
    virtual zCString GetBrokenReplyText();
    virtual zCString GetBrokenReplyHintText();
    virtual zCString GetStartingText();
    virtual zCString GetBrokenReplyDetailText();
    virtual zCString GetStateErrorText();
    virtual zCString GetStateErrorDetailText();
    // The report of an answer refused for its signature or for an older version.
    zCString GetUntrustedText();

    // ---- the backbone's update service ----
    int32_t GetState() override { return state; }
    zResult Idle() override;
    zResult InitNetworking() override;
    zResult GetVersionInfo(CUpdateVersionInfo& info) override;
    // "host[:port]|path": state 1, the transfer, and on success the stopwatch restarted.
    zResult StartQuery(const zCString& hostAndPath) override;
    zResult RequestUpdateInfo() override;
    zResult Stop() override;
    zResult CancelTransfer() override;
    zResult RunUpdateScript(int32_t quit) override;

    // ---- transfers ----
    zResult GetVersionInfo(zCString& version, zCString& language, zCString& applicationName, zCString& buildString,
                           zCString& platform);
    zResult StartDownload(const zCString& host, const zCString& url);
    zResult BeginTransfer(const zCString& host, const zCString& path, const zCString& temporaryName);
    // Lets the user place the download in the documents folder under the download name.
    zResult ChooseDownloadPath(zCFRef& reference);
    zResult NotifyFailure();
    zResult SetAlternateCompletion();
    zResult GetResponseHeader(const zCString& name, zCString& value);

    // The session's StateChangeProc and FinishedProc.
    static zResult OnSessionStateChanged(CHTTPSession* session);
    static zResult OnSessionFinished(CHTTPSession* session, const zCString& folder, const zCString& fileName,
                                     int32_t complete, uint32_t bytes, void* context);
    // The finished transfer's step for the state; only a signed body reaches it.
    zResult OnTransferFinished();

    // ---- answers ----
    zResult ParseResults(zCMemFile& body);
    zResult ReportServerFailure(zCMemFile& body);
    zResult DownloadComplete(zCStream& body);
    zResult ShowBrokenReply(const zCString& detail);
    // An answer that failed its check: a news query ends as failed with
    // kUpdateDoneUntrusted; a download shows the untrusted text and its hint in red.
    zResult ReportUntrustedAnswer();

    // ---- file lists ----
    zResult ParseFileDataLine(const zCString& line, CFileData& record);
    zResult LoadLocalFileList();
    zResult ParseFileList(zCMemFile& body);
    int32_t MatchesLocalFile(const CFileData& record) const;
    zResult InstallFile(const CFileData& record);
    zResult InstallMarkedFiles();
    zResult SaveUpdaterProgram(zCMemFile& body);
    // The first "KelvranUpdater" n ".exe", respectively "KVUTemp" n ".kvu", n = 1, 2, ...,
    // of the contents folder that does not exist.
    void MakeUpdaterProgramPath(zCFRelative& path) const;
    void MakePackagePath(zCFRelative& path) const;

    // ---- settings and fields ----
    void SetDownloadName(const zCString& name) { downloadName = name; }
    uint64_t GetPackageLimit() const { return packageLimit; }
    void SetPackageLimit(uint64_t limit) { packageLimit = limit; }
    // The update server's "host[:port]" and the request key; the backbone's settings
    // when there is a backbone, else these.
    zCString UpdateHost() const;
    zCString UpdateKey() const;
    CKVUHTTPSession* GetSession() const { return session; }
    int32_t RetiredCount() const { return retired.size; }

    int32_t state = kNoTransfer;
    CMemBlockT<unsigned char> fileListBytes;
    int32_t closing = 0;
    int32_t alternateCompletion = 0;
    CTimer stopwatch;
    CKVUHTTPSession* session = nullptr;
    zCArray<CKVUHTTPSession*> retired;
    zCString versionText{u"Unknown Kelvran 2 Version"};
    zCArray<zCString> notes;
    CFileData updaterEntry;
    // Records hold path objects with strings of their own, which an array that moves
    // its elements bytewise would break: a vector moves them properly.
    std::vector<CFileData> localFiles;
    std::vector<CFileData> serverFiles;
    CFileData* currentItem = nullptr;
    zCString downloadName;
    // The version the last update-info request said this program runs: a package
    // announcing an older one, or none, is refused.
    zCString runningVersion;

    uint64_t packageLimit = kDefaultPackageLimit;
    // Server and key when no backbone answers (tests, tools).
    zCString fallbackServer;
    zCString fallbackKey;

private:
    // Verifies the live session's response; 16 when it is not signed by the update key.
    zResult VerifyResponse();
    zResult IdleStep();
    zResult CompleteDownload(zCMemFile& body);
    void DeleteSession(CKVUHTTPSession* dropped);

    zCPrivateTempFolder temporary_{"kvu-"};
    // How many Idle steps are running, the nested ones included.
    int32_t idleDepth_ = 0;
};
