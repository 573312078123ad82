/*
 * Turns a request head into a method, a checked relative name and an unparsed Range value, which
 * is resolved separately once the content size is known. Parse cuts the request line at its
 * spaces, judges the headers, then the method, then the path, so the first rule broken decides the
 * answer. The path check needs both the raw and the decoded text, because decoding hides which
 * slashes were encoded. The range and file name helpers keep no state and can be called on their
 * own.
 */
#include "framework/Network/http/CHTTPRequestHead.h"

#include "framework/Network/http/CHTTPHeaders.h"

namespace {

int32_t HexValue(char16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Refuses any path segment that could climb out of or alias within the served folder.
bool IsSafeName(const zCString& name, const zCString& raw) {
    // An encoded '/' would make one segment look like two after decoding.
    zCString upper = raw;
    // Upper-casing this copy lets one search catch "%2f" as well as "%2F"; the name itself keeps
    // its case.
    upper.MakeUpper();
    if (upper.Find(zCString("%2F")) >= 0 || upper.Find(zCString("%5C")) >= 0 || upper.Find(zCString("%00")) >= 0) {
        return false;
    }
    for (int32_t i = 0; i < name.Length(); ++i) {
        char16_t u = name[i];
        if (u < 0x20 || u == 0x7F || u == '\\') return false;
    }
    // A request for "/" gives an empty name, which is accepted here, before the rule that refuses
    // empty segments.
    if (name.Length() == 0) return true;
    zCArray<zCString> segments;
    name.Split(segments, char16_t('/'));
    for (int32_t i = 0; i < segments.size; ++i) {
        const zCString& s = segments.data[i];
        if (s.Length() == 0 || s.Equals(".") || s.Equals("..")) return false;
    }
    return true;
}

}  // namespace

void PercentDecode(zCString& text) {
    zCString out;
    (void)out.Assign("");  // only out of memory fails: the text is then left short
    int32_t n = text.Length();
    for (int32_t i = 0; i < n; ++i) {
        if (text[i] == '%' && i + 2 < n && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out.Append(char16_t(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            // Skipping both digits keeps the decoding to one pass: "%2541" becomes "%41", not "A".
            i += 2;
        } else {
            out.Append(text[i]);
        }
    }
    text = out;
}

int32_t CHTTPRequestHead::Parse(const char* bytes, int64_t count) {
    if (ParseHeaderBlock(bytes, count, target, names, values) != kSuccess) return kRequestBad;
    zCString line = target;
    zCString rest;
    if (line.SplitAt(method, rest, zCString(" ")) != 0) return kRequestBad;
    if (rest.SplitAt(target, version, zCString(" ")) != 0) return kRequestBad;
    // Extra words end up in version, so "GET /a HTTP/1.1 x" is caught by the search for a space.
    if (version.Length() < 5 || version.Left(5).DiffersFrom("HTTP/") || version.Find(zCString(" ")) >= 0) {
        return kRequestBad;
    }
    for (int32_t i = 0; i < names.size; ++i) {
        const zCString& header = names.data[i];
        if (header.Length() == 0) return kRequestBad;
        if (header.Equals("USER-AGENT")) userAgent = values.data[i];
        if (header.Equals("RANGE")) {
            // A second Range header refuses the whole head, whereas a repeated User-Agent just
            // replaces the earlier value.
            if (hasRange) return kRequestBad;
            hasRange = 1;
            rangeValue = values.data[i];
        }
    }
    // Tested after the headers, so a POST with a malformed header is answered 400, not 501.
    if (method.DiffersFrom("GET")) return kRequestNotGet;
    if (target.Length() == 0 || target[0] != '/') return kRequestBad;
    zCString path = target;
    int32_t query = path.Find(zCString("?"));
    // The query is cut before decoding, so an encoded "%3F" stays in the name as a plain '?'.
    if (query >= 0) path = path.Left(query);
    int32_t fragment = path.Find(zCString("#"));
    if (fragment >= 0) path = path.Left(fragment);
    zCString raw = path.Mid(1);
    name = raw;
    PercentDecode(name);
    if (!IsSafeName(name, raw)) return kRequestForbidden;
    return kRequestOK;
}

int32_t ResolveByteRange(const zCString& value, uint64_t size, uint64_t* first, uint64_t* last) {
    zCString unit;
    zCString spec;
    if (value.SplitAt(unit, spec, zCString("=")) != 0) return 0;
    unit.Trim(zCString(u" \t"));
    if (unit.CompareNoCase(zCString("bytes")) != 0) return 0;
    spec.Trim(zCString(u" \t"));
    if (spec.Find(zCString(",")) >= 0) return 0;
    zCString from;
    zCString to;
    if (spec.SplitAt(from, to, zCString("-")) != 0) return 0;
    uint64_t a = 0;
    uint64_t b = 0;
    if (from.Length() == 0) {
        // A suffix: the last n bytes.
        if (!ParseDecimal64(to, &b)) return 0;
        // With size 1000, "-200" gives 800 to 999 and "-5000" gives 0 to 999; "-0" cannot be met.
        if (b == 0 || size == 0) return 2;
        *first = b >= size ? 0 : size - b;
        *last = size - 1;
        return 1;
    }
    if (!ParseDecimal64(from, &a)) return 0;
    if (to.Length() == 0) {
        b = size ? size - 1 : 0;
    } else {
        if (!ParseDecimal64(to, &b)) return 0;
        // Compared before the end is clamped: "5-2" is unusable and sends everything, while
        // "1500-1600" of 1000 bytes must reach the test below and give 2.
        if (b < a) return 0;
        if (b >= size) b = size ? size - 1 : 0;
    }
    if (a >= size) return 2;
    *first = a;
    *last = b;
    return 1;
}

int32_t IsTextFileName(const zCString& name) {
    if (name.Length() == 0) return 1;
    int32_t dot = name.FindLast(zCString("."));
    if (dot < 0 || dot == name.Length() - 1) return 0;
    zCString extension = name.Mid(dot + 1);
    extension.MakeUpper();
    return extension.Equals("HTML") || extension.Equals("HTM") || extension.Equals("TXT");
}
