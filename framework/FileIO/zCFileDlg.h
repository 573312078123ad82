#pragma once
// The open and save dialogs, run for one call each. The open dialog offers the files of
// a type list (by type code, import type or extension); the save dialog proposes a name,
// offers the list's writable types in a popup, swaps the typed extension when the user
// picks another type, and hands back the chosen folder, name and type. The rules live
// here; the window is the host's.

#include <cstdint>
#include <string>

#include "framework/FileIO/types/zCFTypeList.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/core/base/zCBaseObject.h"
#include "framework/core/containers/zCArray.h"

namespace host {
struct OpenDialogRequest;
}

class zCFileDlg : public zCBaseObject {
public:
    zCFileDlg() = default;
    virtual ~zCFileDlg() = default;
    zCFileDlg(const zCFileDlg&) = delete;
    zCFileDlg& operator=(const zCFileDlg&) = delete;

    // Opens in the folder of `path` (empty: the toolkit's default place) and offers the
    // list's files (every file without a list). 0 with path = the chosen file; 2 when
    // cancelled or nothing chosen; 24 when the dialog fails or the chosen file is gone.
    zResult RunOpenDialog(zCString& path, zCFTypeList* list);
    // Proposes the reference's file name ("untitled" when it is empty; the selected
    // type's extension appended to a name without one when a list is given), opens in
    // its folder, offers the list's writable types and its own records. 0 with the
    // reference set to the chosen folder and name and, with a popup, the chosen type
    // written into the list's `selected` and the reference's type code: the type an
    // extension the user typed names when one of the offered types has it, else the
    // popup's item, whose extension is then added to the name; 2 / 24 as RunOpenDialog.
    // Both dialogs open in the start path's folder when it has one, else in the folder
    // of the last file a dialog answered with, else in the user's pictures or home.
    zResult RunSaveDialog(zCFRef& file, zCFTypeList* list);

    // The open dialog's filter for one listed item: 1 shows it, 0 hides it. Folders and
    // every item without a list are shown.
    int32_t OpenFilterProc(const zCString& itemPath, bool isFolder) const;
    // The save dialog's popup choice: cuts the old type's extension from the end of the
    // name (case ignored), appends the new type's in lower case, and makes `index` the
    // current item. Indexes past the end count as the last item.
    void SaveEventProc(int32_t index, zCString& name);

    // The list the running dialog filters or offers by; null when there is none.
    zCFTypeList* typeList = nullptr;
    // Save dialog: index into itemTypes of the popup item selected.
    int32_t currentItem = 0;
    // The path whose folder the dialog opens in.
    zCString startPath{u""};
    // Save dialog: the type id of each popup item, in popup order.
    zCArray<eFileType> itemTypes;
    // The folder of the last file a dialog answered with, for the next dialog that has no
    // folder of its own to start in; one for the whole program.
    static std::string lastFolder;

private:
    // The folder the dialog opens in, as the system spells it: the start path's own
    // when it is a folder, else the one holding it, else the last folder, the pictures
    // folder or the home folder; empty when none is there.
    std::string StartFolder() const;
    eFileType ItemType(int32_t index) const;
    // The open dialog's filter as the user reads it: the preselected type's name and the
    // patterns of every listed type.
    void DescribeOpenFilter(host::OpenDialogRequest& request) const;
    // The first popup type with this extension ('.' included, case ignored); none: 0.
    eFileType OfferedTypeWithExtension(const zCString& extension) const;
};
