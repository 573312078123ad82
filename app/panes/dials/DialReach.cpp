#include "app/panes/dials/DialReach.h"

#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/panes/prompt/CStringPrompt.h"

zResult ShowDialPrompt(zCCmdTarget* owner, const DialPromptRequest& request) {
    CPGXBackdrop* backdrop = MainBackdrop();
    auto* prompt = PaneIn<CStringPrompt>(backdrop);
    if (!prompt) return kBadParameter;
    const CStringPrompt::CStringPromptSetup setup(static_cast<uint32_t>(request.messageId), request.position,
                                                  request.text, request.editMode, request.message);
    return prompt->Show(1, 1, reinterpret_cast<intptr_t>(&setup), 0, owner);
}

zResult ShowDialMenu(zCCmdTarget* owner, uint32_t descriptionId, const zCPoint& position,
                     const zCArray<uint32_t>& checked) {
    auto* manager = MainPopupManager();
    if (!manager) return kBadParameter;
    return manager->ShowPopup(owner, static_cast<int32_t>(descriptionId), 0, position, 0, nullptr, 0,
                              reinterpret_cast<const int32_t*>(checked.data), checked.size);
}

int32_t DialMenuDescription(zCCmdTarget* sender) {
    auto* menu = dynamic_cast<CKV2PopupMenu*>(sender);
    return menu ? menu->descriptionId : -1;
}
