/*
 * Checks the HTTP parsers on literal texts, without sockets or files. Most tests walk a table of
 * cases and attach the case's name or text to a failure. The parsers take a pointer and a length,
 * so a case may hold zero bytes or stop anywhere. A response is parsed first and judged in a
 * second call, while the request parser returns its verdict at once; the chunked reader hands
 * decoded bytes to Collect.
 */
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "framework/Network/http/CChunkedReader.h"
#include "framework/Network/http/CHTTPHeaders.h"
#include "framework/Network/http/CHTTPRequestHead.h"
#include "framework/Network/http/CHTTPResponseHead.h"

namespace {

std::string Utf8(const zCString& s) { return s.ToUTF8(); }

// Appends, so the result is the same whether a chunk arrives in one piece or in many.
zResult Collect(void* context, const char* bytes, int64_t count) {
    static_cast<std::string*>(context)->append(bytes, size_t(count));
    return kSuccess;
}

TEST(HeaderBlock, FindsTheEndOnlyWithinTheCap) {
    struct Case {
        const char* name;
        std::string bytes;
        // Offset just past the blank line, 0 while there is none yet, -1 when the cap is reached
        // without one. In the first case 17 + 6 + 2 bytes give 25. A blank line with nothing
        // before it also gives 0.
        int64_t end;
    } cases[] = {
        {"complete with body", "HTTP/1.1 200 OK\r\nA: b\r\n\r\nbody", 25},
        {"not yet complete", "HTTP/1.1 200 OK\r\nA: b\r\n", 0},
        {"blank line at the very start", "\r\n\r\nHTTP", 0},
        {"zero byte before the end is not an end", std::string("HTTP\0\r\n\r\n", 9), 9},
        {"over the cap", std::string(size_t(kMaxHeaderBytes), 'a'), -1},
        {"end just inside the cap", std::string(size_t(kMaxHeaderBytes - 4), 'a') + "\r\n\r\n", kMaxHeaderBytes},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindHeaderEnd(c.bytes.data(), int64_t(c.bytes.size())), c.end) << c.name;
    }
}

TEST(HeaderBlock, SplitsLinesIntoUpperCasedNamesAndTrimmedValues) {
    // Only the first colon splits a line, so the Range value keeps its own; a line without a colon
    // becomes a name with an empty value. The bytes after the blank line are ignored.
    std::string block = "GET / HTTP/1.1\r\nhost:  a.b \r\nX-Flag\r\nRange: bytes=1-:2\r\n\r\nrest";
    zCString first;
    zCArray<zCString> names;
    zCArray<zCString> values;
    ASSERT_EQ(ParseHeaderBlock(block.data(), int64_t(block.size()), first, names, values), kSuccess);
    EXPECT_EQ(Utf8(first), "GET / HTTP/1.1");
    ASSERT_EQ(names.size, 3);
    EXPECT_EQ(Utf8(names.data[0]), "HOST");
    EXPECT_EQ(Utf8(values.data[0]), "a.b");
    EXPECT_EQ(Utf8(names.data[1]), "X-FLAG");
    EXPECT_EQ(Utf8(values.data[1]), "");
    EXPECT_EQ(Utf8(values.data[2]), "bytes=1-:2");
}

TEST(HeaderBlock, RefusesBrokenAndOversizedBlocks) {
    std::string many = "HTTP/1.1 200 OK\r\n";
    // Runs up to and including kMaxHeaderLines, which makes one line more than allowed.
    for (int32_t i = 0; i <= kMaxHeaderLines; ++i) many += "A: b\r\n";
    many += "\r\n";
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"no blank line", "HTTP/1.1 200 OK\r\nA: b\r\n"},
        {"zero byte in a value", std::string("HTTP/1.1 200 OK\r\nA: b\0c\r\n\r\n", 27)},
        {"bare line feed", "HTTP/1.1 200 OK\nA: b\r\n\r\n"},
        {"bare carriage return", "HTTP/1.1 200 OK\r\nA: b\rc\r\n\r\n"},
        {"too many lines", many},
    };
    for (const Case& c : cases) {
        zCString first;
        zCArray<zCString> names;
        zCArray<zCString> values;
        EXPECT_EQ(ParseHeaderBlock(c.bytes.data(), int64_t(c.bytes.size()), first, names, values), kGenericFailure)
            << c.name;
    }
}

TEST(HeaderBlock, ControlBytesInTheBodyDoNotSpoilTheHead) {
    // The head is 25 bytes long and the two control bytes follow it; the check for control bytes
    // must stop at the blank line.
    std::string block = std::string("HTTP/1.1 200 OK\r\nA: b\r\n\r\n\0\x01", 27);
    zCString first;
    zCArray<zCString> names;
    zCArray<zCString> values;
    EXPECT_EQ(ParseHeaderBlock(block.data(), int64_t(block.size()), first, names, values), kSuccess);
}

// The limit is the largest signed 64-bit number although the result is unsigned:
// 9223372036854775807 passes, one more is refused. Signs, spaces, hex and empty text are refused,
// not skipped or read as 0.
TEST(Decimal, AcceptsOnlyPlainDigitsThatFit) {
    struct Case {
        const char16_t* text;
        bool ok;
        uint64_t value;
    } cases[] = {
        {u"0", true, 0},
        {u"900", true, 900},
        {u"9223372036854775807", true, 9223372036854775807ull},
        {u"9223372036854775808", false, 0},
        {u"99999999999999999999", false, 0},
        {u"", false, 0},
        {u"-1", false, 0},
        {u"+1", false, 0},
        {u"1 ", false, 0},
        {u"0x10", false, 0},
    };
    for (const Case& c : cases) {
        uint64_t value = 0;
        EXPECT_EQ(ParseDecimal64(zCString(c.text), &value), c.ok) << Utf8(zCString(c.text));
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

// A CR LF inside the text would start a header line of its own in the request, so control
// characters are refused, as is anything beyond ASCII.
TEST(RequestText, AsciiOnlyWithoutControlCharacters) {
    struct Case {
        const char16_t* text;
        bool ok;
    } cases[] = {
        {u"/update/list.txt?x=1", true}, {u"/a\r\nX-Injected: 1", false}, {u"/a\nb", false},
        {u"/a\tb", false},               {u"/caf\u00e9", false},          {u"", true},
    };
    for (const Case& c : cases) {
        std::string out = "GET ";
        EXPECT_EQ(AppendASCII(out, zCString(c.text)), c.ok) << Utf8(zCString(c.text));
        // A refusal must leave the string as it was, without the characters that came before the
        // bad one.
        if (!c.ok) {
            EXPECT_EQ(out, "GET ");
        }
    }
}

struct ResponseCase {
    const char* name;
    std::string head;
    // The first byte asked for; 0 stands for a request for the whole content.
    uint64_t rangeStart;
    bool acceptable;
};

TEST(ResponseHead, AcceptsOnlyWhatMatchesTheRequest) {
    const ResponseCase cases[] = {
        {"200", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", 0, true},
        {"200 without reason", "HTTP/1.1 200\r\n\r\n", 0, true},
        {"200 answering a range", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", 100, true},
        {"404", "HTTP/1.1 404 Not Found\r\n\r\n", 0, false},
        {"empty code", "HTTP/1.1 \r\n\r\n", 0, false},
        {"code with trailing junk", "HTTP/1.1 200x OK\r\n\r\n", 0, false},
        {"206 matching", "HTTP/1.1 206 P\r\nContent-Range: bytes 100-999/1000\r\nContent-Length: 900\r\n\r\n", 100, true},
        {"206 other start", "HTTP/1.1 206 P\r\nContent-Range: bytes 0-999/1000\r\n\r\n", 100, false},
        {"206 to a whole request", "HTTP/1.1 206 P\r\nContent-Range: bytes 0-2/3\r\n\r\n", 0, false},
        {"206 without range", "HTTP/1.1 206 P\r\nContent-Length: 900\r\n\r\n", 100, false},
        {"206 length disagrees", "HTTP/1.1 206 P\r\nContent-Range: bytes 100-999/1000\r\nContent-Length: 5\r\n\r\n", 100,
         false},
        {"206 range past total", "HTTP/1.1 206 P\r\nContent-Range: bytes 100-1000/1000\r\n\r\n", 100, false},
        {"lengths disagree", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", 0, false},
        {"lengths agree", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\n", 0, true},
        {"signed length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", 0, false},
        {"unknown coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n", 0, false},
    };
    for (const ResponseCase& c : cases) {
        CHTTPResponseHead head;
        // Every case here parses; IsAcceptable decides. A 206 must start at the offset asked for,
        // end below the total and agree with Content-Length: 100-999 is 999 - 100 + 1 = 900 bytes.
        // A 200 is accepted for a range request too, but a 206 is not accepted for a whole one.
        ASSERT_EQ(head.Parse(c.head.data(), int64_t(c.head.size())), kSuccess) << c.name;
        EXPECT_EQ(head.IsAcceptable(c.rangeStart), c.acceptable) << c.name;
    }
}

TEST(ResponseHead, ReadsLengthRangeTypeAndCoding) {
    std::string text =
        "HTTP/1.1 206 Partial\r\nContent-Type: text/plain\r\nContent-Range: bytes 100-999/1000\r\n"
        "Transfer-Encoding: Chunked\r\n\r\n";
    CHTTPResponseHead head;
    ASSERT_EQ(head.Parse(text.data(), int64_t(text.size())), kSuccess);
    EXPECT_EQ(head.code, 206);
    EXPECT_EQ(Utf8(head.contentType), "text/plain");
    EXPECT_EQ(head.rangeFirst, 100u);
    EXPECT_EQ(head.rangeLast, 999u);
    EXPECT_EQ(head.rangeTotal, 1000u);
    EXPECT_EQ(head.chunked, 1);
    // A first line that is not HTTP fails in Parse already, before IsAcceptable could be asked.
    std::string notHttp = "ICY 200 OK\r\n\r\n";
    CHTTPResponseHead other;
    EXPECT_EQ(other.Parse(notHttp.data(), int64_t(notHttp.size())), kGenericFailure);
}

TEST(ChunkedReader, DecodesTheSameAtEverySplit) {
    // Sizes are hexadecimal, so a is 10 and the data adds up to 5 + 10 = 15 bytes; the extension
    // after the semicolon and the trailer line are dropped.
    const std::string body = "5\r\nhello\r\na;name=x\r\n0123456789\r\n0\r\nTrailer: 1\r\n\r\n";
    // Cuts the body in two at each position, even inside a size line or between CR and LF, so the
    // reader must keep its state between calls. The first and last rounds feed one empty piece,
    // which must succeed.
    for (size_t split = 0; split <= body.size(); ++split) {
        CChunkedReader reader;
        std::string out;
        EXPECT_EQ(reader.Feed(body.data(), int64_t(split), Collect, &out), kSuccess) << split;
        EXPECT_EQ(reader.Feed(body.data() + split, int64_t(body.size() - split), Collect, &out), kSuccess) << split;
        EXPECT_EQ(out, "hello0123456789") << split;
        EXPECT_TRUE(reader.IsComplete()) << split;
        EXPECT_EQ(reader.DataBytes(), 15u) << split;
    }
}

TEST(ChunkedReader, RefusesMalformedCoding) {
    struct Case {
        const char* name;
        // Sixteen digits are the limit, so the seventeen fail although their value is just 1; an
        // extension that does not end is refused instead of awaited.
        std::string bytes;
    } cases[] = {
        {"no digits", "\r\nhello\r\n"},
        {"seventeen digits", "00000000000000001\r\n"},
        {"chunk not ended by CR LF", "5\r\nhelloX\r\n"},
        {"bare LF after size", "5\nhello\r\n"},
        {"bytes after the end", "0\r\n\r\nX"},
        {"endless extension", "1;" + std::string(5000, 'x')},
    };
    for (const Case& c : cases) {
        CChunkedReader reader;
        std::string out;
        EXPECT_EQ(reader.Feed(c.bytes.data(), int64_t(c.bytes.size()), Collect, &out), kGenericFailure) << c.name;
        // After a failure even a correct final chunk is refused, so a caller cannot carry on with
        // a broken body.
        EXPECT_EQ(reader.Feed("0\r\n\r\n", 5, Collect, &out), kGenericFailure) << c.name << ": stays failed";
    }
}

TEST(ChunkedReader, SixteenDigitSizeStreamsWithoutBuffering) {
    CChunkedReader reader;
    std::string out;
    // Announces 0xffffffff = 4294967295 bytes and brings three, which must be handed on at once
    // rather than held until the chunk is full.
    std::string head = "00000000ffffffff\r\nabc";
    EXPECT_EQ(reader.Feed(head.data(), int64_t(head.size()), Collect, &out), kSuccess);
    EXPECT_EQ(out, "abc");
    EXPECT_FALSE(reader.IsComplete());
}

TEST(RequestHead, DecodesOnceAndRefusesEscapes) {
    struct Case {
        const char* name;
        std::string line;
        // 0 when the request is accepted, otherwise an HTTP status code such as 403.
        int32_t verdict;
        // The path without its leading slash, decoded a single time: %2541 becomes %41 and not A.
        // Dots in the query do not count, while an encoded %2e%2e is judged in its decoded form.
        // Compared just for accepted requests.
        const char* decoded;
    } cases[] = {
        {"plain", "GET /index.htm HTTP/1.1", 0, "index.htm"},
        {"root", "GET / HTTP/1.0", 0, ""},
        {"percent", "GET /%41bc.txt HTTP/1.1", 0, "Abc.txt"},
        {"bad percent stays", "GET /%G1 HTTP/1.1", 0, "%G1"},
        {"decoded once", "GET /%2541 HTTP/1.1", 0, "%41"},
        {"query dropped", "GET /a.txt?x=../.. HTTP/1.1", 0, "a.txt"},
        {"sub folder", "GET /docs/a.txt HTTP/1.1", 0, "docs/a.txt"},
        {"dot dot", "GET /../etc/passwd HTTP/1.1", 403, ""},
        {"encoded dot dot", "GET /%2e%2e/x HTTP/1.1", 403, ""},
        {"dot", "GET /./x HTTP/1.1", 403, ""},
        {"encoded slash", "GET /a%2fb HTTP/1.1", 403, ""},
        {"backslash", "GET /a\\b HTTP/1.1", 403, ""},
        {"encoded backslash", "GET /..%5c..%5cx HTTP/1.1", 403, ""},
        {"encoded NUL", "GET /a%00.txt HTTP/1.1", 403, ""},
        {"empty segment", "GET //etc/passwd HTTP/1.1", 403, ""},
        {"trailing slash", "GET /docs/ HTTP/1.1", 403, ""},
        {"not GET", "POST /a HTTP/1.1", 501, ""},
        {"absolute form", "GET http://x/a HTTP/1.1", 400, ""},
        {"no version", "GET /a", 400, ""},
        {"extra space", "GET /a b HTTP/1.1", 400, ""},
    };
    for (const Case& c : cases) {
        std::string block = c.line + "\r\nHost: x\r\n\r\n";
        CHTTPRequestHead head;
        EXPECT_EQ(head.Parse(block.data(), int64_t(block.size())), c.verdict) << c.name;
        if (c.verdict == 0) {
            EXPECT_EQ(Utf8(head.name), c.decoded) << c.name;
        }
    }
}

TEST(RequestHead, ReadsRangeAndUserAgent) {
    std::string block = "GET /a HTTP/1.1\r\nUser-Agent: curl/8\r\nRange: bytes=100-\r\n\r\n";
    CHTTPRequestHead head;
    ASSERT_EQ(head.Parse(block.data(), int64_t(block.size())), 0);
    EXPECT_EQ(Utf8(head.userAgent), "curl/8");
    EXPECT_EQ(head.hasRange, 1);
    EXPECT_EQ(Utf8(head.rangeValue), "bytes=100-");
}

TEST(ByteRange, ResolvesExactlyAgainstTheSize) {
    struct Case {
        const char16_t* value;
        uint64_t size;
        // 1 for a range to serve, 2 for one that is well formed but covers no byte, 0 for a form
        // that is not taken, such as two ranges or an end before the start.
        int32_t outcome;
        // With 1000 bytes, bytes=-10 means the last ten, 990 to 999; an end past the size is cut
        // to 999, and a suffix longer than the size gives all of it.
        uint64_t first;
        uint64_t last;
    } cases[] = {
        {u"bytes=100-", 1000, 1, 100, 999},    {u"bytes=100-199", 1000, 1, 100, 199},
        {u"bytes=100-5000", 1000, 1, 100, 999}, {u"bytes=-10", 1000, 1, 990, 999},
        {u"bytes=-5000", 1000, 1, 0, 999},      {u"bytes=1000-", 1000, 2, 0, 0},
        {u"bytes=-0", 1000, 2, 0, 0},           {u"bytes=5-", 0, 2, 0, 0},
        {u"bytes=200-100", 1000, 0, 0, 0},      {u"bytes=0-1,5-6", 1000, 0, 0, 0},
        {u"items=0-1", 1000, 0, 0, 0},          {u"bytes=x-", 1000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        uint64_t first = 0;
        uint64_t last = 0;
        zCString value(c.value);
        EXPECT_EQ(ResolveByteRange(value, c.size, &first, &last), c.outcome) << Utf8(value);
        if (c.outcome == 1) {
            EXPECT_EQ(first, c.first) << Utf8(value);
            EXPECT_EQ(last, c.last) << Utf8(value);
        }
    }
}

// The case of the extension does not matter. An empty name counts as text, and it is the name a
// request for "/" decodes to; a name without an extension does not.
TEST(TextFileName, ByExtension) {
    struct Case {
        const char16_t* name;
        int32_t text;
    } cases[] = {{u"index.htm", 1}, {u"a.HTML", 1}, {u"notes.txt", 1}, {u"logo.png", 0},
                 {u"", 1},          {u"README", 0}, {u"a.", 0}};
    for (const Case& c : cases) EXPECT_EQ(IsTextFileName(zCString(c.name)), c.text) << Utf8(zCString(c.name));
}

}  // namespace
