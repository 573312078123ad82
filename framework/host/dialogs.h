#pragma once
// The system's file dialogs: open one existing file, save under a folder and a name
// with a popup of file types, choose a folder. Paths, names and popup texts are UTF-8.
// Each dialog is modal, lies over the active window where there is one, and returns
// when the user has answered.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace host {

enum class DialogAnswer { kChosen, kCancelled, kFailed, kNoMemory };

struct OpenDialogRequest {
    // The folder the dialog opens in; empty: the toolkit's own choice.
    std::string startFolder;
    // Whether a file is offered (folders always are); empty offers every file.
    std::function<bool(const std::string& path)> showFile;
    // The filter's name as the dialog shows it and the name patterns it lists
    // ("*.kvp"), which agree with showFile; no name: "All Files", no patterns: every file.
    std::string filterName;
    std::vector<std::string> filterPatterns;
};

struct SaveDialogRequest {
    std::string startFolder;
    // The file name proposed in the name field.
    std::string name;
    // The popup's items in order; empty: no popup.
    std::vector<std::string> types;
    // The item selected at the start.
    int32_t selectedType = 0;
    // Ends the popup with one more item, for all files (index types.size()).
    bool allFilesItem = false;
    // Runs when the user picks popup item `index` while the name field holds `name`;
    // answers the name to put in the field.
    std::function<std::string(int32_t index, const std::string& name)> typeChanged;
    // The name patterns each item lists ("*.jpg"), by index; an item without any lists
    // every file.
    std::vector<std::vector<std::string>> typePatterns;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // kChosen with path = the chosen file's absolute path; kCancelled when the user
    // closed the dialog without a file; kNoMemory when memory ran out before the dialog
    // could be shown, nothing of it left; kFailed when no dialog could be shown otherwise.
    virtual DialogAnswer Open(const OpenDialogRequest& request, std::string& path) = 0;
    // kChosen with folder = the chosen folder's absolute path and name = the file name
    // as the user left it (an existing file's replacement already confirmed);
    // kCancelled / kNoMemory / kFailed as Open.
    virtual DialogAnswer Save(const SaveDialogRequest& request, std::string& folder, std::string& name) = 0;
    // kChosen with folder = the chosen folder's absolute path; kCancelled / kNoMemory /
    // kFailed as Open.
    virtual DialogAnswer ChooseFolder(const std::string& startFolder, std::string& folder) = 0;
};

// The backend in use: the one last installed, else the toolkit's (or, in a build
// without one, a backend that answers kFailed); never null.
Dialogs& GetDialogs();
// Installs a backend (a test's script) and returns the one it replaces, null for the
// default; null restores the default.
Dialogs* SetDialogs(Dialogs* dialogs);

// The language of the toolkit's own words in the dialogs from the next one on (titles,
// buttons, labels), as a language code ("fr", "de"); "en", an empty text or a language
// the machine has no translation of the toolkit for leave them in English.
void SetDialogLanguage(const std::string& language);
// The language last set; empty at the start.
const std::string& DialogLanguage();

}  // namespace host
