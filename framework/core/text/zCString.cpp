/*
 * Implements a growable UTF-16 string: storage, searching, cutting, inserting, trimming, splitting
 * and case mapping. Growth goes through Grow, which changes nothing unless the new block was
 * obtained, so the editing methods call it before they touch the text. Assignments pass through
 * SetUnits, which sets the length by Reserve and then writes units and terminator. Methods that
 * shorten the text mostly end in KeepRange, and many that return a new string copy this one and
 * edit the copy in place. Arguments may often be the string itself, which is why some steps take a
 * copy or move memory in a set order.
 */
#include "framework/core/text/zCString.h"

#include <cstring>

#include "framework/core/base/zAlloc.h"
#include "framework/host/text_case.h"

namespace {

int32_t UnitCount(const char16_t* text) {
    int32_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

bool IsMember(const zCString& set, char16_t unit) {
    // An unallocated set has length 0, so its missing buffer is not read.
    for (int32_t i = 0; i < set.Length(); ++i)
        if (set[i] == unit) return true;
    return false;
}

// The plain left-to-right search: the leftmost match at or after `start`, or -1.
int32_t Search(const char16_t* text, int32_t textLength, int32_t start, const char16_t* needle,
               int32_t needleLength) {
    // The needle must have at least one unit, since needle[0] is read at once; the callers turn
    // empty needles away. A needle longer than the rest of the text ends the loop immediately.
    for (int32_t p = start; p + needleLength <= textLength; ++p) {
        if (text[p] != needle[0]) continue;
        // The first unit has matched already. Looking for "aab" in "aaab", position 0 fails at the
        // third unit and position 1 gives the match.
        int32_t i = 1;
        while (i < needleLength && text[p + i] == needle[i]) ++i;
        if (i == needleLength) return p;
    }
    return -1;
}

bool IsDigit(char16_t u) { return u >= u'0' && u <= u'9'; }
bool IsUpperLetter(char16_t u) { return u >= u'A' && u <= u'Z'; }
bool IsLowerLetter(char16_t u) { return u >= u'a' && u <= u'z'; }

// ASCII letters (and digits when asked) of the text, letters upper-cased.
zCString FilterUpper(const zCString& s, bool keepDigits) {
    zCString out;
    (void)out.Assign(static_cast<const char16_t*>(nullptr));  // empty text needs no memory
    // Room for the case that every unit is kept. Reserve also sets the length to that of the
    // source, which the second Reserve below corrects to the number of units written.
    if (out.Reserve(s.Length() + 1) != kSuccess) return out;
    char16_t* d = out.Data();
    int32_t n = 0;
    for (int32_t i = 0; i < s.Length(); ++i) {
        char16_t u = s[i];
        // With digits kept "Ab-3" becomes "AB3", without them "AB". Any unit outside these ranges,
        // accented letters included, is dropped.
        if (IsLowerLetter(u))
            d[n++] = static_cast<char16_t>(u - u'a' + u'A');
        else if (IsUpperLetter(u) || (keepDigits && IsDigit(u)))
            d[n++] = u;
    }
    d[n] = 0;
    (void)out.Reserve(n + 1);  // shrinks the length only; the capacity already suffices
    return out;
}

}  // namespace

// ---- storage ----

zResult zCString::Grow(int64_t n) {
    if (n <= capacity_) return kSuccess;
    // Rounds up to a multiple of 16 with at least one unit to spare: 1 and 15 give 16, while 16
    // and 17 give 32.
    int64_t capacity = (n + 16) & ~int64_t(15);
    // Keeps both the capacity and its size in bytes, twice as large, within int32_t.
    if (capacity > INT32_MAX / 2) return kOutOfMemory;
    void* block = gReallocHook(data_, static_cast<size_t>(capacity) * sizeof(char16_t));
    if (!block) return kOutOfMemory;
    // The members change after the block is known to be there, so on failure the string still has
    // its old buffer, capacity and text.
    data_ = static_cast<char16_t*>(block);
    capacity_ = static_cast<int32_t>(capacity);
    return kSuccess;
}

zResult zCString::Reserve(int32_t n) {
    // At least the terminator needs room; this also keeps the length from going below 0.
    if (n < 1) n = 1;
    zResult r = Grow(n);
    if (r != kSuccess) return r;
    length_ = n - 1;
    return kSuccess;
}

zResult zCString::SetUnits(const char16_t* units, int32_t count) {
    // Growth is needed only when the source cannot lie inside this buffer.
    zResult r = Reserve(count + 1);
    if (r != kSuccess) return r;
    // The units may lie in this same buffer, as when a string is assigned a later part of its own
    // text, so the ranges can overlap. The terminator is written afterwards because it could
    // otherwise overwrite a unit still to be copied.
    std::memmove(data_, units, static_cast<size_t>(count) * sizeof(char16_t));
    data_[count] = 0;
    return kSuccess;
}

void zCString::Free() {
    if (data_) gFreeHook(data_);
    data_ = nullptr;
    capacity_ = 0;
    length_ = 0;
}

zResult zCString::Assign(const char16_t* text) {
    if (!text) return SetUnits(u"", 0);
    return SetUnits(text, UnitCount(text));
}

// Passes through the pointer form, so the text is copied up to its first U+0000 even when the
// other string's length goes beyond it. Assigning a string to itself moves the units onto
// themselves.
zResult zCString::Assign(const zCString& other) { return Assign(other.data_); }

void zCString::Fill(char16_t unit, int32_t count) {
    if (count < 0) count = 0;
    if (count >= INT32_MAX / 2) return;  // more than any buffer can hold
    // A failed Reserve has not changed the length, so returning here leaves the old text whole.
    if (Reserve(count + 1) != kSuccess) return;
    for (int32_t i = 0; i < count; ++i) data_[i] = unit;
    data_[count] = 0;
}

// Constructors, operators and the helpers that return a string cannot report: when
// memory runs out the text is left empty (or as it was), as the class contract says.
zCString::zCString(const char16_t* text) { (void)Assign(text); }

zCString::zCString(const zCString& other) { (void)Assign(other.data_); }

zCString::zCString(zCString&& other) noexcept
    : data_(other.data_), capacity_(other.capacity_), length_(other.length_) {
    // The buffer now belongs to the new string. If the other one kept the pointer, both
    // destructors would free the same block.
    other.data_ = nullptr;
    other.capacity_ = 0;
    other.length_ = 0;
}

zCString::zCString(char16_t unit, int32_t count) { Fill(unit, count); }

zCString::~zCString() { Free(); }

zCString& zCString::operator=(const zCString& other) {
    (void)Assign(other.data_);
    return *this;
}

zCString& zCString::operator=(zCString&& other) noexcept {
    // Moving a string onto itself has to be skipped, since Free would release the very text about
    // to be taken over.
    if (this != &other) {
        Free();
        data_ = other.data_;
        capacity_ = other.capacity_;
        length_ = other.length_;
        other.data_ = nullptr;
        other.capacity_ = 0;
        other.length_ = 0;
    }
    return *this;
}

zCString& zCString::operator=(const char16_t* text) {
    (void)Assign(text);
    return *this;
}

// ---- appending ----

zResult zCString::Append(const zCString& other) {
    // Goes through Assign so that even an unallocated or empty argument leaves this string
    // allocated.
    if (!data_) return Assign(other.data_);
    if (other.length_ == 0) return kSuccess;
    int32_t otherLength = other.length_;  // `other` may be this string
    int64_t n = int64_t(length_) + otherLength + 1;
    if (n > INT32_MAX) return kOutOfMemory;
    zResult r = Grow(n);
    if (r != kSuccess) return r;
    // The pointer is read after Grow, so when the string is appended to itself it is that of the
    // new block. For "ab" the two units are copied to position 2; that overwrites the old
    // terminator, and a new one follows at position 4.
    std::memmove(data_ + length_, other.data_, static_cast<size_t>(otherLength) * sizeof(char16_t));
    length_ += otherLength;
    data_[length_] = 0;
    return kSuccess;
}

zResult zCString::Append(const char16_t* text) {
    if (!text) return kSuccess;
    if (!data_) return Assign(text);
    if (text[0] == 0) return kSuccess;
    if (text >= data_ && text < data_ + capacity_) {
        // Text inside this buffer would move with it.
        zCString copy(text);
        // The copied text is not empty, so a copy without a buffer means that memory ran out.
        if (!copy.data_) return kOutOfMemory;
        return Append(copy);
    }
    int32_t count = UnitCount(text);
    int64_t n = int64_t(length_) + count + 1;
    if (n > INT32_MAX) return kOutOfMemory;
    zResult r = Grow(n);
    if (r != kSuccess) return r;
    std::memcpy(data_ + length_, text, static_cast<size_t>(count) * sizeof(char16_t));
    length_ += count;
    data_[length_] = 0;
    return kSuccess;
}

zCString& zCString::Append(char16_t unit) {
    // A zero unit makes this an empty text, so it adds nothing to the length.
    const char16_t one[2] = {unit, 0};
    (void)Append(one);
    return *this;
}

zCString operator+(const zCString& a, const zCString& b) {
    zCString s(a);
    (void)s.Append(b);
    return s;
}

zCString operator+(const char16_t* a, const zCString& b) {
    zCString s(a);
    (void)s.Append(b);
    return s;
}

// ---- comparison ----

int32_t zCString::CompareNoCase(const zCString& other) const {
    if (!data_ || !other.data_) return 0;
    // Lower-casing works in place and may change the length, so both sides are compared as copies.
    zCString a(*this);
    zCString b(other);
    if (!a.data_ || !b.data_) return 0;
    a.MakeLower();
    b.MakeLower();
    for (int32_t i = 0;; ++i) {
        // Units from U+8000 up turn negative and sort before ASCII: U+FF01 counts as -255, which
        // against 'a' (97) gives -352.
        int32_t x = static_cast<int16_t>(a.data_[i]);
        int32_t y = static_cast<int16_t>(b.data_[i]);
        int32_t d = x - y;
        // Stops at the first terminator, so neither copy is read past its end. "ab" against "abc"
        // gives 0 - 99 = -99.
        if (x == 0 || y == 0 || d != 0) return d;
    }
}

// ---- search ----

int32_t zCString::Find(const zCString& needle) const { return FindFrom(0, needle); }

int32_t zCString::FindFrom(int32_t start, const zCString& needle) const {
    // An empty needle counts as not found, not as found at the start; Search depends on this.
    if (!data_ || length_ == 0 || !needle.data_ || needle.length_ == 0) return -1;
    if (start < 0 || start >= length_) return -1;
    return Search(data_, length_, start, needle.data_, needle.length_);
}

int32_t zCString::FindLast(const zCString& needle) const {
    if (!data_ || length_ == 0 || !needle.data_ || needle.length_ == 0) return -1;
    // Starts at the last place where the needle fits, so in "abab" the search for "ab" tests 2
    // first and returns it. A needle longer than the text makes the start negative and the answer
    // -1.
    for (int32_t p = length_ - needle.length_; p >= 0; --p)
        if (std::memcmp(data_ + p, needle.data_, static_cast<size_t>(needle.length_) * sizeof(char16_t)) == 0)
            return p;
    return -1;
}

int32_t zCString::FindLastOf(const zCString& set) const {
    if (!data_ || length_ == 0 || set.length_ == 0) return -1;
    for (int32_t p = length_ - 1; p >= 0; --p)
        if (IsMember(set, data_[p])) return p;
    return -1;
}

// ---- substrings ----

zCString zCString::Left(int32_t n) const {
    zCString s;
    // A negative n falls through to the whole text, while Left(0) is empty. Right treats a
    // negative count as 0 instead.
    if (data_ && n >= 0 && n < length_)
        (void)s.SetUnits(data_, n);
    else
        (void)s.Assign(data_);
    return s;
}

zCString zCString::Right(int32_t n) const {
    zCString s(*this);
    // If the copy found no memory it has no buffer, and KeepRight returns without touching it. The
    // other methods that edit a copy lean on the same check.
    s.KeepRight(n);
    return s;
}

zCString zCString::Mid(int32_t start) const {
    zCString s(*this);
    // DeleteLeft ignores a negative count, so a negative start gives the whole text.
    s.DeleteLeft(start);
    return s;
}

zCString zCString::Mid(int32_t start, int32_t count) const {
    zCString s(*this);
    s.MidInPlace(start, count);
    return s;
}

zCString zCString::SubString(int32_t first, int32_t last) const {
    zCString s;
    if (!data_ || first > last) {
        (void)s.Assign(static_cast<const char16_t*>(nullptr));
        return s;
    }
    if (first < 0) first = 0;
    // The end is exclusive. In "hello", 1 to 3 gives end 4 and "ell", and 3 to 99 gives end 5 and
    // "lo". Comparing before adding 1 keeps a last of INT32_MAX from overflowing.
    int32_t end = last < length_ ? last + 1 : length_;
    // Reached when first lies behind the text, or when both positions are negative: -5 to -2
    // becomes first 0 and end -1.
    if (first >= end)
        (void)s.Assign(static_cast<const char16_t*>(nullptr));
    else
        (void)s.SetUnits(data_ + first, end - first);
    return s;
}

zCString zCString::Deleted(int32_t start, int32_t count) const {
    zCString s(*this);
    s.Delete(start, count);
    return s;
}

zCString zCString::Reversed() const {
    zCString s(*this);
    // An unallocated or empty copy has j = -1, so its buffer is not touched. The swap is by code
    // unit, which puts the halves of a surrogate pair in the opposite order.
    for (int32_t i = 0, j = s.length_ - 1; i < j; ++i, --j) {
        char16_t t = s.data_[i];
        s.data_[i] = s.data_[j];
        s.data_[j] = t;
    }
    return s;
}

// ---- in-place editing ----

void zCString::KeepRange(int32_t lead, int32_t keep) {
    // The caller must make sure that there is a buffer and that lead + keep does not exceed the
    // length. The ranges may overlap, hence memmove. A keep of 0 leaves the string allocated and
    // empty.
    std::memmove(data_, data_ + lead, static_cast<size_t>(keep) * sizeof(char16_t));
    length_ = keep;
    data_[length_] = 0;
}

void zCString::Delete(int32_t start, int32_t count) {
    if (!data_ || length_ == 0 || start > length_ || start < 0 || count <= 0) return;
    // Compared by subtraction because start + count could overflow for a very large count.
    int32_t n = count < length_ - start ? count : length_ - start;
    // The extra unit carries the terminator along. Deleting 2 units at 1 from "abcdef" moves the
    // four units "def" and terminator to position 1, leaving "adef".
    std::memmove(data_ + start, data_ + start + n,
                 static_cast<size_t>(length_ - start - n + 1) * sizeof(char16_t));
    length_ -= n;
}

void zCString::DeleteLeft(int32_t n) {
    if (!data_ || n < 0) return;
    if (n > length_) n = length_;
    KeepRange(n, length_ - n);
}

void zCString::KeepRight(int32_t n) {
    if (!data_) return;
    if (n <= 0) n = 0;
    // Asking for the whole text or more changes nothing; it also keeps the lead passed to
    // KeepRange from being negative.
    if (n >= length_) return;
    KeepRange(length_ - n, n);
}

void zCString::MidInPlace(int32_t start, int32_t count) {
    if (!data_) return;
    // The count is not reduced for the part in front of the text: -2 and 3 on "hello" keep "hel".
    if (start < 0) start = 0;
    if (start >= length_ || count <= 0) {
        KeepRange(0, 0);
        return;
    }
    // With start below the length, the subtraction gives at least 1 and the kept range cannot pass
    // the end of the text.
    KeepRange(start, count < length_ - start ? count : length_ - start);
}

zResult zCString::InsertChar(char16_t unit, int32_t index) {
    if (!data_) {
        const char16_t one[2] = {unit, 0};
        return Assign(one);
    }
    if (index > length_) index = length_;
    if (index < 0) index = 0;
    // Room for the text, the new unit and the terminator.
    zResult r = Grow(int64_t(length_) + 2);
    if (r != kSuccess) return r;
    // Moves the tail and its terminator up by one. For 'b' at index 1 of "ac" that is two units,
    // 'c' and the terminator.
    std::memmove(data_ + index + 1, data_ + index, static_cast<size_t>(length_ - index + 1) * sizeof(char16_t));
    data_[index] = unit;
    ++length_;
    return kSuccess;
}

zResult zCString::Insert(const zCString& other, int32_t index) {
    if (other.length_ == 0) return kSuccess;
    if (!data_) return Assign(other.data_);
    // Opening the gap would pull apart the text that is about to be copied in, so the string's own
    // text is copied first. Append needs no such copy because it writes behind the text it reads.
    if (&other == this) {
        zCString copy(other);
        if (!copy.data_) return kOutOfMemory;
        return Insert(copy, index);
    }
    if (index > length_) index = length_;
    if (index < 0) index = 0;
    int64_t n = int64_t(length_) + other.length_ + 1;
    if (n > INT32_MAX) return kOutOfMemory;
    zResult r = Grow(n);
    if (r != kSuccess) return r;
    // The tail, terminator included, moves up before the gap is filled, so no separate terminator
    // has to be written.
    std::memmove(data_ + index + other.length_, data_ + index,
                 static_cast<size_t>(length_ - index + 1) * sizeof(char16_t));
    std::memcpy(data_ + index, other.data_, static_cast<size_t>(other.length_) * sizeof(char16_t));
    length_ += other.length_;
    return kSuccess;
}

int32_t zCString::ReplaceChar(char16_t from, char16_t to) {
    int32_t count = 0;
    // The terminator lies outside the loop, so replacing U+0000 cannot remove it. An unallocated
    // string has length 0 and is not read.
    for (int32_t i = 0; i < length_; ++i) {
        if (data_[i] == from) {
            data_[i] = to;
            ++count;
        }
    }
    return count;
}

int32_t zCString::Replace(const zCString& find, const zCString& with) {
    if (!data_ || length_ == 0 || !find.data_ || find.length_ == 0) return 0;
    // Each search resumes behind the text just inserted, that is behind the match in
    // the original text; so the result is built in one pass over the original.
    int32_t count = 0;
    for (int32_t p = Search(data_, length_, 0, find.data_, find.length_); p >= 0;) {
        ++count;
        // Resuming behind the match means overlapping occurrences are not counted twice: "aaa"
        // holds "aa" once.
        int32_t next = p + find.length_;
        p = next < length_ ? Search(data_, length_, next, find.data_, find.length_) : -1;
    }
    if (count == 0) return 0;
    // Length of the result plus terminator, in 64 bits because the product can exceed int32_t.
    // Replacing "-" by "--" in "a-b-c" gives 5 + 2 * (2 - 1) + 1 = 8.
    int64_t n = int64_t(length_) + int64_t(count) * (int64_t(with.length_) - find.length_) + 1;
    if (n > INT32_MAX) return 0;
    zCString out;
    // Building in a separate string leaves the source unchanged until the end, so find or with may
    // be this very string and a failure loses nothing.
    if (out.Reserve(static_cast<int32_t>(n)) != kSuccess) return 0;
    char16_t* d = out.data_;
    int32_t from = 0;
    // Goes through the same matches as the counting loop, since the source has not changed, and so
    // fills exactly the room computed from the count.
    for (int32_t p = Search(data_, length_, 0, find.data_, find.length_); p >= 0;) {
        std::memcpy(d, data_ + from, static_cast<size_t>(p - from) * sizeof(char16_t));
        d += p - from;
        // An unallocated replacement has no buffer to copy from; it simply deletes the matches.
        if (with.length_ > 0) std::memcpy(d, with.data_, static_cast<size_t>(with.length_) * sizeof(char16_t));
        d += with.length_;
        from = p + find.length_;
        p = from < length_ ? Search(data_, length_, from, find.data_, find.length_) : -1;
    }
    std::memcpy(d, data_ + from, static_cast<size_t>(length_ - from) * sizeof(char16_t));
    d += length_ - from;
    *d = 0;
    // Reserve has already set the length of out to n - 1. The copy back can still need a larger
    // buffer here, and if that fails the text stays as it was and the answer is 0.
    if (SetUnits(out.data_, out.length_) != kSuccess) return 0;
    return count;
}

zResult zCString::Pad(int32_t width, char16_t unit, bool atEnd) {
    if (width < length_) return 1;
    // Returns before Grow, so padding an unallocated string to width 0 leaves it unallocated.
    if (width == length_) return kSuccess;
    int32_t add = width - length_;
    zResult r = Grow(int64_t(width) + 1);
    if (r != kSuccess) return r;
    if (atEnd) {
        for (int32_t i = 0; i < add; ++i) data_[length_ + i] = unit;
    } else {
        // The text moves to the end before the front is filled. Padding "42" in front to width 5
        // with '0' moves it to position 3 and gives "00042".
        std::memmove(data_ + add, data_, static_cast<size_t>(length_) * sizeof(char16_t));
        for (int32_t i = 0; i < add; ++i) data_[i] = unit;
    }
    length_ = width;
    // Neither branch writes a terminator at the new end, so it is set here for both.
    data_[length_] = 0;
    return kSuccess;
}

// ---- trimming ----

// Measures the leading run (from position 0 forward) and the trailing run (from the
// end backward) of units `removable` accepts and keeps what lies between them.
template <class Removable>
void zCString::TrimRuns(bool left, bool right, Removable removable) {
    if (!data_) return;
    int32_t begin = 0;
    // The end is exclusive: trimming spaces from "  ab " on both sides gives begin 2 and end 4, so
    // 2 units are kept. If the first loop takes the whole text, begin equals end, the second loop
    // stops at once and the string becomes empty.
    int32_t end = length_;
    if (left)
        while (begin < end && removable(data_[begin])) ++begin;
    if (right)
        while (end > begin && removable(data_[end - 1])) --end;
    KeepRange(begin, end - begin);
}

namespace {

auto EqualTo(char16_t unit) {
    return [unit](char16_t u) { return u == unit; };
}

// A set with no members removes nothing.
auto MemberOf(const zCString& set) {
    // Holds a reference, so the set must live until the trim is done. It may be the string being
    // trimmed, since TrimRuns finishes measuring before it moves a unit.
    return [&set](char16_t u) { return IsMember(set, u); };
}

}  // namespace

void zCString::Trim(char16_t unit) { TrimRuns(true, true, EqualTo(unit)); }
void zCString::Trim(const zCString& set) { TrimRuns(true, true, MemberOf(set)); }
void zCString::TrimLeft(const zCString& set) { TrimRuns(true, false, MemberOf(set)); }
void zCString::TrimRight(const zCString& set) { TrimRuns(false, true, MemberOf(set)); }

zCString zCString::Trimmed(const zCString& set) const {
    zCString s(*this);
    s.Trim(set);
    return s;
}

zCString zCString::TrimmedLeft(const zCString& set) const {
    zCString s(*this);
    s.TrimLeft(set);
    return s;
}

zCString zCString::TrimmedRight(const zCString& set) const {
    zCString s(*this);
    s.TrimRight(set);
    return s;
}

zCString zCString::Trimmed(char16_t unit) const {
    zCString s(*this);
    s.Trim(unit);
    return s;
}

zCString zCString::TrimmedLeft(char16_t unit) const {
    zCString s(*this);
    s.TrimRuns(true, false, EqualTo(unit));
    return s;
}

zCString zCString::TrimmedRight(char16_t unit) const {
    zCString s(*this);
    s.TrimRuns(false, true, EqualTo(unit));
    return s;
}

// ---- splitting ----

int32_t zCString::SplitAt(zCString& left, zCString& right, const zCString& separator) const {
    if (!data_ || length_ == 0) return 1;
    // An empty separator is not found, so the split ends in the answer 2 with the whole text on
    // the left.
    int32_t p = Find(separator);
    if (p < 0) {
        zCString whole(*this);
        left = whole;
        (void)right.Assign(static_cast<const char16_t*>(nullptr));  // empty text needs no memory
        return 2;
    }
    // Both parts are taken before either is written: left or right may be this string.
    zCString tail = SubString(p + separator.length_, length_ - 1);
    // For "key=a=b" split at "=", p is 3: the head is 0 to 2, "key", and the tail 4 to 6, "a=b". A
    // separator at the start asks for 0 to -1, which SubString answers with an empty text; one at
    // the end leaves the tail empty in the same way.
    zCString head = SubString(0, p - 1);
    left = head;
    right = tail;
    return 0;
}

// ---- case and character filters ----

zResult zCString::MapCase(CaseMap map) {
    if (!data_ || length_ == 0) return kSuccess;
    // Case mapping can triple the text; NFC of the result fits in the same room.
    int32_t room = length_ * 3 + 1;
    // A second pass is made when a step asked for more units than the first one had room for.
    for (int pass = 0; pass < 2; ++pass) {
        auto* mapped = static_cast<char16_t*>(gAllocHook(static_cast<size_t>(room) * sizeof(char16_t), 0));
        if (!mapped) return kOutOfMemory;
        int32_t n = -1;
        switch (map) {
            case CaseMap::kLower: n = host::LowerCase(data_, length_, mapped, room); break;
            case CaseMap::kUpper: n = host::UpperCase(data_, length_, mapped, room); break;
            case CaseMap::kTitle: n = host::TitleCase(data_, length_, mapped, room); break;
        }
        int32_t m = -1;
        char16_t* composed = nullptr;
        // A length equal to room is refused too, since the terminator needs one unit more. Lower
        // and upper case get a second buffer because the composed text is written apart from the
        // mapped one.
        if (n >= 0 && n < room && map != CaseMap::kTitle) {
            composed = static_cast<char16_t*>(gAllocHook(static_cast<size_t>(room) * sizeof(char16_t), 0));
            if (composed) m = host::NormalizeNFC(mapped, n, composed, room);
        } else if (n >= 0 && n < room) {
            m = n;  // title case is composed already
        }
        zResult assigned = kSuccess;
        if (m > 0 && m < room) {
            // Takes whichever buffer holds the final text; after title case there is no composed
            // one.
            char16_t* result = composed ? composed : mapped;
            result[m] = 0;
            assigned = Assign(result);  // up to the first U+0000; out of memory keeps the text as it was
        } else if (n >= 0 && n < room && !composed && map != CaseMap::kTitle) {
            assigned = kOutOfMemory;  // no room to compose the mapped text
        }
        gFreeHook(composed);
        gFreeHook(mapped);
        // The larger of the two lengths decides. With 4 units of text the room is 13; if composing
        // asks for 15, the next pass gets 16. A negative length counts as fitting, so the loop
        // ends there without trying again.
        int32_t needed = n > m ? n : m;
        if (needed < room) return assigned;
        room = needed + 1;
    }
    return kSuccess;
}

// The filters that answer nothing leave the text as it was when memory runs out.
void zCString::MakeLower() { (void)MapCase(CaseMap::kLower); }
zResult zCString::MakeLowerOrRefuse() { return MapCase(CaseMap::kLower); }
void zCString::MakeUpper() { (void)MapCase(CaseMap::kUpper); }
void zCString::MakeTitleCase() { (void)MapCase(CaseMap::kTitle); }

zCString zCString::LettersUpper() const { return FilterUpper(*this, false); }
// Out of memory keeps the text as it was.
void zCString::MakeLettersUpper() { (void)Assign(LettersUpper()); }
zCString zCString::AlphaNumUpper() const { return FilterUpper(*this, true); }
// The filtered text is built in a string of its own, so the source has been read to its end before
// Assign overwrites it.
void zCString::MakeAlphaNumUpper() { (void)Assign(AlphaNumUpper()); }
