#pragma once
// What a server needs from a request head: method, the requested name decoded once and
// checked, and the byte range asked for.

#include <cstdint>

#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/text/zCString.h"

class CHTTPRequestHead {
public:
    // How a head was judged; each maps to the status the server answers with.
    enum : int32_t {
        kRequestOK = 0,
        kRequestBad = 400,        // malformed line, target or headers
        kRequestForbidden = 403,  // a name that could leave the served folder
        kRequestNotGet = 501,     // any method but GET
    };

    // Reads a complete head (bytes up to and including the blank line) into the fields
    // and answers one of the judgements above. The target must start with "/"; the
    // query after '?' is dropped; the path is percent-decoded once and refused when it
    // holds NUL, a backslash, an encoded '/', a control character, or an empty, "." or
    // ".." segment. `name` is the decoded path without its leading '/'.
    int32_t Parse(const char* bytes, int64_t count);

    zCString method;
    zCString target;
    zCString version;
    zCString name;
    zCString userAgent;
    zCString rangeValue;
    int32_t hasRange = 0;
    zCArray<zCString> names;
    zCArray<zCString> values;
};

// Decodes every '%' followed by two hex digits into the byte it encodes, once, left to
// right; a '%' not followed by two hex digits stays. Bytes become units as in ISO 8859-1.
void PercentDecode(zCString& text);

// Resolves a Range value against a content size: 0 when there is no usable single
// byte range (the whole content is sent), 1 with [first, last] (inclusive) when it can
// be met, 2 when it cannot (the server answers 416). Forms: bytes=a-b, bytes=a-,
// bytes=-n; a list of ranges is not honoured.
int32_t ResolveByteRange(const zCString& value, uint64_t size, uint64_t* first, uint64_t* last);

// 1 for an empty name and for names ending in ".html", ".htm" or ".txt" (any case);
// 0 for a name without '.', ending in '.', or any other extension.
int32_t IsTextFileName(const zCString& name);
