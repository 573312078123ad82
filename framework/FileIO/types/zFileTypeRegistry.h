#pragma once
// Builds the registry's importer, exporter and read-write tables from the picture file
// types of the codecs compiled in. Photoshop files are left out on both sides: they
// are the built-in type ePhotoshopFile, read and written by the framework's own code.

#include <span>

#include "framework/FileIO/types/zCFileTypeRecord.h"
#include "framework/host/codecs.h"

// Appends records for this build's codecs (host::CodecTypes()); 0, or kOutOfMemory
// when the exporter table cannot grow (building stops there; what was added stays).
zResult BuildFileTypeRegistry();
// The same from a given codec list, in its order: every reading entry becomes an
// importer record, then every writing entry an exporter record, each subtype once; an
// exporter whose MIME text an importer shares also gives a read-write record. Records
// already in the tables stay, so a second call adds only new subtypes.
zResult BuildFileTypeRegistry(std::span<const host::CodecTypeInfo> codecs);
