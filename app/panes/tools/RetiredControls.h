#pragma once
// Controls taken out of a pane while one of their own callbacks may still be running (a
// release that rebuilds the pane, a tool picked during a drag): the widget leaves the
// tree at once, and both are deleted at the first heartbeat when no press holds the
// mouse.

#include <cstdint>

#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"

class CBackdrop;
class CKV2Control;
class CWidget;

class CRetiredControls {
public:
    CRetiredControls() = default;
    ~CRetiredControls() { Drop(); }
    CRetiredControls(const CRetiredControls&) = delete;
    CRetiredControls& operator=(const CRetiredControls&) = delete;

    // Takes the control (owned from now on) and its widget out of the tree. A widget
    // that cannot be detached stays where it is and the removal's code is returned.
    zResult Retire(CKV2Control* control);
    // Deletes them once the backdrop's capture stack is empty.
    void DropWhenFree(CBackdrop* backdrop);
    // Deletes them now.
    void Drop();
    int32_t Count() const { return retired_.size; }

private:
    struct Retired {
        CKV2Control* control;
        CWidget* widget;
    };
    zCArray<Retired> retired_;
};
