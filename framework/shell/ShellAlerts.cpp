#include "framework/shell/ShellAlerts.h"

#include "framework/host/alert.h"
#include "framework/shell/CWindowBase.h"

zResult ShowPlainAlert(const zCString& explanation, const zCString& message) {
    host::GetAlert().Show(message.ToUTF8(), explanation.ToUTF8());
    return kSuccess;
}

CPortSaver::CPortSaver() : saved_(GetCurrentWindowGlobal()) {}

CPortSaver::~CPortSaver() {
    zCArray<CWindowBase*>& windows = GetWindowList();
    for (int32_t i = 0; i < windows.size; ++i) {
        if (windows.data[i] == saved_) {
            SetCurrentWindowGlobal(saved_);
            return;
        }
    }
}
