#include "app/panes/canvas/CPaperPresets.h"

#include <cmath>

#include "app/core/app/CPGXApp.h"
#include "app/core/app/SupportFolder.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "app/panes/kit/PaneAccess.h"
#include "framework/FileIO/types/zCFTypeList.h"
#include "framework/FileIO/zCFolderRef.h"
#include "framework/FileIO/zFileHelpers.h"
#include "framework/FileIO/zFileOperations.h"
#include "framework/core/base/zError.h"
#include "framework/core/math/zMath.h"
#include "framework/core/stream/zCFile.h"

namespace {

constexpr uint32_t kAnyTypeCode = 0x3F3F3F3F;  // '????'
constexpr auto kPaperPresetFileType = static_cast<eFileType>(0x7F01);


bool EndsWith(const zCString& text, const zCString& end) {
    const int32_t offset = text.Length() - end.Length();
    if (end.Length() == 0 || offset < 0) return false;
    for (int32_t i = 0; i < end.Length(); ++i)
        if (text[offset + i] != end[i]) return false;
    return true;
}

// The text of the string followed by the path, through the application's report.
void ReportWithPath(zResult code, uint32_t stringId, const zCString& path) {
    zCString text = PresetStringField(stringId);
    text += path;
    if (CPGXApp* app = GetPGXApp()) {
        (void)app->ReportError(code, text);
        return;
    }
    ReportError(code, text.ToSystemCString());
}

// The user's preset folder, made when missing.
zResult UserPresetFolder(zCFolderRef& folder) {
    if (const zResult r = GetSupportFolder(folder)) return r;
    if (const zResult r = folder.Append(PresetStringField(kPaperPresetFolderStringId))) return r;
    if (!folder.Exists())
        if (const zResult r = folder.Create()) return r;
    return kSuccess;
}

}  // namespace

float PaperDialValue(const CCanvasInfo& paper, uint32_t dialId) {
    switch (dialId) {
        case kPaperDepthDialId: return std::fabs(paper.grainDepth);
        case kPaperScaleDialId: return paper.grainScale;
        case kPaperAmountDialId: return static_cast<float>(paper.paperAmount) / 255.0f;
        case kPaperSheenDialId: return paper.paperSheen;
        default: return -1.0f;
    }
}

bool SetPaperFromDial(CCanvasInfo& paper, uint32_t dialId, float value, bool inverted) {
    switch (dialId) {
        case kPaperDepthDialId: paper.grainDepth = inverted ? -std::fabs(value) : std::fabs(value); return true;
        case kPaperScaleDialId: paper.grainScale = value; return true;
        case kPaperAmountDialId: paper.paperAmount = RoundHalfAway(value * 255.0f); return true;
        case kPaperSheenDialId: paper.paperSheen = value; return true;
        default: return false;
    }
}

zCString PresetFileName(const zCString& name, const zCString& extension) {
    zCString file(name);
    if (!EndsWith(name, extension)) file += extension;
    return file;
}

void CPaperPresets::Clear() {
    for (int32_t i = 0; i < presets.size; ++i) delete presets.data[i];
    for (int32_t i = 0; i < files.size; ++i) delete files.data[i];
    presets.RemoveAll();
    files.RemoveAll();
}

void CPaperPresets::AddFolder(const zCBasePath& folder) {
    zCArray<zCFRef*> listed;
    if (ListFolderContents(folder, &listed, nullptr) != kSuccess) {
        for (int32_t i = 0; i < listed.size; ++i) delete listed.data[i];
        return;
    }
    for (int32_t i = 0; i < listed.size; ++i) {
        zCFRef* file = listed.data[i];
        zCFile stream;
        auto* record = stream.Open(*file, zCFile::kReadOnly) == kSuccess ? new CCanvasInfo() : nullptr;
        if (record && record->Load(&stream) == kSuccess && presets.Add(record) == kSuccess) {
            if (files.Add(file) == kSuccess) continue;
            presets.RemoveAt(presets.size - 1, 1);
        }
        delete record;
        delete file;
    }
}

zResult CPaperPresets::Load() {
    const zCString name = PresetStringField(kPaperPresetFolderStringId);
    if (IsEmptyOrMissingText(name)) {
        ReportAppError(kCreateObjectError, kPaperPresetListFailedStringId);
        return kCreateObjectError;
    }
    zCFolderRef shipped;
    if (shipped.SetRelative(name, 0) == kSuccess) {
        if (!shipped.Exists()) (void)shipped.Create();
        if (shipped.Exists()) AddFolder(shipped);
    }
    zCFolderRef user;
    if (GetSupportFolder(user) == kSuccess && user.Append(name) == kSuccess && user.Exists()) AddFolder(user);
    return kSuccess;
}

zResult CPaperPresets::Delete(int32_t index) {
    if (index < 0 || index >= presets.size || index >= files.size) return kSuccess;
    const zCFRef* file = files.data[index];
    if (!file->Exists()) {
        ReportWithPath(kStreamError, kPaperPresetDeleteFailedStringId, file->GetPathString());
        return kStreamError;
    }
    if (const zResult r = DeleteFile(*file)) {
        ReportWithPath(r, kPaperPresetDeleteFailedStringId, file->GetPathString());
        return r;
    }
    delete presets.data[index];
    delete files.data[index];
    presets.RemoveAt(index, 1);
    files.RemoveAt(index, 1);
    return kSuccess;
}

zResult CPaperPresets::Save(CCanvasInfo& record) {
    const auto fail = [](zResult code) {
        ReportAppError(code, kPaperPresetSaveFailedStringId);
        return code;
    };
    zCFolderRef folder;
    if (const zResult r = UserPresetFolder(folder)) return fail(r);
    const zCString extension = PresetStringField(kPaperPresetExtensionStringId);
    zCString suggested = PresetStringField(kPaperPresetNewNameStringId);
    if (IsEmptyOrMissingText(suggested)) suggested = zCString(u"Canvas");
    suggested += extension;
    zCFRef file;
    folder.GetFileRef(suggested, file);
    zCFTypeList types;
    types.AddRecord(kPaperPresetFileType, PresetStringField(kPaperPresetTypeNameStringId), extension, kAnyTypeCode);
    (void)types.SetSelectedType(kPaperPresetFileType);  // a type the list lacks leaves its first one selected
    const zResult asked = ChooseSaveFile(file, &types);
    if (asked == kHandledResult) return asked;
    if (asked != kSuccess) return fail(asked);
    record.name = file.GetNameWithoutExtension();
    if (const zResult r = record.Save(file)) return fail(r);
    return kSuccess;
}
