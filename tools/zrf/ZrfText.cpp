/*
 * Turns script lines into tokens and numbers, and UTF-16 units and floats back into script text.
 * Tokenize builds quoted strings from runs of UTF-8, decoded by Utf8ToUnits, and from escapes that
 * add units directly; QuoteUnits writes strings that Tokenize reads back to the same units.
 * ParseFloat and FloatText form a similar pair, falling back on the raw bit pattern where no
 * decimal will do. Nothing is kept between calls, and malformed input is reported through the
 * return value.
 */
#include "tools/zrf/ZrfText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zrf {

// Appends to `units` without clearing it, which Tokenize relies on to join the pieces of a string.
// On failure the units decoded before the bad sequence stay there.
bool Utf8ToUnits(const std::string& utf8, std::u16string* units) {
    size_t i = 0;
    while (i < utf8.size()) {
        const uint8_t c = uint8_t(utf8[i]);
        uint32_t code = 0;
        int extra = 0;
        if (c < 0x80) {
            code = c;
        } else if ((c & 0xE0) == 0xC0) {
            code = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            code = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            code = c & 0x07;
            extra = 3;
        } else {
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= utf8.size()) return false;
            const uint8_t next = uint8_t(utf8[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (code < least[extra] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return false;
        if (code >= 0x10000) {
            // U+1F600 becomes 0xF600 here; its upper bits 0x3D and low ten bits 0x200 give the
            // pair D83D DE00.
            code -= 0x10000;
            units->push_back(char16_t(0xD800 + (code >> 10)));
            units->push_back(char16_t(0xDC00 + (code & 0x3FF)));
        } else {
            units->push_back(char16_t(code));
        }
        i += 1 + extra;
    }
    return true;
}

namespace {

// Expects a code of at most 0x10FFFF and does not check for surrogates; both callers handle lone
// ones first. U+00E9 gives C3 A9.
void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

void AppendEscape(std::string& out, char16_t unit) {
    char text[8];
    std::snprintf(text, sizeof text, "\\u%04X", unsigned(unit));
    out += text;
}

// Walks the units as code points; an unpaired surrogate comes back as itself with
// `lone` set.
template <class Visit>
void ForEachCode(const std::u16string& units, Visit visit) {
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            visit(0x10000 + ((uint32_t(u) - 0xD800) << 10) + (uint32_t(units[i + 1]) - 0xDC00), false);
            // The low half is already used; without this step it would be visited again as a lone
            // surrogate.
            ++i;
        } else {
            visit(uint32_t(u), u >= 0xD800 && u < 0xE000);
        }
    }
}

}  // namespace

std::string UnitsToUtf8(const std::u16string& units) {
    std::string out;
    // Lossy: U+FFFD replaces a lone surrogate, so QuoteUnits is the one to use where the exact
    // units must survive.
    ForEachCode(units, [&](uint32_t code, bool lone) { AppendUtf8(out, lone ? 0xFFFD : code); });
    return out;
}

std::string QuoteUnits(const std::u16string& units) {
    std::string out = "\"";
    ForEachCode(units, [&](uint32_t code, bool lone) {
        if (lone || code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0)) {
            AppendEscape(out, char16_t(code));
        } else if (code == '"' || code == '\\') {
            out += '\\';
            out += char(code);
        } else {
            AppendUtf8(out, code);
        }
    });
    return out + "\"";
}

// Tokens are appended, and those read before an error stay in the vector. Tokens need no space
// between them: ab"cd"#x gives the word ab, the string cd and a comment.
std::optional<std::string> Tokenize(const std::string& line, std::vector<Token>* tokens) {
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            Token token;
            token.quoted = true;
            std::string plain;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char d = line[i];
                if (d == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (d != '\\') {
                    // Bytes are gathered raw and decoded together at the next escape or the
                    // closing quote, so a valid multi-byte character is decoded whole. Its bytes
                    // are all 0x80 or above and cannot be mistaken for a quote or backslash.
                    plain += d;
                    ++i;
                    continue;
                }
                if (i + 1 >= line.size()) return "a string ends in a backslash";
                const char e = line[i + 1];
                i += 2;
                // Text so far goes in as UTF-8; escapes add their units directly.
                if (!Utf8ToUnits(plain, &token.units)) return "a string is not valid UTF-8";
                // Emptied so that the next decoding does not add the same text twice: "a\nb" adds
                // a, then LF, then b at the closing quote.
                plain.clear();
                switch (e) {
                    case '"':
                    case '\\':
                        token.units += char16_t(e);
                        break;
                    case 'n':
                        token.units += u'\n';
                        break;
                    case 'r':
                        token.units += u'\r';
                        break;
                    case 't':
                        token.units += u'\t';
                        break;
                    case 'u': {
                        if (i + 4 > line.size()) return "\\u needs four hexadecimal digits";
                        const std::string hex = line.substr(i, 4);
                        char* end = nullptr;
                        const unsigned long value = std::strtoul(hex.c_str(), &end, 16);
                        if (end != hex.c_str() + 4) return "\\u needs four hexadecimal digits";
                        token.units += char16_t(value);
                        i += 4;
                        break;
                    }
                    default:
                        return std::string("unknown escape \\") + e;
                }
            }
            if (!closed) return "a string is not closed";
            if (!Utf8ToUnits(plain, &token.units)) return "a string is not valid UTF-8";
            tokens->push_back(std::move(token));
        } else {
            Token token;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"' &&
                   line[i] != '#')
                token.word += line[i++];
            tokens->push_back(std::move(token));
        }
    }
    return std::nullopt;
}

std::optional<uint32_t> ParseInteger(const std::string& word) {
    if (word.empty()) return std::nullopt;
    const bool negative = word[0] == '-';
    const std::string digits = negative ? word.substr(1) : word;
    if (digits.empty()) return std::nullopt;
    char* end = nullptr;
    // strtoull reports a value beyond 64 bits through errno and does not reset it on success, so a
    // stale error would be taken for an overflow.
    errno = 0;
    unsigned long long value = 0;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        if (digits.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos) return std::nullopt;
        value = std::strtoull(digits.c_str() + 2, &end, 16);
        if (errno || value > 0xFFFFFFFFull || negative) return std::nullopt;
        return uint32_t(value);
    }
    // Tested before converting, because strtoull itself would take leading spaces and a sign, and
    // stop quietly at the first other character.
    if (digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    value = std::strtoull(digits.c_str(), &end, 10);
    if (errno) return std::nullopt;
    if (negative) {
        if (value > 0x80000000ull) return std::nullopt;
        // -1 becomes 0xFFFFFFFF, the same pattern as 4294967295; the lowest number accepted is
        // -2147483648, giving 0x80000000.
        return uint32_t(-int64_t(value));
    }
    if (value > 0xFFFFFFFFull) return std::nullopt;
    return uint32_t(value);
}

std::optional<float> ParseFloat(const std::string& word) {
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        // The digits are the bits, not a number to convert: 0x3F800000 is 1.0.
        const std::optional<uint32_t> bits = ParseInteger(word);
        if (!bits) return std::nullopt;
        float value = 0;
        std::memcpy(&value, &*bits, sizeof value);
        return value;
    }
    // Keeps out inf, nan and leading spaces, which strtof would accept.
    if (word.empty() || word.find_first_not_of("0123456789+-.eE") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    const float value = std::strtof(word.c_str(), &end);
    if (end != word.c_str() + word.size()) return std::nullopt;
    return value;
}

std::string FloatText(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char text[32];
    if (std::isfinite(value)) {
        // The shortest text that reads back to the same bits ("20", not "2e+01").
        std::string best;
        // Nine significant digits are enough to identify any 32-bit float. More digits can give
        // shorter text: 20 prints as "2e+01" with one digit and "20" with two, so all nine are
        // tried. Comparing bits, not values, keeps -0 apart from 0.
        for (int digits = 1; digits <= 9; ++digits) {
            std::snprintf(text, sizeof text, "%.*g", digits, double(value));
            const std::optional<float> back = ParseFloat(text);
            uint32_t backBits = 0;
            if (back) std::memcpy(&backBits, &*back, sizeof backBits);
            if (back && backBits == bits && (best.empty() || std::strlen(text) < best.size())) best = text;
        }
        if (!best.empty()) return best;
    }
    // Infinities come here as well as NaN: positive infinity gives 0x7F800000, which ParseFloat
    // turns back into the same bits.
    std::snprintf(text, sizeof text, "0x%08X", bits);
    return text;
}

}  // namespace zrf
