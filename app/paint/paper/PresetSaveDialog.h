#pragma once
// What saving a canvas preset needs of the save dialog, which lives in a layer built
// later: asking the user for the file to save into. The application installs its
// dialog in gPresetSaveDialog; with none installed a preset without a file is not saved.

#include "framework/core/base/zResult.h"

class zCFRef;

class CPresetSaveDialog {
public:
    virtual ~CPresetSaveDialog() = default;
    // Lets the user choose a file; 0 with the reference set to it, 4 when the user
    // cancels.
    virtual zResult ChooseSaveFile(zCFRef& file) = 0;
};

extern CPresetSaveDialog* gPresetSaveDialog;
