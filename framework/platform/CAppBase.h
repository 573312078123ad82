#pragma once
// The application base: the one application object of a running program. It owns the
// services the framework reaches through gApplication, and installs the image-files
// layer's decoder of image resources (gImageDecoder) for its lifetime.

#include <cstdint>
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
#include "framework/platform/pipe/CAppPipe.h"
#include "framework/platform/sound/CPlatformAudioManager.h"

// Start-up and shut-down of the layers built above the application base (the text
// layer's font engine and tables, for one). The application installs its hooks in
// gAppLayerHooks before it makes the application object, whose constructor runs Start
// last and whose destructor runs Stop once the resource pools are empty.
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
    // Stores itself in gApplication. Only one may exist at a time.
    CAppBase();
    // Clears gApplication; from then on string conversions run without the lock.
    ~CAppBase() override;
    CAppBase(const CAppBase&) = delete;
    CAppBase& operator=(const CAppBase&) = delete;

    int32_t IsHeartbeatEnabled() const override { return heartbeatEnabled_; }
    void StartHeartbeat() override { heartbeatEnabled_ = 1; }
    void StopHeartbeat() override { heartbeatEnabled_ = 0; }

    int32_t IsSystemCursorShown() const override { return systemCursorShown_; }
    void HideSystemCursor() override;
    void ShowSystemCursor() override;
    void HideAllCursors() override;
    void ShowWidgetCursor() override;
    int32_t IsWidgetCursorShown() const override;

    int32_t RouteCommand(uint32_t id, intptr_t p1, intptr_t p2) override;
    // The application's own command handler, first in the routing; 0 = not taken.
    virtual int32_t OnCommand(uint32_t id, intptr_t p1, intptr_t p2);

    int32_t AddCommandTarget(zCCmdTarget* target) override;
    void RemoveCommandTarget(zCCmdTarget* target) override;
    int32_t OfferCommandToHub(uint32_t id, intptr_t p1, intptr_t p2) override;

    CResourcePool* GetResourcePool(int32_t kind) override;
    zCResourceObject* FindResourceById(int32_t kind, uint32_t id) override;
    zCResourceObject* FindResourceByName(int32_t kind, const zCString& name) override;

    // Builds the file-type registry from the codecs; then opens "system.zrf" and the
    // second resource file read-only from the resources folder, builds a directory for
    // each and loads the string table "system.zsf".
    // Every step is tried; the first failure is returned. A file that cannot be opened
    // stays closed and its directory empty.
    zResult LoadSystemResources(const zCString& secondResourceFile = zCString(u"system.zrf"));
    zCStream* GetSystemResourceStream() override { return &systemFile_; }
    zCResourceDirectory* GetSystemResourceDirectory() override { return &systemDirectory_; }
    zCFile& GetSecondResourceFile() { return secondFile_; }
    zCResourceDirectory& GetSecondResourceDirectory() { return secondDirectory_; }
    zCStringTable* GetStringTable() override { return &stringTable_; }
    zResult OpenRelativeFile(zCFile& file, const zCString& relativePath, int32_t mode, int32_t base) override;
    // The folder of the shipped resource files: $ZORVIK_RESOURCES when set, else the
    // "Resources" folder beside the executable.
    const std::string& GetResourcesFolder() const { return resourcesFolder_; }
    void SetResourcesFolder(const std::string& folder) { resourcesFolder_ = folder; }

    void LockConversion() override { conversionLock_.lock(); }
    void UnlockConversion() override { conversionLock_.unlock(); }

    uint32_t GetCreatorCode() const override { return 0x4B565247; }  // 'KVRG'

    // The application base folders, fixed from the executable's place at construction:
    // the contents folder is the executable's own folder (the resources lie beside it),
    // the location the folder that holds that one. Both end in '/'; both are empty
    // when the executable's place cannot be read.
    zCString GetContentsPath() const override { return zCString(contentsPath_); }
    zCString GetLocationPath() const override { return zCString(locationPath_); }
    // Replaces both base folders (tests place the application where they like).
    void SetAppBaseFolders(const zCString& contents, const zCString& location) {
        contentsPath_.Assign(contents);
        locationPath_.Assign(location);
    }

    // The application's sound playback.
    CPlatformAudioManager* GetAudioManager() { return &audioManager_; }
    // The heartbeat's sound bookkeeping: counts one tick and, when the low byte of the
    // count wraps to 0 (every 256th tick), disposes of the playbacks that have finished.
    void CountHeartbeatTick();
    uint32_t GetHeartbeatTicks() const { return heartbeatTicks_; }

private:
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
    std::string resourcesFolder_;
    zCString contentsPath_;
    zCString locationPath_;
    // The hooks the constructor started, stopped by the destructor.
    CAppLayerHooks* startedHooks_ = nullptr;
    int32_t heartbeatEnabled_ = 1;
    int32_t systemCursorShown_ = 1;
    std::mutex conversionLock_;
};
