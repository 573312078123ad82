/*
 * Holds the file-dialog backend and the language for its words. The build picks the default
 * backend: Qt's where compiled in, otherwise one that answers kFailed to every request.
 */
#include "framework/host/dialogs.h"

#include "framework/host/BackendSlot.h"

#if ZORVIK_HOST_QT
#include "framework/host/qt/QtDialogs.h"
#endif

namespace host {

namespace {

#if ZORVIK_HOST_QT
using DefaultDialogs = QtDialogs;
#else
// A build without a toolkit cannot ask the user anything.
class NoDialogs final : public Dialogs {
public:
    DialogAnswer Open(const OpenDialogRequest&, std::string&) override { return DialogAnswer::kFailed; }
    DialogAnswer Save(const SaveDialogRequest&, std::string&, std::string&) override { return DialogAnswer::kFailed; }
    DialogAnswer ChooseFolder(const std::string&, std::string&) override { return DialogAnswer::kFailed; }
};
using DefaultDialogs = NoDialogs;
#endif

BackendSlot<Dialogs, DefaultDialogs> gDialogs;
std::string gLanguage;

}  // namespace

Dialogs& GetDialogs() { return gDialogs.Get(); }
Dialogs* SetDialogs(Dialogs* dialogs) { return gDialogs.Set(dialogs); }

void SetDialogLanguage(const std::string& language) { gLanguage = language; }
// The reference is to the stored string itself, so its text changes with the next
// SetDialogLanguage; copy it to keep the old value.
const std::string& DialogLanguage() { return gLanguage; }

}  // namespace host
