/*
 * Builds a size menu and keeps the presets behind its items. Build copies the standard items into
 * the pooled list, gathers preset files from the application's folder and then the user's, and
 * adds the loaded presets by index. Preset turns such an index back into an object, so the ids
 * hold only until the next ClearPresets or Build. The destructor deletes the presets and the
 * standard list, but leaves the menu list alone.
 */
#include "app/panes/canvas/CSizeMenu.h"

#include "app/core/app/CPGXApp.h"
#include "app/core/app/SupportFolder.h"
#include "app/core/preset/CKV3SizePreset.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "app/panes/kit/PaneAccess.h"
#include "framework/FileIO/zCFolderRef.h"
#include "framework/FileIO/zFileOperations.h"
#include "framework/core/text/CTextList.h"

namespace {

// Appends the folder's files to the list, making the folder when missing; false when
// the listing fails.
bool ListFolder(zCFolderRef& folder, zCArray<zCFRef*>& files) {
    if (!folder.Exists()) (void)folder.Create();
    if (!folder.Exists()) return true;
    return ListFolderContents(folder, &files, nullptr) == kSuccess;
}

void DeleteAll(zCArray<zCFRef*>& files) {
    for (int32_t i = 0; i < files.size; ++i) delete files.data[i];
    files.RemoveAll();
}

}  // namespace

bool StandardPixelSize(uint32_t item, zCPoint* size) {
    switch (item) {
        case kSizeItem640: *size = zCPoint(640, 480); return true;
        case kSizeItem800: *size = zCPoint(800, 600); return true;
        case kSizeItem1024: *size = zCPoint(1024, 768); return true;
        default: return false;
    }
}

CSizeMenu::~CSizeMenu() {
    ClearPresets();
    delete standardSizes;
}

void CSizeMenu::ClearPresets() {
    for (int32_t i = 0; i < userSizes.size; ++i) delete userSizes.data[i];
    userSizes.RemoveAll();
}

const CKV3SizePreset* CSizeMenu::Preset(int32_t item) const {
    if (item < 0 || item >= userSizes.size) return nullptr;
    const CKV3SizePreset* preset = userSizes.data[item];
    // A preset that loaded can still be refused here, so callers need the null check even for an
    // id taken from the menu.
    return preset && preset->IsValid() ? preset : nullptr;
}

zResult CSizeMenu::Build(uint32_t menuListId) {
    menu = CTextList::FindOrCreateFromRes(menuListId, nullptr, nullptr);
    if (!menu) return kCreateObjectError;
    (void)menu->RemoveAll();
    // The standard list is created once and reused by later calls, while the menu list is emptied
    // and refilled each time.
    if (!standardSizes) standardSizes = CTextList::CreateFromRes(kStandardSizesListId, nullptr, nullptr);
    if (!standardSizes) return kCreateObjectError;
    for (int32_t i = 0; i < standardSizes->texts.size; ++i)
        (void)menu->Add(standardSizes->texts.data[i], standardSizes->GetIdAt(i));
    ClearPresets();

    const zCString name = PresetStringField(kSizeMenuFolderStringId);
    if (IsEmptyOrMissingText(name)) return kCreateObjectError;
    zCArray<zCFRef*> files;
    zCFolderRef shipped;
    if (shipped.SetRelative(name, 0) == kSuccess) (void)ListFolder(shipped, files);
    zCFolderRef user;
    // Without a support folder the shipped files are still used, but a user folder that cannot be
    // listed drops them too, leaving the standard items alone.
    if (GetSupportFolder(user) == kSuccess && user.Append(name) == kSuccess && !ListFolder(user, files)) {
        DeleteAll(files);
        return kSuccess;
    }
    for (int32_t i = 0; i < files.size; ++i) {
        auto* preset = new CKV3SizePreset();
        // A file that fails leaves no gap: if the second of three does not load, the third becomes
        // index 1, which is also its menu id.
        if (preset->Load(*files.data[i]) != kSuccess || userSizes.Add(preset) != kSuccess) delete preset;
    }
    DeleteAll(files);
    if (userSizes.size > 0) {
        (void)menu->Add(PresetStringField(kSizeItemSeparator), kSizeItemSeparator);
        for (int32_t i = 0; i < userSizes.size; ++i) (void)menu->Add(userSizes.data[i]->name, static_cast<uint32_t>(i));
    }
    return kSuccess;
}
