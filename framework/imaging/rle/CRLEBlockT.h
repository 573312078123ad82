#pragma once
// What the two run-length blocks share: the raw and coded forms, the run choice, the
// size estimate and the coder, and the Seek/Next cursor. CRLE8 holds bytes, CRLE holds
// CPixel words; the unit differs, the layout rules are the same.
//
// Raw form: the rows one after the other, width x height units.
// Coded form: a row table (for each row, the offset from the block's start to its first
// control unit), then each row as runs that cover exactly width pixels, then one spare
// unit 0. A control unit with its top bit set starts a literal run of n values, else a
// repeat run of n pixels sharing the one value that follows.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "framework/core/base/CMemBlockT.h"
#include "framework/core/base/zResult.h"
#include "framework/imaging/pixel/CPixel.h"

template <class T>
class CRLEBlockT : public CMemBlockT<T> {
public:
    using Value = T;
    static constexpr bool kBytes = sizeof(T) == 1;
    static constexpr uint32_t kLiteralBit = kBytes ? 0x80u : 0x80000000u;
    // The byte coder keeps runs to 126 so that a count never reaches 0x7F.
    static constexpr int32_t kMaxRun = kBytes ? 126 : std::numeric_limits<int32_t>::max();
    // Row table units per row: a u32 byte offset, or one word offset.
    static constexpr int64_t kTableUnits = kBytes ? 4 : 1;

    CRLEBlockT() = default;
    ~CRLEBlockT() override = default;

    // Pixels that one run may share. Transparent pixels match whatever their colour.
    static bool Match(T a, T b) {
        if constexpr (kBytes) {
            return a == b;
        } else {
            return a == b || ((a >> 24) == 0 && (b >> 24) == 0);
        }
    }

    // Puts the cursor on pixel (x, y); callers keep x and y inside the block.
    void Seek(int32_t x, int32_t y) {
        T* d = this->data;
        if (!coded) {
            cursor = d + (int64_t(y) * width + x);
            return;
        }
        uint64_t at = TableEntry(y);
        int32_t start = 0;
        // The bound keeps a seek beyond the row's end on the spare unit.
        while (at < this->count) {
            const uint32_t c = uint32_t(d[at]);
            const int32_t n = int32_t(c & ~kLiteralBit);
            const bool lit = (c & kLiteralBit) != 0;
            if (n > 0 && int64_t(start) + n > x) {
                remaining = n - (x - start);
                literal = lit ? 1 : 0;
                cursor = lit ? d + at + 1 + (x - start) : d + at + 1;
                return;
            }
            if (n == 0) break;
            start += n;
            at += lit ? uint64_t(n) + 1 : 2;
        }
        cursor = d + this->count - 1;
        literal = 0;
        remaining = 0;
    }

    // The pixel under the cursor; the cursor moves on to the next pixel of the row.
    T Next() {
        T* at = cursor;
        const T value = *at;
        if (!coded) {
            cursor = at + 1;
            return value;
        }
        if (--remaining == 0) {
            const uint32_t c = uint32_t(at[1]);
            remaining = int32_t(c & ~kLiteralBit);
            literal = (c & kLiteralBit) ? 1 : 0;
            cursor = at + 2;
        } else if (literal) {
            cursor = at + 1;
        }
        return value;
    }

    // The next n pixels into out, exactly as n calls of Next would give them, leaving
    // the cursor where those calls would; runs are copied or filled whole.
    void NextRun(T* out, int32_t n) {
        if (!coded) {
            if (n > 0) std::memcpy(out, cursor, sizeof(T) * size_t(n));
            cursor += n > 0 ? n : 0;
            return;
        }
        while (n > 0) {
            // Past the row's last run only Next knows what to do.
            if (remaining <= 0) {
                for (; n > 0; --n) *out++ = Next();
                return;
            }
            const int32_t k = n < remaining ? n : remaining;
            if (literal) {
                std::memcpy(out, cursor, sizeof(T) * size_t(k));
            } else {
                const T value = *cursor;
                for (int32_t i = 0; i < k; ++i) out[i] = value;
            }
            out += k;
            n -= k;
            if (k < remaining) {
                remaining -= k;
                if (literal) cursor += k;
            } else {
                // The run's last unit, after which its next control unit follows.
                T* at = literal ? cursor + (k - 1) : cursor;
                const uint32_t c = uint32_t(at[1]);
                remaining = int32_t(c & ~kLiteralBit);
                literal = (c & kLiteralBit) ? 1 : 0;
                cursor = at + 2;
            }
        }
    }

    int32_t width = 0;
    int32_t height = 0;
    int32_t coded = 0;
    T* cursor = nullptr;
    int32_t literal = 0;
    int32_t remaining = 0;

protected:
    // Rows are read through `rows(y)`, which returns something indexable by column.

    // Walks one row with the coder's run choice, calling visit(repeat, p, n) per run;
    // stops early when visit answers false. Answers false when stopped.
    template <class Row, class Visit>
    static bool WalkRow(const Row& row, int32_t w, Visit&& visit) {
        int32_t p = 0;
        while (p < w) {
            int32_t n = 1;
            bool repeat = false;
            if (p == w - 1) {
                n = 1;
            } else if (Match(row[p + 1], row[p])) {
                const T first = row[p];
                n = 2;
                while (n < kMaxRun && p + n < w && Match(row[p + n], first)) ++n;
                repeat = true;
            } else {
                while (n < w - p && n < kMaxRun && !Match(row[p + n], row[p + n - 1])) ++n;
            }
            if (!visit(repeat, p, n)) return false;
            p += n;
        }
        return true;
    }

    // Units the coded form needs, spare unit included, or the raw size when coding
    // does not save more than ten units or the image is smaller than 9 x 9.
    template <class Rows>
    static int32_t EstimateFrom(const Rows& rows, int32_t w, int32_t h) {
        const int64_t raw = int64_t(w) * h;
        if (w < 9 || h < 9) return int32_t(raw);
        int64_t sum = kTableUnits * h;
        if (sum >= raw - 4) return int32_t(raw);
        for (int32_t y = 0; y < h; ++y) {
            const bool whole = WalkRow(rows(y), w, [&](bool repeat, int32_t, int32_t n) {
                sum += repeat ? 2 : 1 + int64_t(n);
                return sum < raw - 1;
            });
            if (!whole || sum >= raw - 4) return int32_t(raw);
        }
        return sum >= raw - 10 ? int32_t(raw) : int32_t(sum + 1);
    }

    // Raw or coded, whichever the estimate and the 80 % rule choose.
    template <class Rows>
    zResult EncodeFrom(const Rows& rows, int32_t w, int32_t h) {
        // A failed encode leaves an empty raw block, never a form that readers misjudge.
        coded = 0;
        width = 0;
        height = 0;
        const int32_t estimate = EstimateFrom(rows, w, h);
        const int64_t raw = int64_t(w) * h;
        const int64_t threshold = std::llround(float(raw) * 0.8f);
        if (threshold <= estimate) {
            if (!this->Resize(uint32_t(raw), 1)) return kOutOfMemory;
            T* out = this->data;
            for (int32_t y = 0; y < h; ++y) {
                const auto row = rows(y);
                for (int32_t x = 0; x < w; ++x) *out++ = row[x];
            }
            width = w;
            height = h;
            return kSuccess;
        }
        if (!this->Resize(uint32_t(estimate), 1)) return kOutOfMemory;
        width = w;
        height = h;
        const zResult result = EncodeRowsFrom(rows, w, h);
        if (result != kSuccess) {
            width = 0;
            height = 0;
        }
        return result;
    }

    // Writes the coded form into the block as it is sized; 6 when a run would not fit.
    template <class Rows>
    zResult EncodeRowsFrom(const Rows& rows, int32_t w, int32_t h) {
        const uint64_t size = this->count;
        if (uint64_t(kTableUnits) * uint64_t(h) > size) return kBadParameter;
        T* d = this->data;
        uint64_t at = uint64_t(kTableUnits) * uint64_t(h);
        for (int32_t y = 0; y < h; ++y) {
            SetTableEntry(y, at);
            const auto row = rows(y);
            const bool whole = WalkRow(row, w, [&](bool repeat, int32_t p, int32_t n) {
                const uint64_t need = repeat ? 2 : uint64_t(n) + 1;
                if (at + need > size) return false;
                if (repeat) {
                    d[at] = T(uint32_t(n));
                    d[at + 1] = row[p];
                } else {
                    d[at] = T(kLiteralBit | uint32_t(n));
                    for (int32_t i = 0; i < n; ++i) d[at + 1 + i] = row[p + i];
                }
                at += need;
                return true;
            });
            if (!whole) return kBadParameter;
        }
        coded = 1;
        return kSuccess;
    }

private:
    uint64_t TableEntry(int32_t y) const {
        if constexpr (kBytes) {
            uint32_t offset;
            std::memcpy(&offset, this->data + 4 * int64_t(y), 4);
            return offset;
        } else {
            return this->data[y];
        }
    }
    void SetTableEntry(int32_t y, uint64_t at) {
        const uint32_t offset = uint32_t(at);
        if constexpr (kBytes) {
            std::memcpy(this->data + 4 * int64_t(y), &offset, 4);
        } else {
            this->data[y] = offset;
        }
    }
};
