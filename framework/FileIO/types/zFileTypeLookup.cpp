#include "framework/FileIO/types/zFileTypeLookup.h"

#include <initializer_list>

namespace {

const char16_t* const kBlanks = u"\t \n\r";

// NormaliseTypeName, answering kOutOfMemory when memory left the text short of it.
zResult Normalise(zCString& text) {
    const zCString image(u"image");
    const zCString photoshop(u"photoshop");
    const zCString jpg(u"jpg");
    const zCString blanks(kBlanks);
    if (!image.IsAllocated() || !photoshop.IsAllocated() || !jpg.IsAllocated() || !blanks.IsAllocated())
        return kOutOfMemory;
    if (zResult lowered = text.MakeLowerOrRefuse()) return lowered;
    int32_t at = text.Find(image);
    if (at >= 0) {
        text.MidInPlace(0, at);
        text.Trim(blanks);
    } else if (text.Find(photoshop) >= 0) {
        if (zResult named = text.Assign(u"psd")) return named;
    }
    return SameUnits(text, jpg) ? text.Assign(u"jpeg") : zResult(kSuccess);
}

// The name's short form; *whole (when given) turns false when memory left it short.
zCString ShortName(const zCString& name, bool* whole = nullptr) {
    zCString text;
    zResult made = text.Assign(name);
    if (made == kSuccess) made = Normalise(text);
    if (made != kSuccess && whole) *whole = false;
    return text;
}

// The index of the first record of the table whose short name is the token, or -1.
int32_t FindByShortName(const zCArray<zCFileTypeRecord>& table, const zCString& token, bool* whole = nullptr) {
    for (int32_t i = 0; i < table.size; ++i) {
        if (SameUnits(ShortName(table.data[i].name, whole), token)) return i;
    }
    return -1;
}

// The built-in id 7 or 8 whose short name is the token, or 0.
eFileType FindBuiltInExportType(const zCString& token, bool* whole = nullptr) {
    for (eFileType id : {eImageFilesGroup, ePhotoshopFile}) {
        const zCString name(BuiltInTypeName(id));
        if (!name.IsAllocated() && whole) *whole = false;
        if (SameUnits(ShortName(name, whole), token)) return id;
    }
    return eNoFileType;
}

// Removes the first record of that short name. A registry id is a place in its table, so
// the records behind it are renumbered to keep their fileType equal to the id that finds
// them.
void RemoveFirstByShortName(zCArray<zCFileTypeRecord>& table, const zCString& token) {
    int32_t at = FindByShortName(table, token);
    if (at < 0) return;
    table.RemoveAt(at, 1);
    for (int32_t i = at; i < table.size; ++i) {
        table.data[i].fileType = static_cast<eFileType>(table.data[i].fileType - 1);
    }
}

// The extension matchers' rule on one table, then on the built-in extensions.
eFileType FindTypeByExtension(const zCArray<zCFileTypeRecord>& table, const zCString& extension) {
    zCString query(extension);
    query.MakeLower();
    CutToExtension(query);
    const zCString separators(u";,");
    const zCString blanks(kBlanks);
    for (int32_t i = 0; i < table.size; ++i) {
        zCString list(table.data[i].extensions);
        list.MakeLower();
        zCArray<zCString> pieces;
        list.Split(pieces, separators);
        for (int32_t k = 0; k < pieces.size; ++k) {
            zCString& piece = pieces.data[k];
            CutToExtension(piece);
            piece.Trim(blanks);
            if (SameUnits(query, piece)) return table.data[i].fileType;
        }
    }
    for (int32_t id = eNoFileType; id <= eLastAudioFile; ++id) {
        zCString known(BuiltInTypeExtension(id));
        known.MakeLower();
        CutToExtension(known);
        if (SameUnits(query, known)) return static_cast<eFileType>(id);
    }
    return eNoFileType;
}

}  // namespace

// Only out of memory fails: the text is then left short.
void NormaliseTypeName(zCString& text) { (void)Normalise(text); }

zResult FindExportTypeByName(const zCString& name, zCFileTypeRecord& out) {
    bool whole = true;
    const zCString token = ShortName(name, &whole);
    if (!whole) return kOutOfMemory;
    int32_t at = FindByShortName(gExporterTypes, token, &whole);
    if (at >= 0) {
        out = gExporterTypes.data[at];
        return kSuccess;
    }
    eFileType id = FindBuiltInExportType(token, &whole);
    // A name memory left short may be the one sought: no type is found for want of memory.
    if (id == eNoFileType) return whole ? kBadParameter : kOutOfMemory;
    out.fileType = id;
    out.name = BuiltInTypeName(id);
    out.extensions = BuiltInTypeExtension(id);
    out.osType = BuiltInTypeCode(id);
    out.flag = 1;
    return kSuccess;
}

eFileType FindExportTypeIdByName(const zCString& name) {
    const zCString token = ShortName(name);
    int32_t at = FindByShortName(gExporterTypes, token);
    if (at >= 0) return gExporterTypes.data[at].fileType;
    return FindBuiltInExportType(token);
}

void RemoveExportTypeByName(const zCString& name) {
    const zCString token = ShortName(name);
    RemoveFirstByShortName(gExporterTypes, token);
    RemoveFirstByShortName(gReadWriteTypes, token);
}

eFileType FindExporterTypeByExtension(const zCString& extension) {
    return FindTypeByExtension(gExporterTypes, extension);
}

eFileType FindImporterTypeByExtension(const zCString& extension) {
    return FindTypeByExtension(gImporterTypes, extension);
}

zResult FindFileTypeByImporterMime(const zCString& mime, zCFileTypeRecord& out) {
    // CompareNoCase counts a text without a buffer as equal to any; a missing MIME text,
    // on either side, must not pick the first importer.
    if (mime.Length() == 0) return kBadParameter;
    for (int32_t i = 0; i < gImporterTypes.size; ++i) {
        const zCFileTypeRecord& record = gImporterTypes.data[i];
        if (record.mimeTypes.Length() == 0) continue;
        if (mime.CompareNoCase(record.mimeTypes) == 0) {
            out = record;
            return kSuccess;
        }
    }
    return kBadParameter;
}

zResult FindImporterTypeByName(const zCString& name, zCFileTypeRecord& out) {
    const zCString image(u"Image");
    const bool whole = name.Find(image) >= 0;
    for (int32_t i = 0; i < gImporterTypes.size; ++i) {
        const zCFileTypeRecord& record = gImporterTypes.data[i];
        zCString candidate(record.name);
        if (!whole) {
            int32_t at = candidate.Find(image);
            if (at >= 0) {
                candidate.MidInPlace(0, at);
                candidate.Trim(zCString(kBlanks));
            }
        }
        if (name.CompareNoCase(candidate) == 0) {
            out = record;
            return kSuccess;
        }
    }
    return kBadParameter;
}
