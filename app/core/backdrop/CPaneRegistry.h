#pragma once
// CPaneRegistry: the main backdrop's panes, one slot for each kind (and one for the
// second layer information pane), made on first use through the installed pane factory
// and owned here; the docked panes in the order they were docked; the open reference
// panes; and the order in which a message the backdrop passes on reaches them.

#include <cstdint>
#include <functional>
#include <memory>

#include "app/core/backdrop/CBackdropPane.h"
#include "app/core/backdrop/CPaneFactory.h"
#include "app/core/backdrop/PaneRoles.h"
#include "framework/core/containers/zCArray.h"

class CKV2CursorManager;
class CWidget;
class zCCmdTarget;

class CPaneRegistry {
public:
    // How a first use ended.
    enum class FirstUse {
        kReady,        // the pane was there or has been made and set up
        kNotProvided,  // no factory, or none that makes the kind
        kNotMade,      // the factory gave nothing
        kNotSetUp,     // its set-up failed; the pane is deleted again
    };
    struct Made {
        CBackdropPane* pane = nullptr;  // null unless kReady
        FirstUse outcome = FirstUse::kNotProvided;
        zResult setUp = kSuccess;  // the set-up's code for kNotSetUp
        bool fresh = false;        // made just now
    };
    // Sets up a pane just made (most kinds: Create); not 0 refuses it.
    using SetUp = std::function<zResult(CBackdropPane&)>;

    // Who hears a passed-on message, one step of the broadcast.
    enum class Receiver : uint8_t { kPane, kSecondLayerInfo, kReferencePanes, kStencils, kCursors };
    struct BroadcastStep {
        Receiver receiver;
        CPaneKind kind = CPaneKind::kCleanBrush;  // for kPane
    };
    // The stencil and cursor managers the backdrop keeps beside its panes.
    struct Managers {
        CStencilStore* stencils = nullptr;
        CKV2CursorManager* cursors = nullptr;
    };

    CPaneRegistry() = default;
    ~CPaneRegistry() { Clear(); }
    CPaneRegistry(const CPaneRegistry&) = delete;
    CPaneRegistry& operator=(const CPaneRegistry&) = delete;

    // The pane of the kind, or null.
    CBackdropPane* Get(CPaneKind kind) const { return slots_[Index(kind)].get(); }
    // The pane of the kind as its own class; null when there is none or it is another.
    template <class T>
    T* Get(CPaneKind kind) const {
        return PaneRole<T>(Get(kind));
    }
    // The pane of the interface's own kind as that interface (PaneRoles.h), or null.
    template <class Role>
    Role* Get() const {
        return Get<Role>(Role::kKind);
    }
    // The layer information pane in its second mode, or null.
    CBackdropPane* SecondLayerInfo() const { return secondLayerInfo_.get(); }

    // The pane of the kind; when missing it is made and set up, and a pane whose set-up
    // fails is deleted, leaving the slot empty. The caller reports a failure its way.
    Made MakeOnce(CPaneKind kind, const SetUp& setUp);
    // The same for the second layer information pane.
    Made MakeSecondLayerInfo(const SetUp& setUp);

    // Adds the pane and its root widget to the docked lists, in step; a pane the lists
    // cannot take stays out of both.
    void Dock(CBackdropPane* pane);
    // The docked panes and their root widgets, in the same order.
    const zCArray<CBackdropPane*>& Docked() const { return docked_; }
    const zCArray<CWidget*>& DockedWidgets() const { return dockedWidgets_; }

    // The open reference panes, oldest first; owned.
    const zCArray<CBackdropPane*>& References() const { return references_; }
    // Takes the pane into the list when the list can hold it (the pointer is then empty).
    zResult KeepReference(std::unique_ptr<CBackdropPane>& pane);
    // The reference pane leaves the list and is no longer owned here: a closing pane
    // deletes itself (with its root widget) once the event in hand has returned.
    CBackdropPane* ReleaseReference(int32_t index);

    // The message to every receiver that exists, in kPaneBroadcastOrder; the reference panes
    // hear only the cursor query. Answers are ignored.
    void Broadcast(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set, const Managers& managers) const;

    // Deletes every pane: the kinds in their order, the second layer information pane,
    // then the reference panes.
    void Clear();

private:
    static int32_t Index(CPaneKind kind) { return static_cast<int32_t>(kind); }
    Made MakeInto(std::unique_ptr<CBackdropPane>& slot, CPaneKind kind, const SetUp& setUp);

    std::unique_ptr<CBackdropPane> slots_[kPaneKindCount];
    std::unique_ptr<CBackdropPane> secondLayerInfo_;
    zCArray<CBackdropPane*> docked_;
    zCArray<CWidget*> dockedWidgets_;
    zCArray<CBackdropPane*> references_;
};

// The order in which a message the backdrop passes on reaches its panes and managers.
inline constexpr CPaneRegistry::BroadcastStep kPaneBroadcastOrder[] = {
    {CPaneRegistry::Receiver::kPane, CPaneKind::kCleanBrush},
    {CPaneRegistry::Receiver::kPane, CPaneKind::kLayerStack},
    {CPaneRegistry::Receiver::kPane, CPaneKind::kSwatchFloater},
    {CPaneRegistry::Receiver::kPane, CPaneKind::kToolbox},
    {CPaneRegistry::Receiver::kStencils},
    {CPaneRegistry::Receiver::kPane, CPaneKind::kStencilPicker},
    {CPaneRegistry::Receiver::kPane, CPaneKind::kLayerTransform},
    {CPaneRegistry::Receiver::kPane, CPaneKind::kColourPicker},
    {CPaneRegistry::Receiver::kPane, CPaneKind::kPopupManager},
    {CPaneRegistry::Receiver::kPane, CPaneKind::kMenuBar},
    {CPaneRegistry::Receiver::kPane, CPaneKind::kTraceControls},
    {CPaneRegistry::Receiver::kPane, CPaneKind::kToolPicker},
    {CPaneRegistry::Receiver::kPane, CPaneKind::kToolControls},
    {CPaneRegistry::Receiver::kPane, CPaneKind::kNewFile},
    {CPaneRegistry::Receiver::kPane, CPaneKind::kLayerInfo},
    {CPaneRegistry::Receiver::kSecondLayerInfo},
    {CPaneRegistry::Receiver::kPane, CPaneKind::kAutoUpdate},
    {CPaneRegistry::Receiver::kReferencePanes},
    {CPaneRegistry::Receiver::kPane, CPaneKind::kUpdate},
    {CPaneRegistry::Receiver::kPane, CPaneKind::kDownload},
    {CPaneRegistry::Receiver::kCursors},
};
