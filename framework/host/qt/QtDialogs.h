#pragma once
#include "framework/host/dialogs.h"

class QApplication;

namespace host {

// The widget application every dialog needs, made when none exists yet and a display
// can be reached; null when there can be none (no display, or the process already runs
// a non-widget application). Its dialogs speak the language last set (SetDialogLanguage).
QApplication* WidgetApplication();

// The toolkit's own (not the desktop's native) file dialogs, so that the file filter and
// the type popup are ours. Makes the widget application when none exists yet and a
// display can be reached; answers kFailed otherwise, or when the process already runs a
// non-widget application. A dialog is made in the room kept aside for an alert while it
// shows; kNoMemory when there is no room for it or memory runs out as it is built or shown.
class QtDialogs final : public Dialogs {
public:
    DialogAnswer Open(const OpenDialogRequest& request, std::string& path) override;
    DialogAnswer Save(const SaveDialogRequest& request, std::string& folder, std::string& name) override;
    DialogAnswer ChooseFolder(const std::string& startFolder, std::string& folder) override;

private:
    static DialogAnswer OpenDialog(const OpenDialogRequest& request, std::string& path);
    static DialogAnswer SaveDialog(const SaveDialogRequest& request, std::string& folder, std::string& name);
    static DialogAnswer FolderDialog(const std::string& startFolder, std::string& folder);
};

}  // namespace host
