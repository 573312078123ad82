#pragma once
// What a client needs from a response head: the status, and the length, range and
// coding of the body, each checked strictly.

#include <cstdint>

#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/text/zCString.h"

class CHTTPResponseHead {
public:
    // Reads a complete head (bytes up to and including the blank line). 1 when the
    // block cannot be split (see ParseHeaderBlock) or its first line does not begin with
    // "HTTP"; otherwise 0, with `code` the status (0 when it is not a number) and the
    // headers applied in order.
    zResult Parse(const char* bytes, int64_t count);

    // Applies one header (name upper-cased): "CONTENT-TYPE", "CONTENT-LENGTH",
    // "CONTENT-RANGE" and "TRANSFER-ENCODING"; others are kept only in the arrays. A
    // Content-Length that is not a plain decimal, or that disagrees with an earlier one,
    // and a Content-Range that is not "bytes first-last/total" with first <= last <
    // total, make the head malformed.
    void ApplyHeader(const zCString& name, const zCString& value);

    // Whether the status and headers allow reading the body of an answer to a request
    // for the bytes from `rangeStart` on (0 = the whole resource): 200, or, for a range
    // request, 206 whose Content-Range starts at rangeStart and, when a length was also
    // given, agrees with it. A malformed head is never acceptable.
    bool IsAcceptable(uint64_t rangeStart) const;

    zCString firstLine;
    zCString version;
    zCString reason;
    int32_t code = 0;
    zCArray<zCString> names;
    zCArray<zCString> values;
    zCString contentType;
    int32_t hasLength = 0;
    uint64_t contentLength = 0;
    int32_t hasRange = 0;
    uint64_t rangeFirst = 0;
    uint64_t rangeLast = 0;  // inclusive
    uint64_t rangeTotal = 0;
    int32_t chunked = 0;
    int32_t malformed = 0;
};
