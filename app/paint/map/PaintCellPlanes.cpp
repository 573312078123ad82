// The stored planes of a cell map: one field of every cell per record, rows raw or
// run-length coded, moved through a memory window of a few rows at a time.

#include <algorithm>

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

const CPaintCell kEmptyCell{};

const CPaintCell& OrEmpty(const CPaintCell* cell) { return cell ? *cell : kEmptyCell; }

uint32_t Element(const CPaintCell& c, int32_t plane) {
    switch (plane) {
        case 0: return c.colour;
        case 1: return c.amount;
        case 2: return c.wetness;
        case 3: return c.gloss;
        default: return c.sheen;
    }
}

// Equality of the coder: every transparent colour equals every other.
bool SameElement(const CPaintCell& earlier, const CPaintCell& later, int32_t plane) {
    if (plane == 0) {
        return (earlier.colour >> 24) != 0 ? earlier.colour == later.colour : (later.colour >> 24) == 0;
    }
    return Element(earlier, plane) == Element(later, plane);
}

uint32_t LoadElement(const uint8_t* p, int32_t bytes) {
    uint32_t v = 0;
    for (int32_t i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Gathers little-endian values and hands them to the stream in blocks.
class ByteSink {
public:
    explicit ByteSink(zCStream* stream) : stream_(stream) {}

    void Put(uint32_t value, int32_t bytes) {
        if (used_ > kSize - 4) Flush();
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

// Walks one row's runs as the writer codes them: visit.Repeat(count, element) for a
// repeat run, visit.Literal(nav, count) for a literal run with the navigator on its
// first cell. A visitor answering false stops the walk, which then answers false.
template <class Visitor>
bool CodeRow(CPaintCellNav& nav, int32_t plane, int32_t width, int32_t row, Visitor& visit) {
    int32_t x = 0;
    while (x < width) {
        nav.MoveTo(x, row);
        const uint32_t first = Element(OrEmpty(nav.GetCell()), plane);
        const int32_t n = CPaintCellMap::CountRepeatRun(nav, x, width, plane);
        if (n >= 2) {
            if (!visit.Repeat(n, first)) return false;
            x += n;
            continue;
        }
        nav.MoveTo(x, row);
        const int32_t m = CPaintCellMap::CountLiteralRun(nav, x, width, plane);
        nav.MoveTo(x, row);
        if (!visit.Literal(nav, m)) return false;
        x += m;
    }
    return true;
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
    if (x == width - 1) return 1;
    const CPaintCell first = OrEmpty(nav.Next(1));
    int32_t count = 1;
    while (x + count < width && SameElement(first, OrEmpty(nav.Next(1)), plane)) ++count;
    return count;
}

int32_t CPaintCellMap::CountLiteralRun(CPaintCellNav& nav, int32_t x, int32_t width, int32_t plane) {
    int32_t count = 1;
    CPaintCell previous = OrEmpty(nav.Next(1));
    while (x < width - 1) {
        const CPaintCell next = OrEmpty(nav.Next(1));
        if (SameElement(previous, next, plane)) break;
        ++count;
        ++x;
        previous = next;
    }
    return count;
}

int64_t CPaintCellMap::MeasurePlane(int32_t plane, int32_t& runLength) {
    const int32_t width = Width();
    const int32_t height = Height();
    const int64_t e = kElementBytes[ValidPlane(plane) ? plane : 0];
    const int64_t raw = int64_t{width} * height * e;
    runLength = 0;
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
        if (!CodeRow(nav, plane, width, row, measure)) return raw + kHeaderBytes;
    }
    if (measure.size >= raw - 10) return raw + kHeaderBytes;
    runLength = 1;
    return measure.size;
}

zResult CPaintCellMap::WritePlanes(zCStream* stream, CPaintCellNav& nav, int32_t plane, int32_t width,
                                   int32_t firstRow, int32_t rows, int32_t raw) {
    if (!stream || !ValidPlane(plane)) return kBadParameter;
    const int32_t e = kElementBytes[plane];
    ByteSink sink(stream);

    struct Writer {
        ByteSink& sink;
        int32_t plane, e;
        bool Repeat(int32_t n, uint32_t element) {
            sink.Put(static_cast<uint32_t>(n), 4);
            sink.Put(element, e);
            return true;
        }
        bool Literal(CPaintCellNav& at, int32_t m) {
            sink.Put(static_cast<uint32_t>(m) | kLiteralFlag, 4);
            for (int32_t i = 0; i < m; ++i) sink.Put(Element(OrEmpty(at.Next(1)), plane), e);
            return true;
        }
    } writer{sink, plane, e};

    for (int32_t row = firstRow; row < firstRow + rows; ++row) {
        if (raw) {
            nav.MoveTo(0, row);
            for (int32_t x = 0; x < width; ++x) sink.Put(Element(OrEmpty(nav.Next(1)), plane), e);
        } else {
            CodeRow(nav, plane, width, row, writer);
        }
    }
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
    const uint8_t* p = block.data;
    for (int32_t row = firstRow; row < firstRow + rows; ++row) {
        nav.MoveTo(0, row);
        for (int32_t x = 0; x < width; ++x, p += e) nav.WriteField(LoadElement(p, e), plane);
    }
    return kSuccess;
}

zResult CPaintCellMap::ReadPlanes(zCMemFile& memory, CPaintCellNav& nav, int32_t plane, int32_t& row,
                                  int64_t& consumed) {
    if (!ValidPlane(plane) || !memory.GetBlock()) return kBadParameter;
    const int32_t e = kElementBytes[plane];
    const uint8_t* data = memory.GetBlock()->data;
    const int64_t end = memory.GetSize();
    int64_t at = memory.Tell();
    consumed = at;
    if (!data || at < 0) return kSuccess;
    const int64_t width = nav.width;
    const int64_t limit = width * std::max(nav.height, 0);
    int64_t total = 0;
    // A row whose runs or elements run past the end of the data is left undecoded;
    // the caller reads it again from the next window.
    while (row < nav.height) {
        consumed = at;
        nav.MoveTo(0, row);
        int64_t x = 0;
        while (x < width) {
            if (end - at < 4) return kSuccess;
            const uint32_t count = LoadElement(data + at, 4);
            at += 4;
            if ((count & kLiteralFlag) == 0) {
                total += count;
                if (total > limit || x + count > width) return kStreamError;
                x += count;
                if (end - at < e) return kSuccess;
                const uint32_t element = LoadElement(data + at, e);
                at += e;
                for (uint32_t i = 0; i < count; ++i) nav.WriteField(element, plane);
            } else {
                const uint32_t m = count & ~kLiteralFlag;
                total += m;
                if (total > limit) return kStreamError;
                x += m;
                if (x > width) return kStreamError;
                for (uint32_t i = 0; i < m; ++i) {
                    if (end - at < e) return kSuccess;
                    nav.WriteField(LoadElement(data + at, e), plane);
                    at += e;
                }
            }
        }
        ++row;
    }
    consumed = at;
    memory.Seek(at);
    return kSuccess;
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
    if (resize) {
        result = SetSize(width, height);
        if (result != kSuccess) return result;
    } else if (!sized || width != Width() || height != Height()) {
        return kStreamError;
    }
    // Rows of no cells take no bytes in either coding.
    if (width == 0 || height == 0) return kSuccess;

    CMemBlock window;
    int32_t rowsPerPass = 0;
    result = PrepareWindow(window, width, rowsPerPass);
    if (result != kSuccess) return result;
    CPaintCellNav nav(this);

    if (!runLength) {
        zCMemFile memory(&window);
        int32_t row = 0;
        while (result == kSuccess && height - row >= rowsPerPass) {
            result = ReadPlanesRaw(stream, memory, nav, plane, width, row, rowsPerPass);
            row += rowsPerPass;
        }
        while (result == kSuccess && row < height) {
            result = ReadPlanesRaw(stream, memory, nav, plane, width, row, 1);
            ++row;
        }
        return result;
    }

    int64_t position = stream->Tell();
    const int32_t capacity = static_cast<int32_t>(window.count);
    int32_t row = 0;
    while (row < height) {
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
        result = ReadPlanes(memory, nav, plane, row, consumed);
        if (result != kSuccess) return result;
        if (consumed <= 0) return kStreamError;
        position += consumed;
        if (shortRead) break;
    }
    result = stream->Seek(position);
    if (result != kSuccess) return result;
    // Rows left undecoded mean the record ended early.
    return row < height ? kStreamError : kSuccess;
}
