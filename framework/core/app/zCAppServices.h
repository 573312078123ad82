#pragma once
// What the framework needs of the application object. The application shell's
// CAppBase implements it; tests of the framework use a small fake. The framework
// reaches the one application object through gApplication, which is null before the
// application exists and after it is gone.

#include <cstdint>

#include "framework/core/base/zCServiceSlot.h"
#include "framework/core/base/zResult.h"

class CResourcePool;
class zCCmdTarget;
class zCFile;
class zCResourceDirectory;
class zCResourceObject;
class zCStream;
class zCString;
class zCStringTable;

class zCAppServices {
public:
    virtual ~zCAppServices() = default;

    // Heartbeat flag: 1 while the 10 ms heartbeat runs its per-tick work.
    virtual int32_t IsHeartbeatEnabled() const = 0;
    virtual void StartHeartbeat() = 0;
    virtual void StopHeartbeat() = 0;

    // Cursors: the system arrow and the window's software-drawn widget cursor.
    virtual int32_t IsSystemCursorShown() const = 0;
    virtual void HideSystemCursor() = 0;
    virtual void ShowSystemCursor() = 0;
    virtual void HideAllCursors() = 0;
    virtual void ShowWidgetCursor() = 0;
    virtual int32_t IsWidgetCursorShown() const = 0;

    // Offers a command to the application, its message hub, then the current
    // window's root widget; the first non-zero answer, or 0.
    virtual int32_t RouteCommand(uint32_t id, intptr_t p1, intptr_t p2) = 0;

    // The application's message hub: targets that hear routed commands without being
    // in a window's widget tree. Adding gives 0 or kOutOfMemory; removing an absent
    // target does nothing. Offering returns the hub's first non-zero answer, or 0.
    virtual int32_t AddCommandTarget(zCCmdTarget* target) = 0;
    virtual void RemoveCommandTarget(zCCmdTarget* target) = 0;
    virtual int32_t OfferCommandToHub(uint32_t id, intptr_t p1, intptr_t p2) = 0;

    // The pool of loaded resources of a kind (0 lists, 1 images, 2 to 4 unused, 5
    // fonts); null for any other kind. Find-or-create paths register new objects here.
    virtual CResourcePool* GetResourcePool(int32_t kind) = 0;
    // A registered resource by kind and id or name: kind 0 to 5 searches that pool,
    // kind -1 the pools of kinds 0 to 4 in order; null when none matches.
    virtual zCResourceObject* FindResourceById(int32_t kind, uint32_t id) = 0;
    virtual zCResourceObject* FindResourceByName(int32_t kind, const zCString& name) = 0;

    // The stream of the system resource file ("system.zrf"), which a null stream stands
    // for in every resource lookup, and the directory built for it; the directory may
    // be empty. Null stream when there is none.
    virtual zCStream* GetSystemResourceStream() = 0;
    virtual zCResourceDirectory* GetSystemResourceDirectory() = 0;
    // The application's string table of user-interface texts (keys not kept).
    virtual zCStringTable* GetStringTable() = 0;
    // Opens a file named relative to a base folder (0: the application's resources
    // folder) with a zCFile access mode; 6 for an empty path or an unknown base, else
    // the open's result.
    virtual zResult OpenRelativeFile(zCFile& file, const zCString& relativePath, int32_t mode, int32_t base) = 0;

    // Serialises use of the shared 8-bit conversion buffer.
    virtual void LockConversion() = 0;
    virtual void UnlockConversion() = 0;

    // The four-character signature given to files the application creates.
    virtual uint32_t GetCreatorCode() const = 0;
};

extern zCServiceSlot<zCAppServices> gApplication;

// Scoped guards around modal work (alerts, dialogs). With no application object they
// do nothing.

// Hides both cursors; puts back whichever was showing.
class CCursorStateGuard {
public:
    CCursorStateGuard();
    ~CCursorStateGuard();
    CCursorStateGuard(const CCursorStateGuard&) = delete;
    CCursorStateGuard& operator=(const CCursorStateGuard&) = delete;

private:
    int32_t systemWasShown_ = 0;
    int32_t widgetWasShown_ = 0;
};

// Shows the system arrow; hides it again if it was hidden.
class CSystemCursorGuard {
public:
    CSystemCursorGuard();
    ~CSystemCursorGuard();
    CSystemCursorGuard(const CSystemCursorGuard&) = delete;
    CSystemCursorGuard& operator=(const CSystemCursorGuard&) = delete;

private:
    int32_t wasShown_ = 0;
};

// Stops the heartbeat; restarts it if it was running.
class CHeartbeatPause {
public:
    CHeartbeatPause();
    ~CHeartbeatPause();
    CHeartbeatPause(const CHeartbeatPause&) = delete;
    CHeartbeatPause& operator=(const CHeartbeatPause&) = delete;

private:
    int32_t wasEnabled_ = 0;
};

// Hides the system arrow; shows it again if it was showing.
class CSystemCursorHider {
public:
    CSystemCursorHider();
    ~CSystemCursorHider();
    CSystemCursorHider(const CSystemCursorHider&) = delete;
    CSystemCursorHider& operator=(const CSystemCursorHider&) = delete;

private:
    int32_t wasShown_ = 0;
};
