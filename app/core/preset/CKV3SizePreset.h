#pragma once
// A size preset: a document size to reuse (width, height, resolution, measurement units)
// under a name. The size panes make presets, save the current values as a preset file
// in the application's size preset folder and load preset files back.
//
// Preset file: the header line (the text of kSizePresetHeaderStringId followed by the
// format number "1", UTF-16 with LF CR), then one little-endian chunk per value (u32 tag,
// u64 size, value): width, height, resolution (floats), units (u32). The name is the
// file's name without its extension.

#include <cstdint>

#include "framework/FileIO/zCFRef.h"
#include "framework/core/app/zCCmdTarget.h"
#include "framework/core/base/zResult.h"
#include "framework/core/text/zCString.h"

// The folder inside the support folder, the extension, the header line's text.
constexpr uint32_t kSizePresetFolderStringId = 0xB2D05F15;
constexpr uint32_t kSizePresetExtensionStringId = 0xB2D05F16;
constexpr uint32_t kSizePresetHeaderStringId = 0xB2D05F17;
// The proposed file name, the file type's name, the save failure's text.
constexpr uint32_t kSizePresetNewNameStringId = 0xB2D05F79;
constexpr uint32_t kSizePresetTypeNameStringId = 0xB2D05F7A;
constexpr uint32_t kSizePresetSaveFailedStringId = 0xB2D05F7B;
// The format number the writer puts behind the header text.
constexpr int32_t kSizePresetFormat = 1;

constexpr uint32_t kTag3401 = 0xFF003401;  // width (float)
constexpr uint32_t kTag3402 = 0xFF003402;  // height (float)
// The resolution and units chunks share the painting file's tags 0xFF003101 and
// 0xFF003400.

class CKV3SizePreset : public zCCmdTarget {
public:
    // Width, height and resolution -1.0, units -1, no name.
    CKV3SizePreset() = default;
    ~CKV3SizePreset() override = default;

    // No value is -1.0 and the units are not -1.
    bool IsValid() const;

    // Asks for a file name in the size preset folder (made when missing) and writes the
    // preset there; the previous file stays whole when the save fails. A cancelled
    // dialog is no failure: 2, nothing reported. Every other failure is reported with
    // kSizePresetSaveFailedStringId, except a failed header line, whose code is only
    // returned.
    static zResult Save(CKV3SizePreset& preset);
    // Reads the file into the preset; its name becomes the file's name without the
    // extension. 6 for a file without the preset header, 17 for a chunk whose size is 0
    // or runs past the end of the file, else the stream's codes; values read before a
    // failure stay. A value that is not a finite number is not taken.
    static zResult Load(CKV3SizePreset& preset, const zCFRef& file);
    zResult Load(const zCFRef& file) { return Load(*this, file); }

    float width = -1.0f;
    float height = -1.0f;
    float resolution = -1.0f;
    int32_t units = -1;
    zCString name;
};
