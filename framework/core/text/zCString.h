#pragma once
// zCString: the framework's one string type, a growable buffer of UTF-16 code units
// with an explicit length, always followed by a U+0000 unit inside its buffer.
//
// States: unallocated (no buffer; default-constructed, after Free, or all-zero
// memory), allocated empty, allocated with text. The two empty states behave
// differently where noted (Append and Insert on an unallocated string assign, a copy
// of an unallocated string is allocated empty, ...).
//
// Capacity: when n units are needed (terminator included) and n > capacity, the
// buffer is reallocated through gReallocHook to (n + 16) & ~15 units. It never
// shrinks until Free or the destructor. Operations that can run out of memory
// return kOutOfMemory and leave the string as it was.
//
// Positions and counts are int32_t code units; searches return -1 when nothing is
// found. Character classes are ASCII only. 8-bit text is Mac OS Roman; paths and all
// text handed to the host cross as UTF-8 (ToUTF8, AssignCFString).

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/base/zResult.h"

template <class T>
class zCArray;
struct zCFPoint;
struct zCFRect;
struct zCPoint;
struct zCRect;

class zCString {
public:
    // ---- construction, assignment, release ----
    zCString() = default;
    zCString(const char16_t* text);
    // A copy of an unallocated string is allocated empty.
    zCString(const zCString& other);
    // The moved-from string is left unallocated.
    zCString(zCString&& other) noexcept;
    // `count` copies of `unit`.
    zCString(char16_t unit, int32_t count);
    // Mac OS Roman text (null gives the allocated empty string).
    zCString(const char* text);
    // Decimal text of the value ("%d").
    explicit zCString(int32_t value);
    // "%g" text of the value.
    explicit zCString(float value);
    ~zCString();

    zCString& operator=(const zCString& other);
    zCString& operator=(zCString&& other) noexcept;
    zCString& operator=(const char16_t* text);

    // Releases the buffer through gFreeHook; the string becomes unallocated.
    void Free();
    // Makes room for n units (terminator included) and sets the length to n - 1
    // without writing any unit: the caller writes the text and the terminator.
    zResult Reserve(int32_t n);
    // Text up to its first U+0000; null assigns the empty text (allocated empty).
    zResult Assign(const char16_t* text);
    zResult Assign(const zCString& other);
    // The text becomes `count` copies of `unit`; unchanged when memory runs out.
    void Fill(char16_t unit, int32_t count);

    // ---- access ----
    // Null when unallocated.
    const char16_t* Data() const { return data_; }
    char16_t* Data() { return data_; }
    int32_t Length() const { return length_; }
    int32_t Capacity() const { return capacity_; }
    bool IsAllocated() const { return data_ != nullptr; }
    // Unit at `index` (0 <= index <= Length(), the terminator included).
    char16_t operator[](int32_t index) const { return data_[index]; }

    // ---- appending ----
    // On an unallocated string these assign (an unallocated `other` gives allocated
    // empty); an empty or null argument changes nothing.
    zResult Append(const zCString& other);
    zResult Append(const char16_t* text);
    // One unit; nothing is appended when memory runs out.
    zCString& Append(char16_t unit);
    // One Mac OS Roman byte; a zero byte appends nothing.
    zCString& Append(char byte);
    // The operators cannot report: when memory runs out the text stays as it was.
    zCString& operator+=(const zCString& other) {
        (void)Append(other);
        return *this;
    }
    zCString& operator+=(const char16_t* text) {
        (void)Append(text);
        return *this;
    }
    zCString& operator+=(char16_t unit) { return Append(unit); }
    zCString& operator+=(char byte) { return Append(byte); }
    // Appends the "%d" text of the value.
    zCString& AppendInt(int32_t value);

    // ---- comparison ----
    // 0 when either string is unallocated; otherwise compares lower-cased copies unit
    // by unit as signed 16-bit numbers and returns the first non-zero difference (a
    // proper prefix gives minus the other's next unit).
    int32_t CompareNoCase(const zCString& other) const;
    // Compare with Mac OS Roman text. Both answer 0 when `text` is null or this string
    // is unallocated; an allocated empty string equals "".
    int32_t Equals(const char* text) const;
    int32_t DiffersFrom(const char* text) const;

    // ---- search ----
    int32_t Find(const zCString& needle) const;
    // Position counted from the start of the string; -1 when start < 0 or >= length.
    int32_t FindFrom(int32_t start, const zCString& needle) const;
    // Start of the rightmost occurrence.
    int32_t FindLast(const zCString& needle) const;
    // Last unit that is a member of `set`.
    int32_t FindLastOf(const zCString& set) const;

    // ---- substrings (new, always allocated strings; the source is unchanged) ----
    // First n units when 0 <= n < length, the whole text otherwise.
    zCString Left(int32_t n) const;
    // Empty for n <= 0, the whole text for n >= length, else the last n units.
    zCString Right(int32_t n) const;
    // From start to the end; empty when start >= length.
    zCString Mid(int32_t start) const;
    zCString Mid(int32_t start, int32_t count) const;
    // Units first..last, both included; first < 0 counts as 0, last is clamped.
    zCString SubString(int32_t first, int32_t last) const;
    zCString Deleted(int32_t start, int32_t count) const;
    // Code units in reverse order.
    zCString Reversed() const;

    // ---- in-place editing ----
    // Removes min(count, length - start) units at start; nothing when start > length.
    void Delete(int32_t start, int32_t count);
    // Removes the first n units (all of them when n > length).
    void DeleteLeft(int32_t n);
    // Keeps the last n units (none when n <= 0).
    void KeepRight(int32_t n);
    // Keeps min(count, length - start) units from start; empty when start >= length.
    void MidInPlace(int32_t start, int32_t count);
    // Index is clamped to the length (a larger index appends).
    zResult InsertChar(char16_t unit, int32_t index);
    zResult Insert(const zCString& other, int32_t index);
    // Returns the number of units changed.
    int32_t ReplaceChar(char16_t from, char16_t to);
    // Replaces occurrences left to right, resuming behind each inserted text; returns
    // the number of replacements (0, with no change, when memory runs out).
    int32_t Replace(const zCString& find, const zCString& with);
    // Pads to `width` units with `unit`, behind the text when `atEnd`, else in front.
    // 1 (and no change) when the text is already longer than `width`.
    zResult Pad(int32_t width, char16_t unit, bool atEnd);

    // ---- trimming (a set is a string whose units are its members) ----
    void Trim(char16_t unit);
    void Trim(const zCString& set);
    void TrimLeft(const zCString& set);
    void TrimRight(const zCString& set);
    zCString Trimmed(const zCString& set) const;
    zCString TrimmedLeft(const zCString& set) const;
    zCString TrimmedRight(const zCString& set) const;
    zCString Trimmed(char16_t unit) const;
    zCString TrimmedLeft(char16_t unit) const;
    zCString TrimmedRight(char16_t unit) const;

    // ---- splitting ----
    // Splits at the first occurrence of `separator`: 0 found (left = text before,
    // right = text after), 2 not found (left = whole text, right = empty), 1 when this
    // string is unallocated or empty (left and right untouched). Left and right may be
    // this very string.
    int32_t SplitAt(zCString& left, zCString& right, const zCString& separator) const;

    // ---- splitting into an array, value lists (zCStringSplit.cpp) ----
    // Appends the pieces between separators (a unit, or every member of a set) to the
    // array, empty pieces included, as allocated strings; returns the array's size.
    // Nothing happens, and 0 is returned, when this string is unallocated or empty.
    // When memory runs out the array is put back as it was and -kOutOfMemory returned.
    int32_t Split(zCArray<zCString>& pieces, char16_t separator) const;
    int32_t Split(zCArray<zCString>& pieces, const zCString& separators) const;
    // Comma-separated values in field order, each trimmed of "\t \n\r": integers by
    // ToInt, floats by atof. Fewer values than fields give all zeros; extra ones are
    // ignored.
    zCPoint ToPoint() const;
    zCRect ToRect() const;
    zCFPoint ToFPoint() const;
    zCFRect ToFRect() const;

    // ---- case and character filters ----
    // Unicode default case conversion (no language rules), then Normalization Form C.
    // The length may change. An empty string is not changed.
    void MakeLower();
    // MakeLower that answers kOutOfMemory, the text left as it was, when memory runs out.
    zResult MakeLowerOrRefuse();
    void MakeUpper();
    // MakeLower, then upper-cases the first unit and every unit after a space U+0020.
    void MakeTitleCase();
    // Only the ASCII letters, upper-cased.
    zCString LettersUpper() const;
    void MakeLettersUpper();
    // Only the ASCII letters and digits, letters upper-cased.
    zCString AlphaNumUpper() const;
    void MakeAlphaNumUpper();

    // ---- 8-bit (Mac OS Roman) text ----
    // Null or "" gives the allocated empty string.
    zResult Assign(const char* text);
    // Converts `count` bytes (up to a zero byte); reserves room for 3 x count units.
    zResult Assign(const char* text, int32_t count);
    // As Assign(const char*), but kBadParameter and no change when `text` is null or
    // has no terminator within its first 65535 bytes.
    zResult AssignChecked(const char* text);
    // Converts the whole text to Mac OS Roman into the one process-wide conversion
    // buffer and returns it; the text stays there until the next conversion from
    // anywhere in the process, so use or copy it at once. Each character with no Mac
    // OS Roman equivalent becomes '?' and sets *result to kOutOfRange; *result is
    // kOutOfMemory when the buffer could not grow to hold the text (it is then cut),
    // else kSuccess. Not for paths: those go to the host as UTF-8.
    const char* ToSystemCString(zResult* result = nullptr) const;

    // ---- host text (UTF-8) ----
    // Assigns host text normalised to Normalization Form C; an empty text leaves the
    // string unchanged. Malformed UTF-8 reads as U+FFFD.
    void AssignCFString(std::string_view utf8);
    // Assigns host text exactly as given, not normalised: for paths, whose names on
    // disk must be matched unit for unit. An empty text leaves the string unchanged.
    void AssignUTF8(std::string_view utf8);
    // The text as UTF-8, for paths and everything handed to the host. An unpaired
    // surrogate becomes U+FFFD.
    std::string ToUTF8() const;

    // ---- numbers (always the "C" locale) ----
    zCString& FromInt(int32_t value);
    zCString& FromFloat(float value);
    // Fixed decimals ("%.2f" for 2), or "%g" for decimals -1. Returns 0.
    zResult FromFloatDecimals(float value, int32_t decimals);
    // printf-style formatting; "%ld" and "%lu" take 32-bit arguments, "%lld" 64-bit
    // ones, "%s" UTF-8 text. A null format counts as empty. Unchanged on failure.
    void Format(const char16_t* format, ...);
    // Trimmed of "\t \n\r"; a '-' makes it negative, an 'x' makes it hexadecimal;
    // digits and 'A'..'F' are read until the first other unit, wrapping silently.
    int32_t ToInt() const;
    int64_t ToInt64() const;
    // The C library's atof of the text, rounded to float.
    float ToFloat() const;
    // A digit or '-' followed only by digits; no white space allowed.
    int32_t IsInteger() const;
    // An integer, or an optional integer, '.', and an integer.
    int32_t IsNumber() const;

private:
    // Applies the capacity rule for n units; kOutOfMemory leaves everything as it was.
    zResult Grow(int64_t n);
    // Replaces the text by `count` units from `units` (which may lie inside this buffer).
    zResult SetUnits(const char16_t* units, int32_t count);
    // Removes `lead` units in front and keeps `keep` units after them.
    void KeepRange(int32_t lead, int32_t keep);
    // Removes the leading and/or trailing units that `removable` accepts.
    template <class Removable>
    void TrimRuns(bool left, bool right, Removable removable);
    enum class CaseMap { kLower, kUpper, kTitle };
    // kOutOfMemory, the text as it was, when the room for the mapping cannot be had.
    zResult MapCase(CaseMap map);

    char16_t* data_ = nullptr;
    int32_t capacity_ = 0;
    int32_t length_ = 0;
};

zCString operator+(const zCString& a, const zCString& b);
zCString operator+(const char16_t* a, const zCString& b);
// The Mac OS Roman text converted, followed by the string.
zCString operator+(const char* a, const zCString& b);
// The string followed by the "%d" text of the value.
zCString operator+(const zCString& a, int32_t value);

// Length-prefixed 8-bit strings, converted in place in the caller's buffer; both
// return the buffer (null for null).
// Zero-terminated text of at most 255 bytes -> length byte followed by the bytes.
unsigned char* CToPString(unsigned char* buffer);
// Length byte followed by the bytes -> zero-terminated text.
unsigned char* PToCString(unsigned char* buffer);
