#include "framework/imagefiles/PsdImageIO.h"

#include <cstdint>
#include <cstring>

#include "framework/core/stream/zCStream.h"
#include "framework/imagefiles/StreamCodecIO.h"

bool IsPsdStream(zCStream* stream) {
    if (!stream) return false;
    const int64_t at = stream->Tell();
    if (at < 0) return false;
    StreamByteSource source(stream);
    uint8_t head[4] = {};
    size_t got = 0;
    while (got < sizeof head) {
        size_t n = source.Read(head + got, sizeof head - got);
        if (n == 0) break;
        got += n;
    }
    stream->Seek(at);
    return got == sizeof head && std::memcmp(head, "8BPS", 4) == 0;
}

// The Photoshop reader and writer are not part of this build yet: the type has no
// codec, which image load and save answer with 16.
zResult WritePsdImage(zCStream*, CImageBase&) { return kStreamError; }

zResult ReadPsdImage(zCStream*, CImageBase*) { return kStreamError; }
