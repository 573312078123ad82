#pragma once
// A stand-in application object for framework tests. Installs itself as gApplication
// for its lifetime and records what the framework asked of it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/app/CMessageHub.h"
#include "framework/core/resource/CResourcePool.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/resource/zCResourceDirectory.h"
#include "framework/core/text/zCStringTable.h"

class FakeAppServices : public zCAppServices {
public:
    struct Command {
        uint32_t id;
        intptr_t p1;
        intptr_t p2;
    };

    FakeAppServices();
    ~FakeAppServices() override;

    int32_t IsHeartbeatEnabled() const override { return heartbeat; }
    void StartHeartbeat() override { heartbeat = 1; }
    void StopHeartbeat() override { heartbeat = 0; }

    int32_t IsSystemCursorShown() const override { return systemCursor; }
    void HideSystemCursor() override { systemCursor = 0; }
    void ShowSystemCursor() override {
        widgetCursor = 0;
        systemCursor = 1;
    }
    void HideAllCursors() override {
        systemCursor = 0;
        widgetCursor = 0;
    }
    void ShowWidgetCursor() override {
        systemCursor = 0;
        widgetCursor = 1;
    }
    int32_t IsWidgetCursorShown() const override { return widgetCursor && !systemCursor; }

    // Records the command; answers with `commandAnswer` (or its result when set).
    int32_t RouteCommand(uint32_t id, intptr_t p1, intptr_t p2) override;

    // A real hub, so that targets registering themselves can be offered commands.
    int32_t AddCommandTarget(zCCmdTarget* target) override { return hub.AddTarget(target); }
    void RemoveCommandTarget(zCCmdTarget* target) override { hub.RemoveTarget(target); }
    int32_t OfferCommandToHub(uint32_t id, intptr_t p1, intptr_t p2) override { return hub.OnCommand(id, p1, p2); }

    // Real pools, searched as the application searches them.
    CResourcePool* GetResourcePool(int32_t kind) override {
        return kind >= 0 && kind < kResourcePoolKinds ? &pools[kind] : nullptr;
    }
    zCResourceObject* FindResourceById(int32_t kind, uint32_t id) override {
        return FindPooledResourceById(pools, kind, id);
    }
    zCResourceObject* FindResourceByName(int32_t kind, const zCString& name) override {
        return FindPooledResourceByName(pools, kind, name);
    }

    // The system resource stream is whatever the test sets; the directory and the
    // string table are real ones the test fills.
    zCStream* GetSystemResourceStream() override { return systemStream; }
    zCResourceDirectory* GetSystemResourceDirectory() override { return &directory; }
    zCStringTable* GetStringTable() override { return &stringTable; }
    // Opens resourcesFolder + "/" + the path; base 0 only.
    zResult OpenRelativeFile(zCFile& file, const zCString& relativePath, int32_t mode, int32_t base) override;

    void LockConversion() override { ++conversionLocks; }
    void UnlockConversion() override { ++conversionUnlocks; }

    uint32_t GetCreatorCode() const override { return 0x4B565247; }  // 'KVRG'

    int32_t heartbeat = 1;
    int32_t systemCursor = 1;
    int32_t widgetCursor = 0;
    int conversionLocks = 0;
    int conversionUnlocks = 0;
    std::vector<Command> commands;
    int32_t commandAnswer = 0;
    std::function<int32_t(const Command&)> onCommand;
    CMessageHub hub;
    CResourcePool pools[kResourcePoolKinds];
    zCStream* systemStream = nullptr;
    zCResourceDirectory directory;
    zCStringTable stringTable;
    std::string resourcesFolder;

private:
    zCServiceScope<zCAppServices> installed_{gApplication, this};
};
