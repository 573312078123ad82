#include "app/core/preset/CKV3SizePreset.h"

#include <cmath>

#include "app/core/app/CPGXApp.h"
#include "app/core/app/SupportFolder.h"
#include "app/core/file/FileReports.h"
#include "app/core/file/PaintingFile.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "framework/FileIO/types/zCFTypeList.h"
#include "framework/FileIO/zCFolderRef.h"
#include "framework/FileIO/zCSaveBeside.h"
#include "framework/FileIO/zFileHelpers.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/stream/zChunk.h"

namespace {

// The type code of a file whose type the system is not told.
constexpr uint32_t kAnyTypeCode = 0x3F3F3F3F;  // '????'
// The dialog's own entry: an id neither built in nor in the registry, so that the list
// answers its extension from the entry.
constexpr auto kSizePresetFileType = static_cast<eFileType>(0x7F00);

bool BeginsWith(const zCString& text, const zCString& prefix) {
    if (text.Length() < prefix.Length()) return false;
    for (int32_t i = 0; i < prefix.Length(); ++i)
        if (text[i] != prefix[i]) return false;
    return true;
}

// The size preset folder inside the support folder, made when missing.
zResult PresetFolder(zCFolderRef& folder) {
    if (zResult r = GetSupportFolder(folder)) return r;
    if (zResult r = folder.Append(PresetStringField(kSizePresetFolderStringId))) return r;
    if (!folder.Exists())
        if (zResult r = folder.Create()) return r;
    return kSuccess;
}

zResult WritePreset(const CKV3SizePreset& preset, zCStream* stream) {
    zCString header = PresetStringField(kSizePresetHeaderStringId);
    header.AppendInt(kSizePresetFormat);
    if (zResult r = stream->WriteString(header, 1)) return r;
    zResult r = WriteFloatChunk(stream, kTag3401, preset.width);
    if (r == kSuccess) r = WriteFloatChunk(stream, kTag3402, preset.height);
    if (r == kSuccess) r = WriteFloatChunk(stream, kTag3101, preset.resolution);
    if (r == kSuccess) r = WriteU32Chunk(stream, kTag3400, static_cast<uint32_t>(preset.units));
    return r;
}

// A float from the file, taken only when it is a finite number.
zResult ReadFiniteInto(zCStream* stream, float& target) {
    float value = 0.0f;
    if (zResult r = stream->ReadFloat(&value)) return r;
    if (std::isfinite(value)) target = value;
    return kSuccess;
}

}  // namespace

bool CKV3SizePreset::IsValid() const {
    return width != -1.0f && height != -1.0f && resolution != -1.0f && units != -1;
}

zResult CKV3SizePreset::Save(CKV3SizePreset& preset) {
    const auto fail = [](zResult code) {
        ReportAppError(code, kSizePresetSaveFailedStringId);
        return code;
    };
    zCFolderRef folder;
    if (zResult r = PresetFolder(folder)) return fail(r);

    const zCString extension = PresetStringField(kSizePresetExtensionStringId);
    zCString proposed = PresetStringField(kSizePresetNewNameStringId);
    if (proposed.Length() == 0 || proposed[0] == u'%') proposed = zCString(u"New Size");
    proposed += extension;
    zCFRef file;
    folder.GetFileRef(proposed, file);

    zCFTypeList types;
    types.AddRecord(kSizePresetFileType, PresetStringField(kSizePresetTypeNameStringId), extension, kAnyTypeCode);
    const zResult chosen = ChooseSaveFile(file, &types);
    if (chosen == kHandledResult) return chosen;
    if (chosen) return fail(chosen);

    // Written beside the target, which it replaces only once complete; a failure, the
    // header's too (a full disk stops the first line), is told by the file's name and
    // the system's reason.
    zCFile stream;
    zCSaveBeside beside;
    zResult written = beside.Begin(file, stream);
    if (written == kSuccess) written = WritePreset(preset, &stream);
    if (written == kSuccess) written = beside.Commit(stream);
    if (written != kSuccess) ReportWriteProblem(written, file);
    return written;
}

zResult CKV3SizePreset::Load(CKV3SizePreset& preset, const zCFRef& file) {
    zCFRef reference = file;
    zCFile stream;
    if (zResult r = OpenOrChooseFile(stream, reference, nullptr, zCFile::kReadOnly)) return r;
    preset.name = reference.GetNameWithoutExtension();

    zCString line;
    if (zResult r = stream.ReadString(line)) return r;
    line.Trim(zCString(u"\t \n\r"));
    if (!BeginsWith(line, PresetStringField(kSizePresetHeaderStringId))) return kBadParameter;

    const int64_t length = stream.GetLength64();
    while (!stream.IsAtEnd()) {
        int64_t at = 0;
        uint32_t tag = 0;
        int64_t size = 0;
        if (zResult r = stream.GetPosition64(&at)) return r;
        if (zResult r = stream.ReadU32(&tag)) return r;
        if (zResult r = stream.ReadI64(&size)) return r;
        if (size <= 0 || size > length - at - kChunkHeaderSize) return kInvalidFile;
        zResult r = kSuccess;
        switch (tag) {
            case kTag3401: r = ReadFiniteInto(&stream, preset.width); break;
            case kTag3402: r = ReadFiniteInto(&stream, preset.height); break;
            case kTag3101: r = ReadFiniteInto(&stream, preset.resolution); break;
            case kTag3400: {
                uint32_t units = 0;
                r = stream.ReadU32(&units);
                if (r == kSuccess) preset.units = static_cast<int32_t>(units);
                break;
            }
            default:
                break;
        }
        if (r) return r;
        if (zResult seek = stream.Seek(at + kChunkHeaderSize + size)) return seek;
    }
    return kSuccess;
}
