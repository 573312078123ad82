#pragma once
// The paper presets the canvas panes offer, and how their paper controls map onto a
// paper record. Presets are read from two folders of the same name: the application's
// (shipped with it) and the user's (in the support folder), where new presets go. Each
// loaded preset remembers the file it came from, and is deleted by that file only.

#include <cstdint>

#include "framework/FileIO/zCFRef.h"
#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/text/zCString.h"

class CCanvasInfo;

// Texts: the preset folder, the suggested file name, the extension, the type name, and
// the failures.
constexpr uint32_t kPaperPresetFolderStringId = 0xB2D05E33;
constexpr uint32_t kPaperPresetNewNameStringId = 0xB2D05E34;
constexpr uint32_t kPaperPresetExtensionStringId = 0xB2D05E36;
constexpr uint32_t kPaperPresetTypeNameStringId = 0xB2D05E37;
constexpr uint32_t kPaperPresetSaveFailedStringId = 0xB2D05E21;
constexpr uint32_t kPaperPresetDeleteFailedStringId = 0xB2D05E46;
constexpr uint32_t kPaperPresetListFailedStringId = 0xB2D05F30;

// The paper controls: four dials, the sign box and its mark, the two swatches.
constexpr uint32_t kPaperDepthDialId = 100751;
constexpr uint32_t kPaperScaleDialId = 100752;
constexpr uint32_t kPaperAmountDialId = 100753;
constexpr uint32_t kPaperSheenDialId = 100754;
constexpr uint32_t kPaperSignBoxId = 50000;
constexpr uint32_t kPaperSignMarkId = 50003;
constexpr uint32_t kPaperColourSwatchId = 100755;
constexpr uint32_t kPaperGrainSwatchId = 100757;
// The grain every new paper starts with.
inline constexpr char16_t kDefaultGrainName[] = u"PP_FinePaper";

// The value a paper dial shows for the record (the depth dial its magnitude); -1 for
// another id.
float PaperDialValue(const CCanvasInfo& paper, uint32_t dialId);
// Stores the dial's value in the record (the depth negated when `inverted`); false for
// another id.
bool SetPaperFromDial(CCanvasInfo& paper, uint32_t dialId, float value, bool inverted);

class CPaperPresets {
public:
    CPaperPresets() = default;
    ~CPaperPresets() { Clear(); }
    CPaperPresets(const CPaperPresets&) = delete;
    CPaperPresets& operator=(const CPaperPresets&) = delete;

    // Reads every preset of both folders, in listing order, application folder first.
    // A missing or unreadable application folder is skipped (the user's presets still
    // come); files that are no presets are skipped. 24, reported, when the folder name
    // text is missing.
    zResult Load();
    // Deletes the preset's file (the one it was read from) and the preset; an out of
    // range index does nothing. A file that is gone or cannot be deleted is reported
    // with its path and keeps the list as it is.
    zResult Delete(int32_t index);
    // Asks for a file in the user's preset folder (made when missing) and writes the
    // record there, named after the file. 2 when cancelled; failures are reported.
    zResult Save(CCanvasInfo& record);
    void Clear();

    int32_t Count() const { return presets.size; }
    CCanvasInfo* At(int32_t index) const {
        return index >= 0 && index < presets.size ? presets.data[index] : nullptr;
    }

    zCArray<CCanvasInfo*> presets;
    // The file each preset was read from, by index.
    zCArray<zCFRef*> files;

private:
    void AddFolder(const zCBasePath& folder);
};

// The preset file name: the name with the extension unless it already ends with it.
zCString PresetFileName(const zCString& name, const zCString& extension);
