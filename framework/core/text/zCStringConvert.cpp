// zCString's crossings into other encodings and number text: Mac OS Roman, UTF-8 for
// the host, length-prefixed strings, integers and floats.

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include <type_traits>

#include "framework/core/base/zAlloc.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/text/zCString.h"
#include "framework/host/mac_roman.h"
#include "framework/host/text_case.h"

namespace {

// Numbers are printed and parsed in the "C" locale whatever the process locale is
// (a toolkit may set the user's locale at start-up).
class CLocaleScope {
public:
    CLocaleScope() {
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
        previous_ = cLocale ? uselocale(cLocale) : locale_t(0);
    }
    ~CLocaleScope() {
        if (previous_) uselocale(previous_);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

// The process-wide conversion buffer: a fixed array, replaced by a larger block from
// the allocation hooks when a text needs more. It lives as long as the process.
constexpr int64_t kFixedSharedSize = 4096;
char gFixedShared[kFixedSharedSize];
char* gShared = gFixedShared;
int64_t gSharedSize = kFixedSharedSize;

// Makes the shared buffer hold at least `bytes`; false when it could not grow.
bool EnsureShared(int64_t bytes) {
    if (bytes <= gSharedSize) return true;
    int64_t size = (bytes + kFixedSharedSize - 1) / kFixedSharedSize * kFixedSharedSize;
    char* block = static_cast<char*>(gAllocHook(static_cast<size_t>(size), 0));
    if (!block) return false;
    if (gShared != gFixedShared) gFreeHook(gShared);
    gShared = block;
    gSharedSize = size;
    return true;
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Decodes UTF-8 into `out` (room for `size` units at least); malformed sequences
// read as U+FFFD. Returns the number of units written.
int32_t DecodeUTF8(const unsigned char* s, int32_t size, char16_t* out) {
    int32_t n = 0;
    int32_t i = 0;
    while (i < size) {
        uint32_t c = s[i];
        int32_t extra = 0;
        uint32_t min = 0;
        if (c < 0x80) {
            out[n++] = static_cast<char16_t>(c);
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1, min = 0x80, c &= 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2, min = 0x800, c &= 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3, min = 0x10000, c &= 0x07;
        } else {
            out[n++] = 0xFFFD;
            ++i;
            continue;
        }
        int32_t j = 1;
        for (; j <= extra && i + j < size && (s[i + j] & 0xC0) == 0x80; ++j) c = (c << 6) | (s[i + j] & 0x3F);
        if (j <= extra || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out[n++] = 0xFFFD;
            i += j > 1 ? j : 1;
            continue;
        }
        i += j;
        if (c >= 0x10000) {
            c -= 0x10000;
            out[n++] = static_cast<char16_t>(0xD800 + (c >> 10));
            out[n++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out[n++] = static_cast<char16_t>(c);
        }
    }
    return n;
}

// Takes UTF-8 text into the string, up to its first U+0000; false when the
// temporary buffer could not be had.
bool AssignDecoded(zCString& s, const char* text, int32_t size, bool nfc) {
    auto* units = static_cast<char16_t*>(gAllocHook((static_cast<size_t>(size) + 1) * sizeof(char16_t), 0));
    if (!units) return false;
    int32_t n = DecodeUTF8(reinterpret_cast<const unsigned char*>(text), size, units);
    units[n] = 0;
    bool ok = true;
    if (nfc && n > 0) {
        int32_t room = n * 3 + 1;
        auto* composed = static_cast<char16_t*>(gAllocHook(static_cast<size_t>(room) * sizeof(char16_t), 0));
        int32_t m = composed ? host::NormalizeNFC(units, n, composed, room) : -1;
        if (m > 0 && m < room) {
            composed[m] = 0;
            (void)s.Assign(composed);  // out of memory keeps the text as it was
        } else if (m != 0) {
            ok = false;
        }
        gFreeHook(composed);
    } else if (n > 0) {
        (void)s.Assign(units);  // out of memory keeps the text as it was
    }
    gFreeHook(units);
    return ok;
}

template <typename T>
T ParseInteger(const zCString& s) {
    using U = std::make_unsigned_t<T>;
    if (!s.IsAllocated()) return 0;
    zCString copy = s.Trimmed(zCString(u"\t \n\r"));
    int32_t length = copy.Length();
    bool negative = false;
    int32_t start = 0;
    if (length > 0) {
        for (int32_t i = 0; i < length; ++i) {
            if (copy[i] == u'-') {
                negative = true;
                start = i + 1;
                break;
            }
        }
        U base = 10;
        for (int32_t i = 0; i < length; ++i) {
            if (copy[i] == u'x' || copy[i] == u'X') {
                base = 16;
                copy.MakeUpper();
                length = copy.Length();
                for (int32_t k = 0; k < length; ++k) {
                    if (copy[k] == u'X') {
                        start = k + 1;
                        break;
                    }
                }
                break;
            }
        }
        U value = 0;
        for (int32_t i = start; i < length; ++i) {
            char16_t u = copy[i];
            U digit;
            if (u >= u'0' && u <= u'9')
                digit = u - u'0';
            else if (u >= u'A' && u <= u'F')
                digit = u - u'A' + 10;
            else
                break;
            value = value * base + digit;  // wraps silently
        }
        if (negative) value = U(0) - value;
        return static_cast<T>(value);
    }
    return 0;
}

bool IsIntegerText(const char16_t* s, int32_t length) {
    if (length < 1) return false;
    if (!(s[0] == u'-' || (s[0] >= u'0' && s[0] <= u'9'))) return false;
    for (int32_t i = 1; i < length; ++i)
        if (s[i] < u'0' || s[i] > u'9') return false;
    return true;
}

// "l" is a 32-bit length modifier in this system: it is dropped before the C
// library's formatter, which reads a 64-bit long for it. "ll" stays.
void DropLongModifiers(std::string& format) {
    std::string out;
    out.reserve(format.size());
    for (size_t i = 0; i < format.size(); ++i) {
        out += format[i];
        if (format[i] != '%') continue;
        size_t j = i + 1;
        if (j < format.size() && format[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        while (j < format.size() && std::strchr("-+ #0'123456789.*", format[j])) out += format[j++];
        if (j + 1 < format.size() && format[j] == 'l' && format[j + 1] != 'l' &&
            std::strchr("diouxX", format[j + 1]))
            ++j;
        i = j - 1;
    }
    format.swap(out);
}

}  // namespace

// ---- 8-bit text in ----

zCString::zCString(const char* text) { (void)Assign(text); }  // a constructor cannot report

zResult zCString::Assign(const char* text) {
    if (!text || text[0] == 0) return Assign(static_cast<const char16_t*>(nullptr));
    size_t count = std::strlen(text);
    if (count > INT32_MAX / 3) return kOutOfMemory;
    return Assign(text, static_cast<int32_t>(count));
}

zResult zCString::Assign(const char* text, int32_t count) {
    if (!text || count <= 0 || text[0] == 0) return Assign(static_cast<const char16_t*>(nullptr));
    // Room for three units a byte is reserved whatever the text holds.
    zResult r = Grow(int64_t(count) * 3);
    if (r != kSuccess) return r;
    int32_t n = 0;
    while (n < count && text[n] != 0) {
        data_[n] = host::MacRomanToUnicode(static_cast<uint8_t>(text[n]));
        ++n;
    }
    length_ = n;
    data_[n] = 0;
    return kSuccess;
}

zResult zCString::AssignChecked(const char* text) {
    if (!text) return kBadParameter;
    int32_t count = 0;
    while (text[count] != 0) {
        if (++count >= 65535) return kBadParameter;
    }
    return Assign(text, count);
}

zCString& zCString::Append(char byte) {
    if (byte == 0) return *this;
    const char16_t one[2] = {host::MacRomanToUnicode(static_cast<uint8_t>(byte)), 0};
    (void)Append(one);  // nothing is appended when memory runs out
    return *this;
}

zCString operator+(const char* a, const zCString& b) {
    zCString s(a);
    (void)s.Append(b);  // an operator cannot report
    return s;
}

int32_t zCString::Equals(const char* text) const {
    if (!text || !data_) return 0;
    int32_t i = 0;
    for (; text[i] != 0; ++i)
        if (i >= length_ || data_[i] != host::MacRomanToUnicode(static_cast<uint8_t>(text[i]))) return 0;
    return i == length_ ? 1 : 0;
}

int32_t zCString::DiffersFrom(const char* text) const {
    if (!text || !data_) return 0;
    return Equals(text) ? 0 : 1;
}

// ---- 8-bit text out ----

const char* zCString::ToSystemCString(zResult* result) const {
    zCAppServices* app = gApplication.Get();  // unlock the same object that was locked
    if (app) app->LockConversion();
    zResult r = kSuccess;
    int64_t limit = length_;
    if (!EnsureShared(int64_t(length_) + 1)) {
        r = kOutOfMemory;
        limit = gSharedSize - 1;
    }
    // Locals: stores through the char buffer would otherwise reload every member.
    char* dest = gShared;
    const char16_t* units = data_;
    const int32_t count = length_;
    int64_t out = 0;
    for (int32_t i = 0; i < count && out < limit; ++i) {
        uint8_t byte;
        char16_t u = units[i];
        if (u < 0x80) {  // ASCII is most text: skip the table
            dest[out++] = static_cast<char>(u);
            continue;
        }
        if (host::UnicodeToMacRoman(u, &byte)) {
            dest[out++] = static_cast<char>(byte);
            continue;
        }
        // One '?' per character: a surrogate pair is one.
        if (IsHighSurrogate(u) && i + 1 < count && IsLowSurrogate(units[i + 1])) ++i;
        dest[out++] = '?';
        if (r == kSuccess) r = kOutOfRange;
    }
    gShared[out] = 0;
    if (app) app->UnlockConversion();
    if (result) *result = r;
    return gShared;
}

// ---- host text ----

void zCString::AssignCFString(std::string_view utf8) {
    if (utf8.empty()) return;
    if (utf8.size() > INT32_MAX / 4 || !AssignDecoded(*this, utf8.data(), static_cast<int32_t>(utf8.size()), true))
        (void)Assign(static_cast<const char16_t*>(nullptr));  // empty text needs no memory
}

void zCString::AssignUTF8(std::string_view utf8) {
    if (utf8.empty()) return;
    if (utf8.size() > INT32_MAX / 4 || !AssignDecoded(*this, utf8.data(), static_cast<int32_t>(utf8.size()), false))
        (void)Assign(static_cast<const char16_t*>(nullptr));  // empty text needs no memory
}

std::string zCString::ToUTF8() const {
    std::string out;
    out.reserve(static_cast<size_t>(length_));
    for (int32_t i = 0; i < length_; ++i) {
        uint32_t c = data_[i];
        if (IsHighSurrogate(c) && i + 1 < length_ && IsLowSurrogate(data_[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (data_[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// ---- numbers to text ----

zCString::zCString(int32_t value) { FromInt(value); }

zCString::zCString(float value) { FromFloat(value); }

zCString& zCString::FromInt(int32_t value) {
    char text[32];
    {
        CLocaleScope c;
        std::snprintf(text, sizeof text, "%d", value);
    }
    (void)Assign(text);  // out of memory keeps the text as it was
    return *this;
}

zCString& zCString::AppendInt(int32_t value) {
    zCString number(value);
    if (number.data_) (void)Append(number);  // nothing is appended when memory runs out
    return *this;
}

zCString operator+(const zCString& a, int32_t value) {
    zCString s(a);
    s.AppendInt(value);
    return s;
}

zCString& zCString::FromFloat(float value) {
    (void)FromFloatDecimals(value, -1);  // out of memory keeps the text as it was
    return *this;
}

zResult zCString::FromFloatDecimals(float value, int32_t decimals) {
    char text[64];
    {
        CLocaleScope c;
        if (decimals < 0)
            std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        else
            std::snprintf(text, sizeof text, "%.*f", static_cast<int>(decimals), static_cast<double>(value));
    }
    return Assign(text);
}

void zCString::Format(const char16_t* format, ...) {
    zCString copy(format);
    std::string spec = copy.ToUTF8();
    DropLongModifiers(spec);
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    int size;
    {
        CLocaleScope c;
        size = std::vsnprintf(nullptr, 0, spec.c_str(), measure);
    }
    va_end(measure);
    if (size < 0) {
        va_end(args);
        return;
    }
    char* text = static_cast<char*>(gAllocHook(static_cast<size_t>(size) + 1, 0));
    if (!text) {
        va_end(args);
        return;
    }
    {
        CLocaleScope c;
        std::vsnprintf(text, static_cast<size_t>(size) + 1, spec.c_str(), args);
    }
    va_end(args);
    if (size == 0)
        (void)Assign(static_cast<const char16_t*>(nullptr));  // empty text needs no memory
    else
        AssignDecoded(*this, text, size, false);
    gFreeHook(text);
}

// ---- text to numbers ----

int32_t zCString::ToInt() const { return ParseInteger<int32_t>(*this); }

int64_t zCString::ToInt64() const { return ParseInteger<int64_t>(*this); }

float zCString::ToFloat() const {
    // Numbers are ASCII: the first unit beyond it ends the text for the C library.
    char small[128];
    char* text = small;
    if (length_ >= static_cast<int32_t>(sizeof small)) {
        text = static_cast<char*>(gAllocHook(static_cast<size_t>(length_) + 1, 0));
        if (!text) return 0.0f;
    }
    int32_t n = 0;
    while (n < length_ && data_[n] < 0x80) {
        text[n] = static_cast<char>(data_[n]);
        ++n;
    }
    text[n] = 0;
    double value;
    {
        CLocaleScope c;
        value = std::strtod(text, nullptr);
    }
    if (text != small) gFreeHook(text);
    return static_cast<float>(value);
}

int32_t zCString::IsInteger() const { return data_ && IsIntegerText(data_, length_) ? 1 : 0; }

int32_t zCString::IsNumber() const {
    if (!data_ || length_ == 0) return 0;
    int32_t p = Find(zCString(u"."));
    if (p < 0) return IsInteger();
    bool before = p == 0 || IsIntegerText(data_, p);
    bool after = IsIntegerText(data_ + p + 1, length_ - p - 1);
    return before && after ? 1 : 0;
}

// ---- length-prefixed strings ----

unsigned char* CToPString(unsigned char* buffer) {
    if (!buffer) return nullptr;
    size_t n = std::strlen(reinterpret_cast<char*>(buffer));
    if (n == 0) return buffer;
    if (n > 255) n = 255;  // the most a length byte can count
    std::memmove(buffer + 1, buffer, n);
    buffer[0] = static_cast<unsigned char>(n);
    return buffer;
}

unsigned char* PToCString(unsigned char* buffer) {
    if (!buffer) return nullptr;
    size_t n = buffer[0];
    if (n == 0) return buffer;
    std::memmove(buffer, buffer + 1, n);
    buffer[n] = 0;
    return buffer;
}
