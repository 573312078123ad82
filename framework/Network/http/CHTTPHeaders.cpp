/*
 * Finds, splits and checks HTTP header blocks, and offers strict text helpers for header values.
 * FindHeaderEnd tells from the bytes received so far whether a block is complete; ParseHeaderBlock
 * then splits such a block into its first line and parallel lists of names and values. Text is
 * widened byte by byte on the way in, and AppendASCII narrows it again on the way out.
 */
#include "framework/Network/http/CHTTPHeaders.h"

#include <cstring>

namespace {

const char16_t kTrimSet[] = u"\t \n\r";

bool IsControl(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

// The index of the first "\r\n" at or after `from` in bytes[0, count), or -1.
int64_t FindLineEnd(const char* bytes, int64_t count, int64_t from) {
    for (int64_t i = from; i + 1 < count; ++i) {
        if (bytes[i] == '\r' && bytes[i + 1] == '\n') return i;
    }
    return -1;
}

}  // namespace

// A positive result is the header's length including the blank line, 0 asks for more bytes, and -1
// means the size limit was reached without an end. "A" followed by two CR LF pairs gives 5.
int64_t FindHeaderEnd(const char* bytes, int64_t count) {
    int64_t limit = count < kMaxHeaderBytes ? count : kMaxHeaderBytes;
    for (int64_t i = 1; i + 3 < limit; ++i) {
        if (std::memcmp(bytes + i, "\r\n\r\n", 4) == 0) return i + 4;
    }
    if (count >= 4 && std::memcmp(bytes, "\r\n\r\n", 4) == 0) return 0;
    return count >= kMaxHeaderBytes ? -1 : 0;
}

void AssignLatin1(zCString& text, const char* bytes, int64_t count) {
    if (text.Reserve(int32_t(count) + 1) != kSuccess) {
        (void)text.Assign("");  // only out of memory fails: the text is then left short
        return;
    }
    char16_t* units = text.Data();
    // Each byte becomes the code unit of the same value, so 0xE9 becomes U+00E9. The cast to
    // unsigned char keeps bytes from 0x80 up from being sign-extended.
    for (int64_t i = 0; i < count; ++i) units[i] = char16_t(static_cast<unsigned char>(bytes[i]));
    units[count] = 0;
}

zResult ParseHeaderBlock(const char* bytes, int64_t count, zCString& firstLine, zCArray<zCString>& names,
                         zCArray<zCString>& values) {
    if (count > kMaxHeaderBytes) count = kMaxHeaderBytes;
    int64_t blockEnd = -1;
    for (int64_t i = 0; i + 3 < count && blockEnd < 0; ++i) {
        if (std::memcmp(bytes + i, "\r\n\r\n", 4) == 0) blockEnd = i + 4;
    }
    if (blockEnd < 0) return kGenericFailure;
    // Bytes after the blank line are cut off here, so body data is not held to the
    // control-character check below.
    count = blockEnd;
    for (int64_t i = 0; i < count; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        // CR and LF are only allowed as a pair, as a line end.
        if (c == '\r' && i + 1 < count && bytes[i + 1] == '\n') {
            ++i;
            continue;
        }
        // This check runs before anything is stored, so a stray control byte leaves the outputs
        // untouched. Failures in the loop below can leave lines already added.
        if (IsControl(c)) return kGenericFailure;
    }
    int64_t end = FindLineEnd(bytes, count, 0);
    if (end < 0) return kGenericFailure;
    AssignLatin1(firstLine, bytes, end);
    int32_t lines = 0;
    for (;;) {
        int64_t start = end + 2;
        int64_t next = FindLineEnd(bytes, count, start);
        if (next < 0) return kGenericFailure;
        // An empty line ends the block. In "A", CR LF, "b: c", CR LF, CR LF, the header line spans
        // 3 to 7, then start and next are both 9.
        if (next == start) return kSuccess;
        if (++lines > kMaxHeaderLines) return kGenericFailure;
        const char* line = bytes + start;
        int64_t length = next - start;
        const void* colon = std::memchr(line, ':', size_t(length));
        // Only the first colon splits, so "Host: a:80" keeps "a:80" as its value. A line without a
        // colon becomes a name with an empty value.
        int64_t split = colon ? static_cast<const char*>(colon) - line : length;
        zCString name;
        zCString value;
        AssignLatin1(name, line, split);
        if (colon) AssignLatin1(value, line + split + 1, length - split - 1);
        name.Trim(zCString(kTrimSet));
        value.Trim(zCString(kTrimSet));
        name.MakeUpper();
        // Repeated names stay separate entries, and a name is found by its upper-case form.
        if (names.Add(name) != kSuccess || values.Add(value) != kSuccess) return kOutOfMemory;
        end = next;
    }
}

bool AppendASCII(std::string& out, const zCString& text, bool allowTab) {
    size_t mark = out.size();
    for (int32_t i = 0; i < text.Length(); ++i) {
        char16_t u = text[i];
        bool ok = (u >= 0x20 && u < 0x7F) || (allowTab && u == '\t');
        if (!ok) {
            // Takes back what was already appended, so a refused text leaves out as it was.
            out.resize(mark);
            return false;
        }
        out.push_back(char(u));
    }
    return true;
}

bool ParseDecimal64(const zCString& text, uint64_t* value) {
    int32_t n = text.Length();
    // Nineteen digits cannot overflow uint64_t, so the loop needs no check of its own; the test
    // after it rejects values above 9223372036854775807.
    if (n < 1 || n > 19) return false;
    uint64_t v = 0;
    for (int32_t i = 0; i < n; ++i) {
        char16_t u = text[i];
        if (u < '0' || u > '9') return false;
        v = v * 10 + uint64_t(u - '0');
    }
    if (v > uint64_t(INT64_MAX)) return false;
    *value = v;
    return true;
}
