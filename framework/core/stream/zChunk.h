#pragma once
// Tagged chunks: a 32-bit tag, a signed 64-bit payload size and the payload, all
// little-endian. The next chunk begins 12 + size bytes after a chunk's start, so readers
// skip tags they do not know by their size.
//
// Every writer puts one chunk at the stream's position and leaves the stream just
// after it. It gives 6 for a null stream (and writes nothing), else the first failure
// of its writes; a failure after the tag leaves a partial chunk.

#include <cstdint>
#include <type_traits>

#include "framework/core/base/zResult.h"

class zCStream;
class zCString;
struct zCPoint;
struct zCFPoint;
struct zCRect;
struct zCFRect;

// Bytes before the payload.
constexpr int64_t kChunkHeaderSize = 12;

zResult WriteFloatChunk(zCStream* stream, uint32_t tag, float value);
zResult WriteDoubleChunk(zCStream* stream, uint32_t tag, double value);
zResult WriteI8Chunk(zCStream* stream, uint32_t tag, int8_t value);
zResult WriteU8Chunk(zCStream* stream, uint32_t tag, uint8_t value);
zResult WriteU32Chunk(zCStream* stream, uint32_t tag, uint32_t value);
zResult WriteI32Chunk(zCStream* stream, uint32_t tag, int32_t value);
zResult WriteU64Chunk(zCStream* stream, uint32_t tag, uint64_t value);
zResult WriteI64Chunk(zCStream* stream, uint32_t tag, int64_t value);
// x, then y.
zResult WritePointChunk(zCStream* stream, uint32_t tag, const zCPoint& point);
zResult WriteFPointChunk(zCStream* stream, uint32_t tag, const zCFPoint& point);
// The three floats in their order.
zResult WriteFloat3Chunk(zCStream* stream, uint32_t tag, const float values[3]);
// The payload order is top, left, bottom, right: not the order of the type's fields.
zResult WriteRectChunk(zCStream* stream, uint32_t tag, const zCRect& rect);
zResult WriteFRectChunk(zCStream* stream, uint32_t tag, const zCFRect& rect);
// count raw bytes; 6 also for null data or a negative count.
zResult WriteDataChunk(zCStream* stream, uint32_t tag, const void* data, int32_t count);
// One line as the stream's ReadString reads it back: the text and LF CR, plus a zero
// unit on a memory stream; one byte per character in 8-bit text mode.
zResult WriteStringChunk(zCStream* stream, uint32_t tag, const zCString& text);

// Writes a chunk whose size is not known in advance: a size of 0 first, then the
// payload through writePayload, then the size patched to the bytes it put down. When
// writePayload fails its result is returned at once and the size stays 0.
zResult WritePatchedChunk(zCStream* stream, uint32_t tag,
                          zResult (*writePayload)(zCStream* stream, const void* context),
                          const void* context);

// The image encoded in the named file type ("PNG"). The saver is the image layer's
// SaveImage(zCStream*, Image&, const zCString&), found beside the image's class.
template <class Image>
zResult WriteImageChunk(zCStream* stream, uint32_t tag, Image&& image,
                        const zCString& typeName) {
    struct Job {
        std::remove_reference_t<Image>* image;
        const zCString* typeName;
    } job{&image, &typeName};
    return WritePatchedChunk(
        stream, tag,
        [](zCStream* s, const void* context) -> zResult {
            const Job* j = static_cast<const Job*>(context);
            return SaveImage(s, *j->image, *j->typeName);
        },
        &job);
}
