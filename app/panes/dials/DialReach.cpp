#include "app/panes/dials/DialReach.h"

#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/popup/CKV2PopupManager.h"

// The text prompt is not part of this build yet: nothing opens.
zResult ShowDialPrompt(zCCmdTarget*, const DialPromptRequest&) { return kBadParameter; }

zResult ShowDialMenu(zCCmdTarget* owner, uint32_t descriptionId, const zCPoint& position,
                     const zCArray<uint32_t>& checked) {
    CPGXBackdrop* backdrop = MainBackdrop();
    auto* manager = backdrop ? dynamic_cast<CKV2PopupManager*>(backdrop->Pane(CPaneKind::kPopupManager)) : nullptr;
    if (!manager) return kBadParameter;
    return manager->ShowPopup(owner, static_cast<int32_t>(descriptionId), 0, position, 0, nullptr, 0,
                              reinterpret_cast<const int32_t*>(checked.data), checked.size);
}

int32_t DialMenuDescription(zCCmdTarget* sender) {
    auto* menu = dynamic_cast<CKV2PopupMenu*>(sender);
    return menu ? menu->descriptionId : -1;
}
