// The stored planes of a cell map: one field of every cell per record, rows raw or
// run-length coded, moved through a memory window of a few rows at a time.

#include <algorithm>
#include <type_traits>

#include "app/paint/map/CPaintCellMap.h"
#include "app/paint/map/CPaintCellNav.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/stream/zCStream.h"

namespace {

constexpr int32_t kElementBytes[CPaintCellMap::kPlaneCount] = {4, 2, 2, 1, 1};
constexpr uint32_t kLiteralFlag = 0x80000000u;
constexpr int32_t kHeaderBytes = 16;

bool ValidPlane(int32_t plane) { return plane >= 0 && plane < CPaintCellMap::kPlaneCount; }

// One field of a cell, fixed at compile time so that the row loops carry no choice.
template <int32_t P>
struct Plane;
template <>
struct Plane<0> {
    static uint32_t Get(const CPaintCell& c) { return c.colour; }
    static void Set(CPaintCell& c, uint32_t v) { c.colour = v; }
    // Every transparent colour equals every other.
    static bool Same(uint32_t earlier, uint32_t later) {
        return (earlier >> 24) != 0 ? earlier == later : (later >> 24) == 0;
    }
};
template <>
struct Plane<1> {
    static uint32_t Get(const CPaintCell& c) { return c.amount; }
    static void Set(CPaintCell& c, uint32_t v) { c.amount = static_cast<uint16_t>(v); }
    static bool Same(uint32_t a, uint32_t b) { return a == b; }
};
template <>
struct Plane<2> {
    static uint32_t Get(const CPaintCell& c) { return c.wetness; }
    static void Set(CPaintCell& c, uint32_t v) { c.wetness = static_cast<uint16_t>(v); }
    static bool Same(uint32_t a, uint32_t b) { return a == b; }
};
template <>
struct Plane<3> {
    static uint32_t Get(const CPaintCell& c) { return c.gloss; }
    static void Set(CPaintCell& c, uint32_t v) { c.gloss = static_cast<uint8_t>(v); }
    static bool Same(uint32_t a, uint32_t b) { return a == b; }
};
template <>
struct Plane<4> {
    static uint32_t Get(const CPaintCell& c) { return c.sheen; }
    static void Set(CPaintCell& c, uint32_t v) { c.sheen = static_cast<uint8_t>(v); }
    static bool Same(uint32_t a, uint32_t b) { return a == b; }
};

// Calls f with the plane as a compile-time constant; the plane must be valid.
template <class F>
auto WithPlane(int32_t plane, F f) {
    switch (plane) {
        case 0: return f(std::integral_constant<int32_t, 0>{});
        case 1: return f(std::integral_constant<int32_t, 1>{});
        case 2: return f(std::integral_constant<int32_t, 2>{});
        case 3: return f(std::integral_constant<int32_t, 3>{});
        default: return f(std::integral_constant<int32_t, 4>{});
    }
}

// The element of a cell the navigator hands out (a missing cell is empty: 0).
template <int32_t P>
uint32_t ElementOf(const CPaintCell* cell) {
    return cell ? Plane<P>::Get(*cell) : 0;
}

uint32_t LoadElement(const uint8_t* p, int32_t bytes) {
    uint32_t v = 0;
    for (int32_t i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

template <int32_t P>
int32_t CountRepeat(CPaintCellNav& nav, int32_t x, int32_t width) {
    if (x == width - 1) return 1;
    const uint32_t first = ElementOf<P>(nav.Next(1));
    int32_t count = 1;
    while (x + count < width) {
        const int32_t n = std::min(nav.SpanInTile(), width - x - count);
        const CPaintCell* cells = nav.NextSpan(n, 1);
        int32_t same = 0;
        if (cells) {
            while (same < n && Plane<P>::Same(first, Plane<P>::Get(cells[same]))) ++same;
        } else if (Plane<P>::Same(first, 0)) {
            same = n;
        }
        count += same;
        if (same < n) break;
    }
    return count;
}

template <int32_t P>
int32_t CountLiteral(CPaintCellNav& nav, int32_t x, int32_t width) {
    int32_t count = 1;
    uint32_t previous = ElementOf<P>(nav.Next(1));
    while (x < width - 1) {
        const int32_t n = std::min(nav.SpanInTile(), width - 1 - x);
        const CPaintCell* cells = nav.NextSpan(n, 1);
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t next = cells ? Plane<P>::Get(cells[i]) : 0;
            if (Plane<P>::Same(previous, next)) return count;
            ++count;
            ++x;
            previous = next;
        }
    }
    return count;
}

// Gathers little-endian values and hands them to the stream in blocks.
class ByteSink {
public:
    explicit ByteSink(zCStream* stream) : stream_(stream) {}

    void Put(uint32_t value, int32_t bytes) {
        if (used_ > kSize - 4) (void)Flush();  // a failure is kept and reported by the last Flush
        for (int32_t i = 0; i < bytes; ++i) buffer_[used_ + i] = static_cast<uint8_t>(value >> (8 * i));
        used_ += bytes;
    }

    zResult Flush() {
        if (result_ == kSuccess && used_ > 0) result_ = stream_->WriteBytes(buffer_, used_);
        used_ = 0;
        return result_;
    }

private:
    static constexpr int32_t kSize = 8192;
    zCStream* stream_;
    zResult result_ = kSuccess;
    int32_t used_ = 0;
    uint8_t buffer_[kSize];
};

// The elements of the next `count` cells of the navigator's row.
template <int32_t P>
void PutElements(CPaintCellNav& nav, int32_t count, ByteSink& sink) {
    constexpr int32_t e = kElementBytes[P];
    while (count > 0) {
        const int32_t n = std::min(nav.SpanInTile(), count);
        const CPaintCell* cells = nav.NextSpan(n, 1);
        for (int32_t i = 0; i < n; ++i) sink.Put(cells ? Plane<P>::Get(cells[i]) : 0, e);
        count -= n;
    }
}

// Walks one row's runs as the writer codes them: visit.Repeat(count, element) for a
// repeat run, visit.Literal(nav, count) for a literal run with the navigator on its
// first cell. A visitor answering false stops the walk, which then answers false.
template <int32_t P, class Visitor>
bool CodeRow(CPaintCellNav& nav, int32_t width, int32_t row, Visitor& visit) {
    int32_t x = 0;
    while (x < width) {
        nav.MoveTo(x, row);
        const uint32_t first = ElementOf<P>(nav.GetCell());
        const int32_t n = CountRepeat<P>(nav, x, width);
        if (n >= 2) {
            if (!visit.Repeat(n, first)) return false;
            x += n;
            continue;
        }
        nav.MoveTo(x, row);
        const int32_t m = CountLiteral<P>(nav, x, width);
        nav.MoveTo(x, row);
        if (!visit.Literal(nav, m)) return false;
        x += m;
    }
    return true;
}

// Writes `count` elements read from p into the next cells, as WriteField would, a
// tile row at a time where the cells are held.
template <int32_t P>
void WriteElements(CPaintCellNav& nav, const uint8_t* p, int32_t count) {
    constexpr int32_t e = kElementBytes[P];
    while (count > 0) {
        const int32_t held = std::min(nav.HeldSpan(), count);
        if (held > 0) {
            CPaintCell* cells = nav.GetCell();
            for (int32_t i = 0; i < held; ++i, p += e) Plane<P>::Set(cells[i], LoadElement(p, e));
            nav.SkipHeld(held);
            count -= held;
        } else {
            nav.WriteField(LoadElement(p, e), P);
            p += e;
            --count;
        }
    }
}

// `count` WriteField calls of one value, a tile row at a time where the cells are held;
// a value that makes no tile passes over the rest of a missing tile's row at once.
template <int32_t P>
void WriteRepeat(CPaintCellNav& nav, uint32_t value, uint32_t count) {
    const bool makesTiles = value != 0 && (P != 0 || (value >> 24) != 0);
    while (count > 0) {
        const uint32_t held = std::min<uint32_t>(static_cast<uint32_t>(nav.HeldSpan()), count);
        if (held > 0) {
            CPaintCell* cells = nav.GetCell();
            for (uint32_t i = 0; i < held; ++i) Plane<P>::Set(cells[i], value);
            nav.SkipHeld(static_cast<int32_t>(held));
            count -= held;
        } else if (!makesTiles && nav.remaining >= 0) {
            const uint32_t missing = std::min<uint32_t>(static_cast<uint32_t>(nav.remaining) + 1, count);
            nav.NextSpan(static_cast<int32_t>(missing), 1);
            count -= missing;
        } else {
            nav.WriteField(value, P);
            --count;
        }
    }
}

// The window rows move through: 48 bytes per column (8 rows at a time), else 24 (4
// rows), else 12 (2 rows).
zResult PrepareWindow(CMemBlock& window, int32_t width, int32_t& rowsPerPass) {
    static constexpr struct {
        int64_t bytesPerColumn;
        int32_t rows;
    } kTries[] = {{48, 8}, {24, 4}, {12, 2}};
    for (const auto& attempt : kTries) {
        // A few bytes at least, so that even a map 0 cells wide has a window.
        const int64_t bytes = std::max<int64_t>(attempt.bytesPerColumn * width, 64);
        if (bytes <= INT32_MAX && window.Resize(static_cast<uint32_t>(bytes), 0)) {
            rowsPerPass = attempt.rows;
            return kSuccess;
        }
    }
    return kOutOfMemory;
}

}  // namespace

int32_t CPaintCellMap::CountRepeatRun(CPaintCellNav& nav, int32_t x, int32_t width, int32_t plane) {
    if (!ValidPlane(plane)) return 1;
    return WithPlane(plane, [&](auto p) { return CountRepeat<p()>(nav, x, width); });
}

int32_t CPaintCellMap::CountLiteralRun(CPaintCellNav& nav, int32_t x, int32_t width, int32_t plane) {
    if (!ValidPlane(plane)) return 1;
    return WithPlane(plane, [&](auto p) { return CountLiteral<p()>(nav, x, width); });
}

int64_t CPaintCellMap::MeasurePlane(int32_t plane, int32_t& runLength) {
    const int32_t width = Width();
    const int32_t height = Height();
    runLength = 0;
    // No record is written for a plane that does not exist.
    if (!ValidPlane(plane)) return 0;
    const int64_t e = kElementBytes[plane];
    const int64_t raw = int64_t{width} * height * e;
    if (width <= 8 || height <= 8 || raw <= kHeaderBytes) return raw + kHeaderBytes;

    struct Measure {
        int64_t size, raw, e;
        bool Repeat(int32_t, uint32_t) {
            if (size >= raw - 2) return false;
            size += e + 4;
            return true;
        }
        bool Literal(CPaintCellNav&, int32_t m) {
            if (size >= raw - e * m - 2) return false;
            size += 4 + e * m;
            return true;
        }
    } measure{kHeaderBytes, raw, e};

    CPaintCellNav nav(this);
    for (int32_t row = 0; row < height; ++row) {
        if (measure.size >= raw - e) return raw + kHeaderBytes;
        const bool whole = WithPlane(plane, [&](auto p) { return CodeRow<p()>(nav, width, row, measure); });
        if (!whole) return raw + kHeaderBytes;
    }
    if (measure.size >= raw - 10) return raw + kHeaderBytes;
    runLength = 1;
    return measure.size;
}

zResult CPaintCellMap::WritePlanes(zCStream* stream, CPaintCellNav& nav, int32_t plane, int32_t width,
                                   int32_t firstRow, int32_t rows, int32_t raw) {
    if (!stream || !ValidPlane(plane)) return kBadParameter;
    ByteSink sink(stream);
    WithPlane(plane, [&](auto p) {
        constexpr int32_t P = p();
        struct Writer {
            ByteSink& sink;
            bool Repeat(int32_t n, uint32_t element) {
                sink.Put(static_cast<uint32_t>(n), 4);
                sink.Put(element, kElementBytes[P]);
                return true;
            }
            bool Literal(CPaintCellNav& at, int32_t m) {
                sink.Put(static_cast<uint32_t>(m) | kLiteralFlag, 4);
                PutElements<P>(at, m, sink);
                return true;
            }
        } writer{sink};
        for (int32_t row = firstRow; row < firstRow + rows; ++row) {
            if (raw) {
                nav.MoveTo(0, row);
                PutElements<P>(nav, width, sink);
            } else {
                CodeRow<P>(nav, width, row, writer);
            }
        }
        return 0;
    });
    return sink.Flush();
}

zResult CPaintCellMap::WritePlane(zCStream* stream, int32_t plane, int32_t raw) {
    if (!stream || !ValidPlane(plane)) return kBadParameter;
    const int32_t width = Width();
    const int32_t height = Height();
    zResult result = stream->WriteI32(width);
    if (result == kSuccess) result = stream->WriteI32(height);
    if (result == kSuccess) result = stream->WriteI32(plane);
    if (result == kSuccess) result = stream->WriteBool(raw ? 0 : 1);
    if (result != kSuccess) return result;

    CMemBlock window;
    int32_t rowsPerPass = 0;
    result = PrepareWindow(window, width, rowsPerPass);
    if (result != kSuccess) return result;
    CPaintCellNav nav(this);
    int32_t row = 0;
    const auto pass = [&](int32_t rows) {
        zCMemFile memory(&window);
        zResult r = WritePlanes(&memory, nav, plane, width, row, rows, raw);
        const int64_t bytes = memory.Tell();
        if (r == kSuccess && bytes > INT32_MAX) r = kOutOfMemory;
        if (r == kSuccess && bytes > 0) r = stream->WriteBytes(window.data, static_cast<int32_t>(bytes));
        row += rows;
        return r;
    };
    while (result == kSuccess && height - row >= rowsPerPass) result = pass(rowsPerPass);
    while (result == kSuccess && row < height) result = pass(1);
    return result;
}

zResult CPaintCellMap::ReadPlanesRaw(zCStream* stream, zCMemFile& memory, CPaintCellNav& nav,
                                     int32_t plane, int32_t width, int32_t firstRow, int32_t rows) {
    if (!stream || !ValidPlane(plane) || !memory.GetBlock()) return kBadParameter;
    const int32_t e = kElementBytes[plane];
    const int64_t bytes = int64_t{rows} * width * e;
    if (bytes <= 0) return kSuccess;
    CMemBlock& block = *memory.GetBlock();
    if (bytes > block.count && (bytes > INT32_MAX || !block.Resize(static_cast<uint32_t>(bytes), 0))) {
        return kOutOfMemory;
    }
    zResult result = memory.Rewind();
    if (result != kSuccess) return result;
    const int64_t before = stream->Tell();
    result = stream->ReadBytes(block.data, static_cast<int32_t>(bytes));
    if (result != kSuccess) return result;
    // A record cut short is refused, not taken with rows left as they were.
    if (stream->Tell() - before != bytes) return kStreamError;
    const uint8_t* bytesAt = block.data;
    // A record wider or taller than the map keeps only the map's part.
    const int32_t kept = std::min(width, nav.width);
    WithPlane(plane, [&](auto p) {
        for (int32_t row = firstRow; row < firstRow + rows && row < nav.height; ++row, bytesAt += int64_t{width} * e) {
            nav.MoveTo(0, row);
            WriteElements<p()>(nav, bytesAt, kept);
        }
        return 0;
    });
    return kSuccess;
}

namespace {

// Decodes the whole run-length rows of a record `width` cells wide that the memory
// stream holds, from `row` up to (not including) `rows`, as ReadPlanes does; cells
// beyond the navigator's map are decoded past and not kept. `limit` is the most cells
// the record's runs may cover.
zResult DecodeRuns(zCMemFile& memory, CPaintCellNav& nav, int32_t plane, int64_t width, int32_t rows,
                   int64_t limit, int32_t& row, int64_t& consumed) {
    const int32_t e = kElementBytes[plane];
    const uint8_t* data = memory.GetBlock()->data;
    const int64_t end = memory.GetSize();
    int64_t at = memory.Tell();
    consumed = at;
    if (!data || at < 0) return kSuccess;
    int64_t total = 0;
    // A row whose runs or elements run past the end of the data is left undecoded;
    // the caller reads it again from the next window.
    const bool rowsDone = WithPlane(plane, [&](auto p) {
        constexpr int32_t P = p();
        while (row < rows) {
            consumed = at;
            const int64_t kept = row < nav.height ? std::min<int64_t>(width, nav.width) : 0;
            if (kept > 0) nav.MoveTo(0, row);
            int64_t x = 0;
            while (x < width) {
                if (end - at < 4) return true;
                const uint32_t count = LoadElement(data + at, 4);
                at += 4;
                const int64_t from = x;
                if ((count & kLiteralFlag) == 0) {
                    total += count;
                    if (total > limit || x + count > width) return false;
                    x += count;
                    if (end - at < e) return true;
                    const uint32_t element = LoadElement(data + at, e);
                    at += e;
                    if (from < kept)
                        WriteRepeat<P>(nav, element, static_cast<uint32_t>(std::min<int64_t>(count, kept - from)));
                } else {
                    const int64_t m = count & ~kLiteralFlag;
                    total += m;
                    if (total > limit) return false;
                    x += m;
                    if (x > width) return false;
                    const int64_t present = std::min(m, (end - at) / e);
                    if (from < kept)
                        WriteElements<P>(nav, data + at, static_cast<int32_t>(std::min(present, kept - from)));
                    at += present * e;
                    if (present < m) return true;
                }
            }
            ++row;
        }
        consumed = at;
        return true;
    });
    if (!rowsDone) return kStreamError;
    (void)memory.Seek(consumed);  // back to a position already read from
    return kSuccess;
}

}  // namespace

zResult CPaintCellMap::ReadPlanes(zCMemFile& memory, CPaintCellNav& nav, int32_t plane, int32_t& row,
                                  int64_t& consumed) {
    if (!ValidPlane(plane) || !memory.GetBlock()) return kBadParameter;
    const int64_t width = nav.width;
    return DecodeRuns(memory, nav, plane, width, nav.height, width * std::max(nav.height, 0), row, consumed);
}

zResult CPaintCellMap::ReadPlane(zCStream* stream, int32_t plane, int32_t resize) {
    if (!stream) return kBadParameter;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stored = 0;
    int32_t runLength = 0;
    zResult result = stream->ReadI32(&width);
    if (result == kSuccess) result = stream->ReadI32(&height);
    if (result == kSuccess) result = stream->ReadI32(&stored);
    if (result == kSuccess) result = stream->ReadBool(&runLength);
    if (result != kSuccess) return result;
    // The whole header is judged before the map is touched: a foreign record never
    // re-sizes (and so empties) the map.
    if (width < 0 || height < 0 || width > kMaxPlaneSide || height > kMaxPlaneSide) return kStreamError;
    if (stored != plane || !ValidPlane(stored)) return kStreamError;
    const bool cut = resize == kCutToMap;
    if (cut) {
        if (!sized) return kStreamError;
    } else if (resize) {
        result = SetSize(width, height);
        if (result != kSuccess) return result;
    } else if (!sized || width != Width() || height != Height()) {
        return kStreamError;
    }
    // Rows of no cells take no bytes in either coding.
    if (width == 0 || height == 0) return kSuccess;
    // Rows below the map's are not decoded at all when the record is cut to it.
    const int32_t rows = cut ? std::min(height, Height()) : height;
    const int64_t recordStart = stream->Tell();

    CMemBlock window;
    int32_t rowsPerPass = 0;
    result = PrepareWindow(window, width, rowsPerPass);
    if (result != kSuccess) return result;
    CPaintCellNav nav(this);

    if (!runLength) {
        zCMemFile memory(&window);
        int32_t row = 0;
        while (result == kSuccess && rows - row >= rowsPerPass) {
            result = ReadPlanesRaw(stream, memory, nav, plane, width, row, rowsPerPass);
            row += rowsPerPass;
        }
        while (result == kSuccess && row < rows) {
            result = ReadPlanesRaw(stream, memory, nav, plane, width, row, 1);
            ++row;
        }
        // The rows passed over end where the record says.
        if (result == kSuccess && rows < height)
            result = stream->Seek(recordStart + int64_t{width} * height * kElementBytes[plane]);
        // A cell that found no tile leaves the plane short.
        if (result == kSuccess && nav.dropped) result = kOutOfMemory;
        return result;
    }

    int64_t position = stream->Tell();
    const int32_t capacity = static_cast<int32_t>(window.count);
    int32_t row = 0;
    while (row < rows) {
        result = stream->Seek(position);
        if (result != kSuccess) return result;
        // Reading at the end of the stream reports 16: the record was cut short.
        result = stream->ReadBytes(window.data, capacity);
        if (result != kSuccess) return result;
        const int64_t got = stream->Tell() - position;
        if (got <= 0 || got > capacity) return kStreamError;
        const bool shortRead = got < capacity;
        // The memory stream's length is its block's: a short read shrinks the block.
        if (shortRead && !window.Resize(static_cast<uint32_t>(got), 0)) return kOutOfMemory;
        zCMemFile memory(&window);
        int64_t consumed = 0;
        result = cut ? DecodeRuns(memory, nav, plane, width, rows, int64_t{width} * height, row, consumed)
                     : ReadPlanes(memory, nav, plane, row, consumed);
        if (result != kSuccess) return result;
        if (consumed <= 0) return kStreamError;
        position += consumed;
        if (shortRead) break;
    }
    result = stream->Seek(position);
    if (result != kSuccess) return result;
    // Rows left undecoded mean the record ended early.
    if (row < rows) return kStreamError;
    return nav.dropped ? kOutOfMemory : kSuccess;
}
