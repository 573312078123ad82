/*
 * Writes tagged chunks in two ways. When the size is known beforehand, the header goes out first
 * and the payload follows, mostly through WriteFixedChunk. When it is not, WritePatchedChunk
 * leaves room for the size, lets a callback write the payload, and goes back to fill the size in.
 * Each step runs only if the one before succeeded, and the first failing result is returned.
 */
#include "framework/core/stream/zChunk.h"

#include <cstring>

#include "framework/core/math/zCFPoint.h"
#include "framework/core/math/zCFRect.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/math/zCRect.h"
#include "framework/core/stream/zCStream.h"
#include "framework/core/text/zCString.h"
#include "framework/core/stream/zStreamText.h"

namespace {

zResult WriteHeader(zCStream* stream, uint32_t tag, int64_t size) {
    zResult result = stream->WriteU32(tag);
    if (!result) result = stream->WriteI64(size);
    return result;
}

// A chunk whose payload is count bytes laid out as in memory (little-endian values).
zResult WriteFixedChunk(zCStream* stream, uint32_t tag, const void* payload, int32_t count) {
    if (!stream) return kBadParameter;
    zResult result = WriteHeader(stream, tag, count);
    // A count of 0 gives a chunk that is only its 12-byte header.
    if (!result && count > 0) result = stream->WriteBytes(payload, count);
    return result;
}

// The payload is exactly as wide as T, without padding: an int8_t chunk takes 13 bytes in all, a
// double chunk 20. T therefore decides the stored format.
template <class T>
zResult WriteValueChunk(zCStream* stream, uint32_t tag, T value) {
    return WriteFixedChunk(stream, tag, &value, sizeof value);
}

}  // namespace

zResult WriteFloatChunk(zCStream* stream, uint32_t tag, float value) {
    return WriteValueChunk(stream, tag, value);
}
zResult WriteDoubleChunk(zCStream* stream, uint32_t tag, double value) {
    return WriteValueChunk(stream, tag, value);
}
zResult WriteI8Chunk(zCStream* stream, uint32_t tag, int8_t value) {
    return WriteValueChunk(stream, tag, value);
}
zResult WriteU8Chunk(zCStream* stream, uint32_t tag, uint8_t value) {
    return WriteValueChunk(stream, tag, value);
}
zResult WriteU32Chunk(zCStream* stream, uint32_t tag, uint32_t value) {
    return WriteValueChunk(stream, tag, value);
}
zResult WriteI32Chunk(zCStream* stream, uint32_t tag, int32_t value) {
    return WriteValueChunk(stream, tag, value);
}
zResult WriteU64Chunk(zCStream* stream, uint32_t tag, uint64_t value) {
    return WriteValueChunk(stream, tag, value);
}
zResult WriteI64Chunk(zCStream* stream, uint32_t tag, int64_t value) {
    return WriteValueChunk(stream, tag, value);
}

zResult WritePointChunk(zCStream* stream, uint32_t tag, const zCPoint& point) {
    // Copying into an array fixes the stored order here, independent of how the struct lays out
    // its fields.
    const int32_t payload[2] = {point.x, point.y};
    return WriteFixedChunk(stream, tag, payload, sizeof payload);
}

zResult WriteFPointChunk(zCStream* stream, uint32_t tag, const zCFPoint& point) {
    const float payload[2] = {point.x, point.y};
    return WriteFixedChunk(stream, tag, payload, sizeof payload);
}

zResult WriteFloat3Chunk(zCStream* stream, uint32_t tag, const float values[3]) {
    if (!values) return kBadParameter;
    const float payload[3] = {values[0], values[1], values[2]};
    return WriteFixedChunk(stream, tag, payload, sizeof payload);
}

zResult WriteRectChunk(zCStream* stream, uint32_t tag, const zCRect& rect) {
    // Readers depend on this order; changing it would swap coordinates in data already stored.
    const int32_t payload[4] = {rect.top, rect.left, rect.bottom, rect.right};
    return WriteFixedChunk(stream, tag, payload, sizeof payload);
}

zResult WriteFRectChunk(zCStream* stream, uint32_t tag, const zCFRect& rect) {
    const float payload[4] = {rect.top, rect.left, rect.bottom, rect.right};
    return WriteFixedChunk(stream, tag, payload, sizeof payload);
}

zResult WriteDataChunk(zCStream* stream, uint32_t tag, const void* data, int32_t count) {
    // Null is refused even when count is 0, so an empty chunk still needs a valid pointer.
    if (!data || count < 0) return kBadParameter;
    return WriteFixedChunk(stream, tag, data, count);
}

// The size is worked out before the text is written and is not patched afterwards, so it must
// equal what WriteString puts down for the same stream kind and text mode. Any change to the line
// ending or terminator there has to be matched here.
zResult WriteStringChunk(zCStream* stream, uint32_t tag, const zCString& text) {
    if (!stream) return kBadParameter;
    const int64_t terminator = stream->GetKind() == zCStream::kKindMemory ? 1 : 0;
    int64_t size;
    if (stream->IsTextMode8()) {
        // Measured on the converted bytes: a character outside Mac OS Roman may take
        // two units but becomes one byte.
        const char* bytes = zStreamText::ToMacRoman(text, 1);
        if (!bytes) return kOutOfMemory;
        // The converted bytes already include LF CR, so only the terminator is added.
        size = static_cast<int64_t>(std::strlen(bytes)) + terminator;
    } else {
        // Hello on a file stream gives (5 + 2 + 0) * 2 = 14 bytes; on a memory stream it gives 16.
        size = (static_cast<int64_t>(text.Length()) + 2 + terminator) * 2;
    }
    zResult result = WriteHeader(stream, tag, size);
    if (!result) {
        zCString line(text);
        result = stream->WriteString(line, 1);
    }
    return result;
}

zResult WritePatchedChunk(zCStream* stream, uint32_t tag,
                          zResult (*writePayload)(zCStream* stream, const void* context),
                          const void* context) {
    if (!stream || !writePayload) return kBadParameter;
    zResult result = stream->WriteU32(tag);
    if (result) return result;
    int64_t sizeAt = stream->Tell();
    if (sizeAt < 0) return kStreamError;
    result = stream->WriteI64(0);
    if (result) return result;
    int64_t payloadAt = sizeAt + 8;
    // The callback must leave the stream at the end of its payload, since the position found there
    // determines the size. It may write nested chunks, as each of those finishes just after
    // itself.
    result = writePayload(stream, context);
    if (result) return result;
    int64_t endAt = stream->Tell();
    // This also catches a Tell that failed with -1.
    if (endAt < payloadAt) return kStreamError;
    result = stream->Seek(sizeAt);
    // With the tag at 100, the size field is at 104 and the payload at 112. If the payload ends at
    // 142, the size written is 30.
    if (!result) result = stream->WriteI64(endAt - payloadAt);
    // Patching leaves the position at the payload's start; without this move the next chunk would
    // overwrite the payload.
    if (!result) result = stream->Seek(endAt);
    return result;
}
