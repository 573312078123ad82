/*
 * Pins down the byte form of a paint cell map's planes, each plane being one field of the cells,
 * and checks that reading undoes writing. A record is a 16-byte header of width, height, plane and
 * run-length flag, then the rows, either raw or coded as repeats and literals. Expected bytes are
 * built by hand and compared with what WritePlane puts into a memory stream, and MeasurePlane must
 * foretell both size and coding. The reading tests rewind such streams and hand them to ReadPlane,
 * damaged ones included.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/paint/map/CPaintCellMap.h"
#include "app/paint/map/CPaintCellNav.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/base/CMemBlock.h"
#include "tests/app/paint/PaintCellFixtures.h"

namespace {

using namespace painttest;
using Bytes = std::vector<uint8_t>;

// Little-endian byte strings, built in a line.
struct Le {
    Bytes bytes;
    Le& U32(uint32_t v) { return Put(v, 4); }
    Le& U16(uint32_t v) { return Put(v, 2); }
    Le& U8(uint32_t v) { return Put(v, 1); }
    // Appends the low n bytes of v, lowest first: Put(0x1234, 2) adds 0x34, 0x12. Higher bits are
    // dropped silently.
    Le& Put(uint32_t v, int n) {
        for (int i = 0; i < n; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    // Signed arguments keep their two's complement bits, so a width of -9 becomes 0xFFFFFFF7 and
    // the refusal tests can forge negative headers.
    Le& Header(int32_t w, int32_t h, int32_t plane, int32_t runLength) {
        return U32(w).U32(h).U32(plane).U32(runLength);
    }
    Le& Repeat(uint32_t n) { return U32(n); }
    // The top bit marks a literal and the rest counts the values that must follow: Literal(3) is
    // 0x80000003 and three values.
    Le& Literal(uint32_t m) { return U32(m | 0x80000000u); }
};

Bytes StreamBytes(zCMemFile& stream) {
    const auto* data = stream.GetBlock()->data;
    return Bytes(data, data + stream.GetSize());
}

// Leaves the stream at its first byte, because the reads under test begin at the current position.
void Fill(zCMemFile& stream, const Bytes& bytes) {
    if (!bytes.empty()) { EXPECT_EQ(kSuccess, stream.WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()))); }
    EXPECT_EQ(kSuccess, stream.Rewind());
}

// raw is the inverse of the runLength flag from MeasurePlane: 1 asks for plain rows. A failed
// write is only an EXPECT, so the caller still gets bytes to compare.
Bytes Written(CPaintCellMap& map, int32_t plane, int32_t raw) {
    zCMemFile stream;
    EXPECT_EQ(map.WritePlane(&stream, plane, raw), kSuccess);
    return StreamBytes(stream);
}

uint32_t Field(const CPaintCell& c, int32_t plane) {
    switch (plane) {
        case 0: return c.colour;
        case 1: return c.amount;
        case 2: return c.wetness;
        case 3: return c.gloss;
        default: return c.sheen;
    }
}

TEST(PlaneBytes, SmallMapsAreRaw) {
    CPaintCellMap map(3, 2);
    CellAt(map, 0, 0) = Cell(0xFF000000, 0x1234);
    CellAt(map, 2, 1) = Cell(0xFF000000, 0xBEEF);
    int32_t runLength = 1;
    EXPECT_EQ(map.MeasurePlane(1, runLength), 16 + 12);
    EXPECT_EQ(runLength, 0);
    const Bytes expected = Le().Header(3, 2, 1, 0).U16(0x1234).U16(0).U16(0).U16(0).U16(0).U16(0xBEEF).bytes;
    EXPECT_EQ(Written(map, 1, 1), expected);
}

TEST(PlaneBytes, RunLengthRowsCodeRepeatsAndLiterals) {
    CPaintCellMap map(16, 9);
    const uint8_t row0[16] = {1, 2, 2, 3, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
    for (int32_t x = 0; x < 16; ++x) {
        CellAt(map, x, 0).gloss = row0[x];
        CellAt(map, x, 1).gloss = x == 15 ? 9 : 7;
    }
    Le expected;
    expected.Header(16, 9, 3, 1);
    // 1 2 | 2 3 5 | 5 x 11: literals end with the first cell of an equal pair.
    expected.Literal(2).U8(1).U8(2).Literal(3).U8(2).U8(3).U8(5).Repeat(11).U8(5);
    // A last cell that differs is a literal of one.
    expected.Repeat(15).U8(7).Literal(1).U8(9);
    // Rows that were never painted are coded too, each as one repeat of zero in 4 + 1 bytes.
    for (int32_t row = 2; row < 9; ++row) expected.Repeat(16).U8(0);
    int32_t runLength = 0;
    EXPECT_EQ(map.MeasurePlane(3, runLength), static_cast<int64_t>(expected.bytes.size()));
    EXPECT_EQ(runLength, 1);
    EXPECT_EQ(Written(map, 3, 0), expected.bytes);
}

// Row 0 splits as 10 20 | 20 30 40 | 40 40 | 50 60, which makes 2 + 3 + 2 + 2 = 9 cells. The three
// 40s give their first cell to the literal before them, leaving a repeat of two.
TEST(PlaneBytes, EqualPairStartsTheNextLiteral) {
    CPaintCellMap map(9, 9);
    const uint16_t row0[9] = {10, 20, 20, 30, 40, 40, 40, 50, 60};
    for (int32_t x = 0; x < 9; ++x) CellAt(map, x, 0).wetness = row0[x];
    Le expected;
    expected.Header(9, 9, 2, 1);
    expected.Literal(2).U16(10).U16(20).Literal(3).U16(20).U16(30).U16(40).Repeat(2).U16(40);
    expected.Literal(2).U16(50).U16(60);
    for (int32_t row = 1; row < 9; ++row) expected.Repeat(9).U16(0);
    EXPECT_EQ(Written(map, 2, 0), expected.bytes);
}

// In the colour plane two neighbours also count as equal when both have alpha 0, whatever their
// other bits. Row 0 holds sixteen different colours, yet becomes a single repeat of its first one.
TEST(PlaneBytes, TransparentColoursRepeatTheFirstCellsColour) {
    CPaintCellMap map(16, 9);
    for (int32_t x = 0; x < 16; ++x) CellAt(map, x, 0).colour = x == 0 ? 0x00FF0000u : static_cast<uint32_t>(x);
    CellAt(map, 0, 1).colour = 0xFF000001;
    for (int32_t x = 1; x < 16; ++x) CellAt(map, x, 1).colour = 0x00000001u * static_cast<uint32_t>(x);
    Le expected;
    expected.Header(16, 9, 0, 1);
    expected.Repeat(16).U32(0x00FF0000);
    // An opaque cell equals only the identical colour; the transparent run after it
    // starts at the equal pair.
    expected.Literal(2).U32(0xFF000001).U32(1).Repeat(14).U32(2);
    for (int32_t row = 2; row < 9; ++row) expected.Repeat(16).U32(0);
    int32_t runLength = 0;
    EXPECT_EQ(map.MeasurePlane(0, runLength), static_cast<int64_t>(expected.bytes.size()));
    EXPECT_EQ(Written(map, 0, 0), expected.bytes);
}

// A side of 8 is enough to keep a map raw, however flat it is: 100 x 8 would code in 8 * 5 = 40
// bytes but stays at 800. The flat 9 x 9 map takes 45 bytes instead of 81. In noise, a row of 40
// differing neighbours would cost 4 + 40 bytes, more than raw.
TEST(PlaneMeasure, RunLengthOnlyWhenClearlySmaller) {
    struct Row {
        const char* name;
        int32_t width, height;
        bool noisy;
        int32_t runLength;
        int64_t size;
    } rows[] = {
        {"8 x 100 is raw", 8, 100, false, 0, 16 + 800},
        {"100 x 8 is raw", 100, 8, false, 0, 16 + 800},
        {"flat 9 x 9 codes", 9, 9, false, 1, 16 + 9 * 5},
        {"noisy 40 x 40 stays raw", 40, 40, true, 0, 16 + 1600},
    };
    for (const Row& row : rows) {
        CPaintCellMap map(row.width, row.height);
        uint32_t state = 1;
        for (int32_t y = 0; y < row.height; ++y) {
            for (int32_t x = 0; x < row.width; ++x) {
                // A fixed linear congruential step, wrapping at 32 bits, gives the same noise on
                // each run. The value is taken from bit 16 up because the low bits of such a
                // generator repeat in short cycles.
                state = state * 1103515245u + 12345u;
                CellAt(map, x, y).sheen = static_cast<uint8_t>(row.noisy ? (state >> 16) : 4);
            }
        }
        int32_t runLength = -1;
        EXPECT_EQ(map.MeasurePlane(4, runLength), row.size) << row.name;
        EXPECT_EQ(runLength, row.runLength) << row.name;
        // Writes in the coding just measured, hence the negation, so that the forecast size meets
        // the real one.
        EXPECT_EQ(static_cast<int64_t>(Written(map, 4, !runLength).size()), row.size) << row.name;
    }
}

// Flat areas, noise, a transparent stretch and missing tiles.
void PaintMixed(CPaintCellMap& map, uint32_t seed) {
    uint32_t state = seed;
    for (int32_t y = 0; y < map.Height(); ++y) {
        for (int32_t x = 0; x < map.Width(); ++x) {
            // The generator does not advance over skipped cells. Maps up to 128 wide have no gap,
            // and the 129-wide one loses just the column x = 128.
            if (x >= 128 && x < 256) continue;  // a column of missing tiles
            state = state * 1664525u + 1013904223u;
            CPaintCell c;
            if ((x / 7 + y / 5) % 3 == 0) {
                c = Cell(0xFF336699, 500, 65535, 20, 30);
            } else if ((x + y) % 11 == 0) {
                c = Cell(state & 0x00FFFFFFu);  // transparent, colour differs
            } else {
                // Alpha is the top byte of state and can be zero here as well, so the tests look
                // at alpha and not at this pattern. Sheen keeps two bits, which makes chance
                // repeats likely.
                c = Cell(state, static_cast<uint16_t>(state >> 7), static_cast<uint16_t>(state >> 3),
                         static_cast<uint8_t>(state >> 13), static_cast<uint8_t>((state >> 21) & 3));
            }
            CellAt(map, x, y) = c;
        }
    }
}

TEST(PlaneRoundTrip, EveryPlaneReadsBackInBothCodings) {
    struct Size {
        int32_t width, height;
    } sizes[] = {{300, 140}, {1, 1}, {8, 8}, {9, 3}, {0, 0}, {0, 5}, {129, 129}};
    for (const Size& size : sizes) {
        CPaintCellMap source(size.width, size.height);
        PaintMixed(source, 99);
        for (int32_t plane = 0; plane < 5; ++plane) {
            for (int32_t raw : {0, 1}) {
                zCMemFile stream;
                ASSERT_EQ(source.WritePlane(&stream, plane, raw), kSuccess);
                EXPECT_EQ(kSuccess, stream.Rewind());
                CPaintCellMap copy;
                // The copy has no size of its own yet; the final 1 lets ReadPlane take it from the
                // header.
                ASSERT_EQ(copy.ReadPlane(&stream, plane, 1), kSuccess)
                    << size.width << "x" << size.height << " plane " << plane << " raw " << raw;
                // The read must end exactly at the record's end, or planes stored one behind the
                // other would fall out of step.
                EXPECT_EQ(stream.Tell(), stream.GetSize()) << size.width << "x" << size.height << " plane " << plane << " raw " << raw;
                ASSERT_EQ(copy.bounds, source.bounds);
                for (int32_t y = 0; y < size.height; ++y) {
                    for (int32_t x = 0; x < size.width; ++x) {
                        const CPaintCell a = ReadCell(source, x, y);
                        const CPaintCell b = ReadCell(copy, x, y);
                        // A run of transparent colours carries its first cell's colour.
                        if (plane == 0 && (a.colour >> 24) == 0) {
                            ASSERT_EQ(b.colour >> 24, 0u) << x << "," << y;
                        } else {
                            ASSERT_EQ(Field(b, plane), Field(a, plane))
                                << size.width << "x" << size.height << " plane " << plane << " raw "
                                << raw << " at " << x << "," << y;
                        }
                    }
                }
            }
        }
    }
}

// Each read may resize the copy, yet must keep the planes read before it. Comparing whole cells at
// the end shows whether a later plane has wiped an earlier one.
TEST(PlaneRoundTrip, AllFivePlanesFollowOneAnotherInAStream) {
    CPaintCellMap source(200, 150);
    PaintMixed(source, 7);
    zCMemFile stream;
    for (int32_t plane = 0; plane < 5; ++plane) {
        int32_t runLength = 0;
        const int64_t before = stream.Tell();
        const int64_t size = source.MeasurePlane(plane, runLength);
        ASSERT_EQ(source.WritePlane(&stream, plane, !runLength), kSuccess);
        EXPECT_EQ(stream.Tell() - before, size) << plane;
    }
    EXPECT_EQ(kSuccess, stream.Rewind());
    CPaintCellMap copy;
    for (int32_t plane = 0; plane < 5; ++plane) ASSERT_EQ(copy.ReadPlane(&stream, plane, 1), kSuccess) << plane;
    for (int32_t y = 0; y < 150; ++y) {
        for (int32_t x = 0; x < 200; ++x) {
            const CPaintCell a = ReadCell(source, x, y);
            const CPaintCell b = ReadCell(copy, x, y);
            if ((a.colour >> 24) == 0) {
                ASSERT_EQ(b.colour >> 24, 0u);
                ASSERT_EQ(b.amount, a.amount);
            } else {
                ASSERT_TRUE(SameCell(a, b)) << x << "," << y << ": " << b << " expected " << a;
            }
        }
    }
}

// A painting may be 32000 cells a side: its layers' planes must read back at that size.
TEST(PlaneRoundTrip, PlanesOfTheLargestPaintingSideReadBack) {
    const struct {
        const char* name;
        int32_t width;
        int32_t height;
    } rows[] = {{"widest", 32000, 2}, {"tallest", 2, 32000}};
    for (const auto& row : rows) {
        CPaintCellMap source(row.width, row.height);
        // The far corner cell comes last in the record, so it lands correctly only if the cells
        // before it were counted right.
        CellAt(source, row.width - 1, row.height - 1) = Cell(0xFF102030, 42);
        zCMemFile stream;
        ASSERT_EQ(source.WritePlane(&stream, 1, 0), kSuccess) << row.name;
        EXPECT_EQ(kSuccess, stream.Rewind());
        CPaintCellMap copy;
        ASSERT_EQ(copy.ReadPlane(&stream, 1, 1), kSuccess) << row.name;
        EXPECT_EQ(copy.bounds, zCRect(0, 0, row.width, row.height)) << row.name;
        EXPECT_EQ(ReadCell(copy, row.width - 1, row.height - 1).amount, 42) << row.name;
    }
}

// Reading zeros must not allocate tiles in either coding, or an empty layer would take memory for
// cells that hold nothing.
TEST(PlaneRead, ZerosCreateNoTiles) {
    for (int32_t runLength : {0, 1}) {
        CPaintCellMap empty(300, 200);
        zCMemFile stream;
        ASSERT_EQ(empty.WritePlane(&stream, 2, !runLength), kSuccess);
        EXPECT_EQ(kSuccess, stream.Rewind());
        CPaintCellMap copy;
        ASSERT_EQ(copy.ReadPlane(&stream, 2, 1), kSuccess);
        EXPECT_EQ(TileCount(copy), 0) << runLength;
    }
}

TEST(PlaneRead, BadRecordsAreRefused) {
    // Nine valid rows of 5 bytes. Put after a faulty header, they leave the header as the only
    // reason for refusal.
    const Bytes flatRows = [] {
        Le rows;
        for (int i = 0; i < 9; ++i) rows.Repeat(9).U8(1);
        return rows.bytes;
    }();
    const auto with = [](Le head, const Bytes& tail) {
        head.bytes.insert(head.bytes.end(), tail.begin(), tail.end());
        return head.bytes;
    };
    // The faults sit close to the limit: 80 bytes where a raw 9 x 9 plane needs 81, a repeat of 10
    // in a row of 9, or 8 + 2 cells. For planes 5 and -1 the caller asks for the same bad number,
    // so the range is what refuses them, not a mismatch.
    struct Row {
        const char* name;
        Bytes bytes;
        int32_t plane;
        zResult expected;
    } rows[] = {
        {"plane above 4", with(Le().Header(9, 9, 5, 1), flatRows), 5, kStreamError},
        {"negative plane", with(Le().Header(9, 9, -1, 1), flatRows), -1, kStreamError},
        {"another plane", with(Le().Header(9, 9, 3, 1), flatRows), 4, kStreamError},
        {"negative width", with(Le().Header(-9, 9, 4, 1), flatRows), 4, kStreamError},
        {"width above the maximum", with(Le().Header(32001, 9, 4, 1), flatRows), 4, kStreamError},
        {"huge height", with(Le().Header(9, INT32_MAX, 4, 1), flatRows), 4, kStreamError},
        {"header cut short", Le().U32(9).U32(9).bytes, 4, kStreamError},
        {"raw rows cut short", with(Le().Header(9, 9, 4, 0), Bytes(80, 1)), 4, kStreamError},
        {"run-length rows cut short", with(Le().Header(9, 9, 4, 1), Bytes(flatRows.begin(), flatRows.end() - 5)), 4,
         kStreamError},
        {"run-length rows missing", Le().Header(9, 9, 4, 1).bytes, 4, kStreamError},
        {"repeat past the row end", with(Le().Header(9, 9, 4, 1).Repeat(10).U8(1), flatRows), 4, kStreamError},
        {"literal past the row end", with(Le().Header(9, 9, 4, 1).Repeat(8).U8(1).Literal(2).U8(1).U8(2), flatRows),
         4, kStreamError},
        {"huge literal", with(Le().Header(9, 9, 4, 1).Literal(0x7FFFFFFF), flatRows), 4, kStreamError},
        {"huge repeat", with(Le().Header(9, 9, 4, 1).Repeat(0x7FFFFFFF).U8(1), flatRows), 4, kStreamError},
    };
    for (const Row& row : rows) {
        CPaintCellMap map(20, 20);
        CellAt(map, 3, 3) = Cell(0xFF000000, 42);
        zCMemFile stream;
        Fill(stream, row.bytes);
        // The map is 20 x 20 and most records say 9 x 9, but resizing is allowed, so that
        // difference is not what fails.
        EXPECT_EQ(map.ReadPlane(&stream, row.plane, 1), row.expected) << row.name;
    }
}

// The header is judged before the map is changed. A wrong plane number is refused even where
// resizing is allowed, without the map first shrinking to 9 x 9.
TEST(PlaneRead, HeaderFaultsLeaveTheMapAlone) {
    CPaintCellMap map(20, 20);
    CellAt(map, 3, 3) = Cell(0xFF000000, 42);
    zCMemFile stream;
    Fill(stream, Le().Header(9, 9, 3, 0).bytes);
    EXPECT_EQ(map.ReadPlane(&stream, 1, 1), kStreamError);
    EXPECT_EQ(map.bounds, zCRect(0, 0, 20, 20));
    EXPECT_EQ(ReadCell(map, 3, 3).amount, 42);

    zCMemFile other;
    Fill(other, Le().Header(9, 9, 1, 0).bytes);
    EXPECT_EQ(map.ReadPlane(&other, 1, 0), kStreamError);  // another size, no resizing
    EXPECT_EQ(ReadCell(map, 3, 3).amount, 42);
}

TEST(PlaneRead, ZeroRepeatsAreAcceptedAndMapSizesMustAgreeWithoutResize) {
    Le record;
    record.Header(9, 9, 1, 1);
    // A repeat of 0 still carries a value, 77, which has to be read and dropped; the row fills up
    // with the nine cells after it. Row i holds i + 1, so a slip of one row shows in the corners.
    for (int i = 0; i < 9; ++i) record.Repeat(0).U16(77).Repeat(9).U16(static_cast<uint32_t>(i + 1));
    CPaintCellMap map(9, 9);
    zCMemFile stream;
    Fill(stream, record.bytes);
    ASSERT_EQ(map.ReadPlane(&stream, 1, 0), kSuccess);
    EXPECT_EQ(ReadCell(map, 8, 8).amount, 9);
    EXPECT_EQ(ReadCell(map, 0, 0).amount, 1);
}

// ReadPlanes takes a window of rows without a header. Unlike in ReadPlane, a row cut off by the
// end is no error: the call succeeds and reports how far the whole rows went, so the next window
// can begin at the cut row.
TEST(PlaneRead, ACutRowIsLeftForTheNextWindow) {
    CPaintCellMap map(9, 9);
    CPaintCellNav nav(&map);
    Le rows;
    rows.Repeat(9).U8(5);
    rows.Literal(3).U8(1).U8(2).U8(3).Repeat(6).U8(4);
    rows.Repeat(4).U8(6).Literal(5).U8(7);  // cut inside its literal
    zCMemFile memory;
    Fill(memory, rows.bytes);
    int32_t row = 0;
    int64_t consumed = -1;
    ASSERT_EQ(map.ReadPlanes(memory, nav, 3, row, consumed), kSuccess);
    EXPECT_EQ(row, 2);
    // Only whole rows count: 5 bytes for the first and 7 + 5 for the second make 17. The 10 bytes
    // of the cut row are in the window but not consumed.
    EXPECT_EQ(consumed, (4 + 1) + (4 + 3) + (4 + 1));
    EXPECT_EQ(ReadCell(map, 8, 0).gloss, 5);
    EXPECT_EQ(ReadCell(map, 2, 1).gloss, 3);
    EXPECT_EQ(ReadCell(map, 3, 1).gloss, 4);
}

}  // namespace
