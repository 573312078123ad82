/*
 * A table runs the case and normalisation functions, which share one signature, through a helper
 * that measures first and then fills.
 */
#include "framework/host/text_case.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Fn = int32_t (*)(const char16_t*, int32_t, char16_t*, int32_t);

std::u16string Map(Fn fn, const std::u16string& text) {
    // With no buffer the function only returns the length needed, or a negative value on failure.
    // The second call must return the same length and needs no room for a terminator.
    int32_t n = fn(text.data(), static_cast<int32_t>(text.size()), nullptr, 0);
    if (n < 0) return u"<failed>";
    std::u16string out(static_cast<size_t>(n), u'\0');
    EXPECT_EQ(fn(text.data(), static_cast<int32_t>(text.size()), out.data(), n), n);
    return out;
}

TEST(TextCase, Rows) {
    // Several rows change length: U+0130 lowers to two units, and the sharp s becomes "SS".
    struct Row {
        const char* name;
        Fn fn;
        std::u16string text;
        std::u16string expected;
    } rows[] = {
        {"lower", host::LowerCase, u"ABC \u00C9\u0130", u"abc \u00E9i\u0307"},
        {"upper", host::UpperCase, u"stra\u00DFe", u"STRASSE"},
        {"upper final sigma untouched", host::UpperCase, u"\u03C2", u"\u03A3"},
        {"nfc composes", host::NormalizeNFC, u"e\u0301A\u030A", u"\u00E9\u00C5"},
        {"nfc singleton", host::NormalizeNFC, u"\u2126", u"\u03A9"},
        {"nfc lone surrogate", host::NormalizeNFC, u"a\xDC00", u"a\xDC00"},
        {"title", host::TitleCase, u"hELLO wORLD", u"Hello World"},
        {"title only spaces split", host::TitleCase, u"a\tb c", u"A\tb C"},
        {"title composes", host::TitleCase, u"E\u0301t\u00C9", u"\u00C9t\u00E9"},
        {"empty", host::LowerCase, u"", u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Map(row.fn, row.text), row.expected);
    }
}

TEST(TextCase, ShortBufferReportsTheFullLength) {
    char16_t out[2];
    // Two sharp s need four units, so 4 is returned though only 2 fit.
    EXPECT_EQ(host::UpperCase(u"\u00DF\u00DF", 2, out, 2), 4);
}

}  // namespace
