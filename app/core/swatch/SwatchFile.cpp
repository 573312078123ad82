#include "app/core/swatch/SwatchFile.h"

#include <cstdint>
#include <utility>

#include "app/core/app/FormatTexts.h"
#include "app/core/swatch/CSwatchInfo.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/resource/zReadSupport.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/stream/zCStream.h"
#include "framework/core/stream/zChunk.h"
#include "framework/core/text/zCString.h"

namespace {

zCString VersionText() {
    zCString text = PresetStringField(kSwatchVersionStringId);
    text.AppendInt(kSwatchPayloadVersion);
    return text;
}

// Whether `bytes` more bytes lie between the position and the end, so a typed read is
// never cut short by the end of the data.
bool Holds(zCStream& stream, int64_t bytes) {
    const int64_t position = stream.Tell();
    const int64_t length = stream.GetLength64();
    return position >= 0 && length >= 0 && length - position >= bytes;
}

zResult ReadWholeU32(zCStream& stream, uint32_t* value) {
    if (!Holds(stream, 4)) return kStreamError;
    return stream.ReadU32(value);
}

// The payload version at the start position p: 1 unless text follows the colours and
// begins with the version string (in any of the program's languages), in which case the
// number behind it.
int32_t FindVersion(zCStream& stream, int64_t p, uint32_t count) {
    const int64_t colourBytes = 4 * static_cast<int64_t>(count) + 4;
    if (stream.GetLength64() - p <= colourBytes) return 1;
    if (stream.Seek(p + colourBytes)) return 1;
    zCString text;
    if (stream.ReadString(text)) return 1;
    text.Trim(zCString(u"\t \n\r"));
    const int32_t prefix = FormatTextPrefix(kSwatchVersionStringId, text);
    if (prefix == 0) return 1;
    return text.Mid(prefix).ToInt();
}

// Whether the lists hold the same swatches, colour and name, in the same order.
bool SameSwatches(const zCArray<CSwatchInfo*>& a, const zCArray<CSwatchInfo*>& b) {
    if (a.size != b.size) return false;
    for (int32_t i = 0; i < a.size; ++i) {
        const CSwatchInfo* x = a.data[i];
        const CSwatchInfo* y = b.data[i];
        if (!x || !y) {
            if (x != y) return false;
            continue;
        }
        if (x->colour != y->colour || x->name.Length() != y->name.Length()) return false;
        for (int32_t k = 0; k < x->name.Length(); ++k)
            if (x->name[k] != y->name[k]) return false;
    }
    return true;
}

}  // namespace

zResult WriteSwatchChunk(const zCArray<CSwatchInfo*>& list, zCStream* stream) {
    if (!stream || list.size == 0) return kSuccess;
    zCMemFile payload;
    zResult r = payload.WriteU32(static_cast<uint32_t>(list.size));
    // A slot without a swatch goes down as an empty one.
    for (int32_t i = 0; i < list.size && !r; ++i) {
        const CSwatchInfo* swatch = list.GetAt(i);
        r = payload.WriteU32(swatch ? swatch->colour : CSwatchInfo::kEmptyColour);
    }
    if (!r) r = payload.WriteString(VersionText(), 0);
    const zCString unnamed(CSwatchInfo::UnnamedText());
    for (int32_t i = 0; i < list.size && !r; ++i) {
        const CSwatchInfo* swatch = list.GetAt(i);
        r = payload.WriteString(swatch && swatch->name.Length() > 0 ? swatch->name : unnamed, 0);
    }
    if (r) return r;
    const int64_t size = payload.GetSize();
    if (size > INT32_MAX) return kOutOfMemory;
    return WriteDataChunk(stream, kTag308F, payload.GetBlock()->data, static_cast<int32_t>(size));
}

zResult ReadSwatchList(zCArray<CSwatchInfo*>& list, zCStream* stream) {
    if (!stream) return kSuccess;
    const int64_t p = stream->Tell();
    if (stream->IsAtEnd()) return kSuccess;
    if (p < 0) return kStreamError;
    uint32_t count = 0;
    if (const zResult r = ReadWholeU32(*stream, &count)) return r;
    const int32_t version = FindVersion(*stream, p, count);

    if (const zResult r = stream->Seek(p)) return r;
    DeleteSwatches(list);
    if (stream->IsAtEnd()) return kSuccess;
    if (const zResult r = ReadWholeU32(*stream, &count)) return r;
    for (uint32_t i = 0; i < count; ++i) {
        if (stream->IsAtEnd()) break;
        uint32_t colour = 0;
        if (const zResult r = ReadWholeU32(*stream, &colour)) return r;
        CSwatchInfo* swatch = CSwatchInfo::Create(colour);
        if (!swatch) return kCreateObjectError;
        if (const zResult r = list.Add(swatch)) {
            delete swatch;
            return r;
        }
    }
    if (version < kSwatchPayloadVersion) return kSuccess;

    zCString text;
    if (const zResult r = stream->ReadString(text)) return r;
    for (uint32_t i = 0; i < count; ++i) {
        if (stream->IsAtEnd()) return kSuccess;
        if (const zResult r = stream->ReadString(text)) return r;
        CSwatchInfo* swatch = i < static_cast<uint32_t>(list.size) ? list.GetAt(static_cast<int32_t>(i)) : nullptr;
        if (swatch)
            if (const zResult r = swatch->name.Assign(text)) return r;
    }
    return kSuccess;
}

zResult SaveSwatchFile(const zCArray<CSwatchInfo*>& list, zCStream* stream) {
    if (!stream || list.size == 0) return kSuccess;
    if (const zResult r = stream->Rewind()) return r;
    const zCString header = PresetStringField(kSwatchFileHeaderStringId);
    if (header.Length() >= 2 && header[0] == u'%' && header[1] == u'%') return kCreateObjectError;
    if (const zResult r = stream->WriteString(header, 1)) return r;
    return WriteSwatchChunk(list, stream);
}

zResult LoadSwatchFile(zCArray<CSwatchInfo*>& list, zCStream* stream, bool* changed) {
    if (changed) *changed = false;
    if (!stream) return kSuccess;
    if (const zResult r = stream->Rewind()) return r;
    zCString line;
    if (const zResult r = stream->ReadString(line)) return r;
    // The line reader keeps the line end: one unit from a file, both (LF CR) from a
    // memory stream.
    if (line.Length() > 0) line.Delete(line.Length() - 1, 1);
    RemoveLineEnd(line);
    if (!IsFormatText(kSwatchFileHeaderStringId, line)) return kInvalidFile;

    uint32_t tag = 0;
    if (const zResult r = ReadWholeU32(*stream, &tag)) return r;
    if (tag != kTag308F) return kInvalidFile;
    if (!Holds(*stream, 8)) return kStreamError;
    uint64_t size = 0;
    if (const zResult r = stream->ReadU64(&size)) return r;
    // A file cut short of its chunk is refused before anything is read.
    if (size > static_cast<uint64_t>(INT64_MAX) || !Holds(*stream, static_cast<int64_t>(size))) return kStreamError;

    // Read aside: the swatches are replaced only by a whole list.
    CSwatchList read;
    if (const zResult r = ReadSwatchList(read, stream)) return r;
    if (SameSwatches(read, list)) return kSuccess;
    std::swap(list.data, read.data);
    std::swap(list.size, read.size);
    std::swap(list.capacity, read.capacity);
    if (changed) *changed = true;
    return kSuccess;
}
