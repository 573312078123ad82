#pragma once
// A canvas preset (a paper): the paper properties a new painting, or the paper of an
// existing one, is set up with. Each preset is kept in a small file of its own: a
// UTF-16 header line (string 0xB2D05E35, field 0) followed by tagged chunks whose tags
// are the field numbers 0..9 below.

#include <cstdint>

#include "framework/core/base/zCBaseObject.h"
#include "framework/core/base/zResult.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/text/zCString.h"

class CImage;
class CImage8;
class zCFRef;
class zCStream;

// The string ids of the preset file's header line and of the folder (relative to the
// resources folder) where grain images are looked up by file name.
constexpr uint32_t kPresetHeaderStringId = 0xB2D05E35;
constexpr uint32_t kGrainFolderStringId = 0xB2D05E3B;

class CCanvasInfo : public zCBaseObject {
public:
    // Field numbers: the tags of the preset file.
    enum : int32_t {
        kFieldVersion = 0,
        kFieldName = 1,
        kFieldGrainName = 2,
        kFieldPaperColour = 3,
        kFieldPaperAmount = 4,
        kFieldGrainScale = 5,
        kFieldPaperExtra = 6,
        kFieldGrainDepth = 7,
        kFieldPaperGloss = 8,
        kFieldPaperSheen = 9,
    };
    // The longest string record read back; longer ones are malformed.
    static constexpr int64_t kMaxStringRecord = 65536;

    CCanvasInfo();
    virtual ~CCanvasInfo();
    // Both strings and every value from paperColour on, the grain image reference
    // included (the image is not copied).
    CCanvasInfo(const CCanvasInfo& other);
    CCanvasInfo& operator=(const CCanvasInfo& other);

    // Reads one field's value from the stream: field 0, 3, 4 a 32-bit integer, 1 and 2
    // a UTF-16 line (its line end dropped), 5..9 a float; taken as read. Unknown field
    // numbers read nothing (0). kBadParameter for no stream, else the stream's error.
    [[nodiscard]] zResult ReadField(zCStream* stream, int32_t field);
    // Reads a preset file from its start. kBadParameter for no stream or a header line
    // that is not this application's preset header; kInvalidFile for a record whose size
    // is not above 0 or does not fit in the file, or whose payload is too short for its
    // field; or the stream's error. Unknown tags are skipped; every field is read within
    // its record.
    [[nodiscard]] zResult Read(zCStream* stream);
    [[nodiscard]] zResult Load(zCStream* stream) { return Read(stream); }
    // Writes the preset file from the stream's start: the header line and records 0..9.
    // kBadParameter for no stream, kCreateObjectError when the string table has no header
    // text (nothing written), else the first stream error.
    [[nodiscard]] zResult Write(zCStream* stream);
    // Writes the preset into the file (created or replaced; an empty reference first asks
    // the save dialog for one: its kHandledResult when the user cancels). The file is
    // written beside the target and moved over it only once complete, so a failed save
    // keeps the old file.
    [[nodiscard]] zResult Save(zCFRef& file);

    // The grain image as a new 32-bit image owned by the caller, or null: the preset's
    // own grain image when grainName is empty; else the image resource of that name, the
    // image file at that path, or the file of that name in the grain folder.
    // For a painting of `painting`'s size (0 x 0: any), a grain from a file larger than
    // a layer of that size takes (CLayer::TakesGrain) is weighed from its header and
    // not decoded: null, and `tooLarge` (when given) set.
    CImage* CreateGrainImage(const zCPoint& painting = zCPoint(0, 0), bool* tooLarge = nullptr) const;
    // Whether the grain is a file's picture larger than a layer of a painting of that
    // size (0 x 0: any) takes, weighed from the picture's header.
    bool GrainTooLarge(const zCPoint& painting) const;
    // The same as a new 8-bit image of grey levels, or null.
    CImage8* CreateGrainImage8(const zCPoint& painting = zCPoint(0, 0), bool* tooLarge = nullptr) const;

    zCString name;
    zCString grainName;
    uint32_t paperColour = 0xFFFFFFFA;
    int32_t paperAmount = 255;
    float grainScale = 0.5f;
    float paperExtra = 0.0f;
    float grainDepth = 0.5f;
    float paperGloss = 0.3f;
    float paperSheen = 0.0f;
    // The preset's own grain image; not owned, not stored in the file.
    CImage8* grainImage = nullptr;
    int32_t version = 1;
    // Not stored in the file. Set: a layer taking this record's grain image does not
    // announce it for registration.
    int32_t quiet = 0;

private:
    // A string field's payload of `size` bytes: UTF-16 units up to the first line end or
    // zero unit.
    [[nodiscard]] zResult ReadStringPayload(zCStream* stream, int64_t size, zCString& text);
};

// Field 0 of a string of the application's string table ("%%String Table Error" when
// it has none).
zCString PresetStringField(uint32_t id);

// The alert refusing a grain picture larger than the painting it is chosen for takes
// (title kPicturesTooLargeTitleStringId).
constexpr uint32_t kGrainTooLargeStringId = 0xB2D061E3;
// Tells the user that a grain larger than the painting takes was not used.
void ReportGrainTooLarge();
