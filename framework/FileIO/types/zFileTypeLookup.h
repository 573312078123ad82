#pragma once
// Lookups of registered file types by short type name, extension, MIME type and name.
// A short type name ("png", "jpeg", "psd") is what export commands, the save dialog's
// list and the image writer use to name a type.

#include "framework/FileIO/types/zCFileTypeRecord.h"

// In place: lower-cased; cut before the first "image" and trimmed of blanks, else
// "psd" when it mentions "photoshop"; finally "jpg" becomes "jpeg".
void NormaliseTypeName(zCString& text);

// The first exporter whose short name is the name's, else the built-in id 7 or 8 by
// theirs: 0 with out filled (a built-in match leaves out.mimeTypes as it was), or
// kBadParameter with out untouched (kOutOfMemory when memory left a short name unmade).
zResult FindExportTypeByName(const zCString& name, zCFileTypeRecord& out);
// The id of the same match; 0 when there is none.
eFileType FindExportTypeIdByName(const zCString& name);
// Removes the first exporter and the first read-write record of that short name; the
// records behind each move down one place, so their ids become one lower.
void RemoveExportTypeByName(const zCString& name);

// The first exporter (importer) record, else the first built-in type, whose extension
// list holds the extension (with or without '.', case ignored); eNoFileType when none.
eFileType FindExporterTypeByExtension(const zCString& extension);
eFileType FindImporterTypeByExtension(const zCString& extension);
// The first importer whose MIME text equals the query, case ignored: 0 with out filled,
// else kBadParameter. A query or record without MIME text matches nothing.
zResult FindFileTypeByImporterMime(const zCString& mime, zCFileTypeRecord& out);
// The first importer whose name is the given one, case ignored; a name without "Image"
// is compared with the record names cut before their "Image" ("PNG" finds "PNG Image").
// 0 with out filled, else kBadParameter.
zResult FindImporterTypeByName(const zCString& name, zCFileTypeRecord& out);
