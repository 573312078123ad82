#pragma once
// What the application core does to one of the main backdrop's panes: the pane kit and
// the panes above the core implement it, and the core works on them only through this
// interface (the panes are made by the installed pane factory, CPaneFactory.h). What only
// one kind of pane answers is that kind's own interface (PaneRoles.h).

#include <cstdint>

#include "framework/core/base/zResult.h"

class CWidget;
class zCCmdTarget;

class CBackdropPane {
public:
    virtual ~CBackdropPane() = default;

    // Builds the pane's widgets under the parent (null: the pane's own window root);
    // the owner hears the pane's answers.
    virtual zResult Create(CWidget* /*owner*/, CWidget* /*parent*/) { return kBadParameter; }
    // Opens the pane, fading when `fade` is set; `arg` and `arg2` are the kind's own
    // set-up values and `ownerTarget` the target that receives its result.
    virtual zResult Show(int32_t /*fade*/, int32_t /*redraw*/, intptr_t /*arg*/, intptr_t /*arg2*/,
                         zCCmdTarget* /*ownerTarget*/) {
        return kBadParameter;
    }
    virtual zResult Hide(int32_t /*fade*/, int32_t /*redraw*/, int32_t /*arg*/, int32_t /*arg2*/) {
        return kBadParameter;
    }
    virtual int32_t IsShown() { return 0; }
    // Moves out of the way (Hide's arguments), and back (Show's); 0 when it moved.
    virtual zResult StepAside(int32_t /*fade*/, int32_t /*redraw*/, int32_t /*arg*/, int32_t /*arg2*/) {
        return kBadParameter;
    }
    virtual zResult Restore(int32_t /*fade*/, int32_t /*redraw*/, intptr_t /*arg*/, intptr_t /*arg2*/,
                            zCCmdTarget* /*ownerTarget*/) {
        return kBadParameter;
    }
    // Whether the pane comes back when the panes hidden all at once are shown again; as
    // the pane base, yes.
    virtual int32_t CanRestore() { return 1; }
    // Docked panes: 0 expanded, 1 collapsed.
    virtual zResult SetPlacement(int32_t /*placement*/, int32_t /*animate*/) { return kBadParameter; }
    virtual int32_t GetPlacement() { return 0; }
    // The pane's root widget; null before Create.
    virtual CWidget* GetRootWidget() { return nullptr; }
    // The messages the main backdrop passes on; 0 lets them go on.
    virtual int32_t HandleMessage(uint32_t /*id*/, zCCmdTarget* /*sender*/, int64_t /*param*/, int32_t /*set*/) {
        return 0;
    }
};
