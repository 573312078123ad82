/*
 * Reads a response head into fields and decides whether its body can be used. Parse splits the
 * status line and feeds each header to ApplyHeader, which records bad values in the malformed flag
 * instead of failing. A successful Parse is therefore not enough: IsAcceptable must be asked
 * afterwards, once all headers have been seen.
 */
#include "framework/Network/http/CHTTPResponseHead.h"

#include "framework/Network/http/CHTTPHeaders.h"

namespace {

// "first-last/total" with decimal numbers and first <= last < total.
bool ParseByteRangeSpec(const zCString& text, uint64_t* first, uint64_t* last, uint64_t* total) {
    zCString range;
    zCString size;
    zCString from;
    zCString to;
    if (text.SplitAt(range, size, zCString("/")) != 0) return false;
    if (range.SplitAt(from, to, zCString("-")) != 0) return false;
    if (!ParseDecimal64(from, first) || !ParseDecimal64(to, last) || !ParseDecimal64(size, total)) return false;
    return *first <= *last && *last < *total;
}

}  // namespace

zResult CHTTPResponseHead::Parse(const char* bytes, int64_t count) {
    zResult result = ParseHeaderBlock(bytes, count, firstLine, names, values);
    if (result != kSuccess) return result;
    if (firstLine.Length() < 4 || firstLine.Left(4).DiffersFrom("HTTP")) return kGenericFailure;
    zCString rest;
    zCString codeText;
    firstLine.SplitAt(version, rest, zCString(" "));
    rest.SplitAt(codeText, reason, zCString(" "));
    uint64_t number = 0;
    // Exactly three digits are needed; "20" or "2000" leaves the code 0, which IsAcceptable
    // refuses.
    code = codeText.Length() == 3 && ParseDecimal64(codeText, &number) ? int32_t(number) : 0;
    for (int32_t i = 0; i < names.size; ++i) ApplyHeader(names.data[i], values.data[i]);
    return kSuccess;
}

void CHTTPResponseHead::ApplyHeader(const zCString& name, const zCString& value) {
    if (name.Equals("CONTENT-TYPE")) {
        contentType = value;
    } else if (name.Equals("CONTENT-LENGTH")) {
        uint64_t length = 0;
        // A repeated length is tolerated only when it has the same value.
        if (!ParseDecimal64(value, &length) || (hasLength && length != contentLength)) {
            malformed = 1;
            return;
        }
        hasLength = 1;
        contentLength = length;
    } else if (name.Equals("CONTENT-RANGE")) {
        zCString unit;
        zCString spec;
        // The hasRange test makes a second Content-Range malformed even if identical. A total of
        // "*" fails too, since all three numbers must be decimal.
        if (value.SplitAt(unit, spec, zCString(" ")) != 0 || unit.CompareNoCase(zCString("bytes")) != 0 ||
            !ParseByteRangeSpec(spec, &rangeFirst, &rangeLast, &rangeTotal) || hasRange) {
            malformed = 1;
            return;
        }
        hasRange = 1;
    } else if (name.Equals("TRANSFER-ENCODING")) {
        zCString coding = value;
        coding.MakeUpper();
        if (coding.Equals("CHUNKED")) {
            chunked = 1;
        } else if (!coding.Equals("IDENTITY")) {
            // A coding we cannot undo would hand the caller bytes it cannot use.
            malformed = 1;
        }
    }
}

bool CHTTPResponseHead::IsAcceptable(uint64_t rangeStart) const {
    if (malformed) return false;
    // Accepted for a resume as well: a 200 carries the whole resource, so the caller must look at
    // the code before appending the body to what it has.
    if (code == 200) return true;
    // A partial answer is a resume only of a range that was asked for; the whole
    // resource is asked for without a Range header.
    if (code != 206 || rangeStart == 0 || !hasRange || rangeFirst != rangeStart) return false;
    // The range is inclusive: 500 to 999 needs a length of 500. A chunked body is framed by its
    // chunks, so its stated length is not compared.
    if (hasLength && !chunked && contentLength != rangeLast - rangeFirst + 1) return false;
    return true;
}
