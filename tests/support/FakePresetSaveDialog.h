#pragma once
// A save dialog for preset tests: answers with a scripted file (or a cancel) and
// counts the times it was asked. Installs itself for its lifetime and puts the previous
// dialog back.

#include <string>

#include "app/paint/paper/PresetSaveDialog.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/core/base/zCValueRestore.h"

class FakePresetSaveDialog : public CPresetSaveDialog {
public:
    FakePresetSaveDialog() : install_(&gPresetSaveDialog, this) {}

    zResult ChooseSaveFile(zCFRef& file) override {
        ++asked;
        if (cancel) return kUserCancelled;
        file = zCFRef(zCString(chosen.c_str()));
        return kSuccess;
    }

    std::string chosen;
    bool cancel = false;
    int asked = 0;

private:
    zCValueRestore<CPresetSaveDialog*> install_;
};
