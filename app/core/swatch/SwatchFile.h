#pragma once
// The swatch payload and the swatch file.
//
// Payload (little-endian): u32 count n; n u32 colours in list order; the version text
// (string kSwatchVersionStringId followed by "2") as zero-terminated UTF-16; n names as
// zero-terminated UTF-16, "%%" for an empty name. Painting files and swatch files frame
// it as chunk kTag308F. A swatch file is the header line (string
// kSwatchFileHeaderStringId in UTF-16 with LF CR) followed by that chunk.
// Both texts are written in the current language and read in any of the program's
// (FormatTexts.h), so a file keeps its names across a change of language.

#include <cstdint>

#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"

class CSwatchInfo;
class zCStream;

constexpr uint32_t kTag308F = 0xFF00308F;  // the swatch chunk
constexpr uint32_t kSwatchVersionStringId = 0xB2D05F14;
constexpr uint32_t kSwatchFileHeaderStringId = 0xB2D05E3A;
// The payload version the writer puts down; version 1 has no names.
constexpr int32_t kSwatchPayloadVersion = 2;

// Writes the list as one swatch chunk at the stream's position. Nothing is written,
// and 0 returned, for a null stream or an empty list.
zResult WriteSwatchChunk(const zCArray<CSwatchInfo*>& list, zCStream* stream);

// Reads a payload that starts at the stream's position into the list, replacing its
// swatches (the list owns every swatch in it: those replaced are deleted). 0 for a
// null stream, and with the list untouched at the end of the stream.
// A payload cut short returns the stream's code (16) with the swatches read so far.
zResult ReadSwatchList(zCArray<CSwatchInfo*>& list, zCStream* stream);

// Writes the swatch file from the stream's start: 0 without writing for a null stream
// or an empty list, 24 when the header text is missing from the string table.
zResult SaveSwatchFile(const zCArray<CSwatchInfo*>& list, zCStream* stream);

// Reads a swatch file from the stream's start into the list: 17 for a header line
// other than the header text in one of the program's languages or a chunk tag other
// than kTag308F, 16 for a file that ends before its chunk does, else ReadSwatchList's
// result. The list is replaced only once the whole list is read: on any failure it is
// as it was. `changed`, when given, says whether the list now holds other swatches.
zResult LoadSwatchFile(zCArray<CSwatchInfo*>& list, zCStream* stream, bool* changed = nullptr);
