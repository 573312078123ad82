#pragma once
// The text forms of the resource scripts: UTF-8 lines of tokens, quoted strings with
// escapes for exact UTF-16, and numbers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zrf {

struct Token {
    std::string word;        // a bare token as written
    std::u16string units;    // a quoted string's UTF-16 units
    bool quoted = false;
};

// Splits one line into tokens; a '#' outside quotes starts a comment. An error text
// for a malformed string or escape.
std::optional<std::string> Tokenize(const std::string& line, std::vector<Token>* tokens);

// A quoted script string for the units: printable text as UTF-8, '"' and '\' escaped,
// other control units and unpaired surrogates as \uXXXX.
std::string QuoteUnits(const std::u16string& units);

// Integers: decimal with an optional '-', or 0x hexadecimal; the 32-bit pattern.
std::optional<uint32_t> ParseInteger(const std::string& word);
// Floats: a decimal number, or 0x followed by the 32-bit pattern itself.
std::optional<float> ParseFloat(const std::string& word);
// The shortest decimal that reads back to the same bits; the pattern in hexadecimal
// for NaN.
std::string FloatText(float value);

// UTF-16 units from UTF-8 (false for malformed UTF-8), and back (narrow text only:
// messages and paths).
bool Utf8ToUnits(const std::string& utf8, std::u16string* units);
std::string UnitsToUtf8(const std::u16string& units);

}  // namespace zrf
