/*
 * Loads one line of text from a resource or directly from a stream. The GetFromRes forms locate
 * the record by id or name and pass its end to ReadTextWithin, which does the reading and checking
 * for every path.
 */
#include "framework/core/text/CText.h"

#include <cstdint>

#include "framework/core/stream/zCStream.h"
#include "framework/core/base/zError.h"
#include "framework/core/resource/zResourceFile.h"

zResult CText::GetFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory) {
    zResourceSource source;
    zResourceRecord record;
    zResult result = LocateResource(this, kTextTag, id, stream, directory, &source, &record);
    return result == kSuccess ? ReadTextWithin(source.stream, record.end) : result;
}

zResult CText::GetFromRes(const zCString& name, zCStream* stream, zCResourceDirectory* directory) {
    zResourceSource source;
    zResourceRecord record;
    zResult result = LocateResource(this, kTextTag, name, stream, directory, &source, &record);
    return result == kSuccess ? ReadTextWithin(source.stream, record.end) : result;
}

// With this limit the end check cannot fail.
zResult CText::ReadText(zCStream* stream) { return ReadTextWithin(stream, INT64_MAX); }

zResult CText::ReadTextWithin(zCStream* stream, int64_t end) {
    zCString line;
    zResult result = stream ? stream->ReadString(line) : kBadParameter;
    // The check comes after the read: with end at 200, stopping at 200 passes and stopping at 202
    // fails.
    if (result == kSuccess && stream->Tell() > end) result = kResourceReadError;
    if (result != kSuccess) {
        ReportError(kResourceReadError, "Error reading CText string.");
        return result;
    }
    // Assigned only after a good read, so a failed one leaves the previous text in place.
    return text.Assign(line);
}

CText* CText::CreateFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory) {
    return CreateLoadedResource<CText>(id, stream, directory);
}

CText* CText::CreateFromResByName(const zCString& name, zCStream* stream, zCResourceDirectory* directory) {
    return CreateLoadedResource<CText>(name, stream, directory);
}
