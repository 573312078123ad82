#pragma once
// The application base: the one application object of a running program. It owns the
// services the framework reaches through gApplication, and installs the image-files
// layer's decoder of image resources (gImageDecoder) for its lifetime.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "framework/FileIO/zAppFolders.h"
#include "framework/core/app/CMessageHub.h"
#include "framework/core/base/zCServiceSlot.h"
#include "framework/imagefiles/zCImageFileDecoder.h"
#include "framework/core/resource/CResourcePool.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/resource/zCResourceDirectory.h"
#include "framework/core/text/zCString.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/platform/CPenInputState.h"
#include "framework/platform/pipe/CAppPipe.h"
#include "framework/platform/sound/CPlatformAudioManager.h"

// Start-up and shut-down of the layers built above the application base (the text
// layer's font engine and tables, for one). The application hands its hooks to the
// application object's constructor (or, for a bare application base, installs them in
// gAppLayerHooks first); the constructor runs Start last and the destructor runs Stop
// once the resource pools are empty.
class CAppLayerHooks {
public:
    virtual ~CAppLayerHooks() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
};
extern zCServiceSlot<CAppLayerHooks> gAppLayerHooks;

// The instance pipe's fields and operations come from CAppPipe; the heartbeat polls it
// while it is active.
class CAppBase : public zCAppServices, public zCAppFolders, public CAppPipe {
public:
    // Stores itself in gApplication. Only one may exist at a time. Starts `hooks`, or
    // without them those installed in gAppLayerHooks.
    explicit CAppBase(CAppLayerHooks* hooks = nullptr);
    // Clears gApplication; from then on string conversions run without the lock.
    ~CAppBase() override;
    CAppBase(const CAppBase&) = delete;
    CAppBase& operator=(const CAppBase&) = delete;

    // The heartbeat runs its per-tick work only while enabled; off until the
    // application's main window is complete.
    int32_t IsHeartbeatEnabled() const override { return heartbeatEnabled_; }
    virtual void HeartbeatOn() { heartbeatEnabled_ = 1; }
    virtual void HeartbeatOff() { heartbeatEnabled_ = 0; }
    void StartHeartbeat() override { HeartbeatOn(); }
    void StopHeartbeat() override { HeartbeatOff(); }

    // ---- quitting and the start-up hooks the shell calls ----
    // Called when a quit has been decided, before Quit.
    virtual void OnQuit() {}
    virtual int32_t IsQuitting() const { return quitting_; }
    // Sets the quitting flag (never cleared); the shell also closes the windows.
    virtual void Quit() { quitting_ = 1; }
    // 2: the application may close.
    virtual int32_t CloseRequest() { return 2; }
    // Documents handed to the running application; 0 = taken.
    virtual int32_t OpenDocuments(const zCString*, int32_t) { return 0; }
    // Makes the pen input state once, before the main window: 0 (also when it exists),
    // 5 when it cannot be made.
    virtual zResult CreatePenInputState();
    // The pen input state; null before CreatePenInputState.
    CPenInputState* GetPenInputState() { return penInputState_.get(); }
    // The primary button without Control; the shell reads the buttons.
    virtual int32_t IsLeftButtonDown() { return 0; }
    // Drops the mouse events waiting to be handled; 0.
    virtual zResult FlushMouseEvents() { return kSuccess; }
    // Makes the application's main window; `path` names a document to open, or is empty.
    virtual zResult CreateMainWindow(const zCString&) { return kSuccess; }
    // After a failed start; a non-zero code is reported.
    virtual zResult OnStartFailed() { return kSuccess; }
    // The application's work of every enabled heartbeat; a non-zero code stops the pass.
    virtual zResult PerTickWork() { return kSuccess; }
    // The application's work of every heartbeat, enabled or paused: what must never wait
    // for a paused heartbeat (a quit held back). A non-zero code stops the pass.
    virtual zResult OwedTickWork() { return kSuccess; }
    // 0 not started, 1 starting (resources loaded, main window being made), 2 running.
    int32_t GetStartState() const { return startState_; }
    void SetStartState(int32_t state) { startState_ = state; }

    int32_t IsSystemCursorShown() const override { return systemCursorShown_; }
    void HideSystemCursor() override;
    void ShowSystemCursor() override;
    void HideAllCursors() override;
    void ShowWidgetCursor() override;
    int32_t IsWidgetCursorShown() const override;

    // The application's command channel: its own handler, then the hub (the shell adds
    // the current window's root widget); the first non-zero answer, or 0.
    virtual int32_t RouteMessage(uint32_t id, intptr_t p1, intptr_t p2);
    int32_t RouteCommand(uint32_t id, intptr_t p1, intptr_t p2) override { return RouteMessage(id, p1, p2); }
    // The application's own command handler, first in the routing; 0 = not taken.
    virtual int32_t OnCommand(uint32_t id, intptr_t p1, intptr_t p2);

    int32_t AddCommandTarget(zCCmdTarget* target) override;
    void RemoveCommandTarget(zCCmdTarget* target) override;
    virtual int32_t DispatchToHub(uint32_t id, intptr_t p1, intptr_t p2);
    int32_t OfferCommandToHub(uint32_t id, intptr_t p1, intptr_t p2) override { return DispatchToHub(id, p1, p2); }

    CResourcePool* GetResourcePool(int32_t kind) override;
    zCResourceObject* FindResourceById(int32_t kind, uint32_t id) override;
    zCResourceObject* FindResourceByName(int32_t kind, const zCString& name) override;

    // Builds the file-type registry from the codecs; then opens the system resource
    // file read-only from the resources folder and builds its directory, loads the
    // string file when it is there and opens the second resource file (the system one
    // when no other is named) with its own directory. A resource file that cannot be
    // opened is no error: loading stops there with 0. One that is there but no regular
    // file (a folder, a FIFO, a socket) is told at once, naming it and what it is, and
    // stops the loading with 2. Otherwise the first failure of a directory or the string
    // table.
    virtual zResult LoadSystemResources();
    // The names the loading uses; a subclass may change them before it runs. A name that
    // cannot be copied for want of memory stays empty, and loading reports the missing file.
    void SetResourcesFolderName(const zCString& name) { (void)resourcesFolderName_.Assign(name); }
    void SetSystemResourceFileName(const zCString& name) { (void)systemResourceFileName_.Assign(name); }
    void SetSystemStringFileName(const zCString& name) { (void)systemStringFileName_.Assign(name); }
    const zCString& GetSystemStringFileName() const { return systemStringFileName_; }
    void SetSecondResourceFileName(const zCString& name) { (void)secondResourceFileName_.Assign(name); }
    zCStream* GetSystemResourceStream() override { return &systemFile_; }
    zCResourceDirectory* GetSystemResourceDirectory() override { return &systemDirectory_; }
    zCFile& GetSecondResourceFile() { return secondFile_; }
    zCResourceDirectory& GetSecondResourceDirectory() { return secondDirectory_; }
    zCStringTable* GetStringTable() override { return &stringTable_; }
    zResult OpenRelativeFile(zCFile& file, const zCString& relativePath, int32_t mode, int32_t base) override;
    // The folder of the shipped resource files: $ZORVIK_RESOURCES or the folder a test
    // set, else the resources folder name (at first "Resources") in the contents folder.
    std::string GetResourcesFolder() const;
    void SetResourcesFolder(const std::string& folder) { resourcesOverride_ = folder; }

    void LockConversion() override { conversionLock_.lock(); }
    void UnlockConversion() override { conversionLock_.unlock(); }

    uint32_t GetCreatorCode() const override { return 0x4B565247; }  // 'KVRG'

    // The application base folders, fixed from the executable's place at construction:
    // the contents folder is the executable's own folder (the resources lie beside it),
    // the location the folder that holds that one. Both end in '/'; both are empty
    // when the executable's place cannot be read.
    zCString GetContentsPath() const override { return zCString(contentsPath_); }
    zCString GetLocationPath() const override { return zCString(locationPath_); }
    // Replaces both base folders (tests place the application where they like). A folder
    // that cannot be copied stays empty, as when the executable's place is unknown.
    void SetAppBaseFolders(const zCString& contents, const zCString& location) {
        (void)contentsPath_.Assign(contents);
        (void)locationPath_.Assign(location);
    }

    // The application's sound playback.
    CPlatformAudioManager* GetAudioManager() { return &audioManager_; }
    // The heartbeat's sound bookkeeping: counts one tick and, when the low byte of the
    // count wraps to 0 (every 256th tick), disposes of the playbacks that have finished.
    void CountHeartbeatTick();
    uint32_t GetHeartbeatTicks() const { return heartbeatTicks_; }

protected:
    // The system-cursor-shown flag, as the shell's cursor operations leave it.
    void SetSystemCursorFlag(int32_t shown) { systemCursorShown_ = shown; }

private:
    // Opens "<resources folder>:<name>" read-only; the stream stays closed when it cannot.
    void OpenResourceFile(zCFile& file, const zCString& name);
    // Whether that file exists.
    bool ResourceFileExists(const zCString& name);
    // That file's path as the system spells it.
    std::string ResourceFilePath(const zCString& name) const;
    // 0 when the name is a regular file or nothing; else tells that the resource file is
    // a folder or no regular file, naming it, and answers 2.
    zResult RefuseResourceNotFile(const zCString& name) const;

    std::unique_ptr<CPenInputState> penInputState_;
    zCImageFileDecoder imageDecoder_;
    zCServiceScope<zCImageDecoder> imageDecoderInstalled_;
    CMessageHub hub_;
    CResourcePool pools_[kResourcePoolKinds];
    // Still alive while the destructor empties the pools, whose sounds stop their playbacks.
    CPlatformAudioManager audioManager_;
    uint32_t heartbeatTicks_ = 0;
    zCFile systemFile_;
    zCFile secondFile_;
    zCResourceDirectory systemDirectory_;
    zCResourceDirectory secondDirectory_;
    zCStringTable stringTable_;
    std::string resourcesOverride_;
    zCString resourcesFolderName_{u"Resources"};
    zCString systemResourceFileName_{u"system.zrf"};
    zCString systemStringFileName_{u"system.zsf"};
    zCString secondResourceFileName_;
    zCString contentsPath_;
    zCString locationPath_;
    // The hooks the constructor started, stopped by the destructor.
    CAppLayerHooks* startedHooks_ = nullptr;
    int32_t heartbeatEnabled_ = 0;
    int32_t quitting_ = 0;
    int32_t startState_ = 0;
    int32_t systemCursorShown_ = 1;
    std::mutex conversionLock_;
};
