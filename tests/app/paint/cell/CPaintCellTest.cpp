/*
 * Pins the arithmetic of paint cells to exact values: their memory layout, the emptiness test,
 * interpolation, bilinear sampling, averaging through an accumulator, and deposits in linear
 * light. Most tests run a table of named rows through one operation and compare the whole cell, so
 * a field that should have stayed put is caught as well as one that moved wrongly. Two themes
 * recur: a transparent side must not tint the result, and each operation has its own rounding, so
 * similar formulas are not interchangeable.
 */
#include "app/paint/cell/CPaintCell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/app/paint/PaintCellFixtures.h"

namespace {

using painttest::Cell;
using painttest::SameCell;

// The cell is a 10-byte record: colour in four bytes, amount and wetness in two each, gloss and
// sheen in one each. Code that copies or reads cells as raw bytes depends on this order.
TEST(PaintCellLayout, FieldsLieBackToBackLittleEndian) {
    const CPaintCell c = Cell(0x11223344, 0x5566, 0x7788, 0x99, 0xAA);
    unsigned char bytes[10];
    std::memcpy(bytes, &c, 10);
    const unsigned char expected[10] = {0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0x88, 0x77, 0x99, 0xAA};
    EXPECT_EQ(std::memcmp(bytes, expected, 10), 0);
    CPaintCell cells[3];
    // Two cells span 20 bytes, so there is no padding at the end of a cell either.
    EXPECT_EQ(reinterpret_cast<unsigned char*>(&cells[2]) - reinterpret_cast<unsigned char*>(&cells[0]), 20);
}

// A cell can be empty without being all zero bits: colour left under alpha 0 is ignored. Any other
// non-zero field, wetness alone included, makes the cell count as filled.
TEST(PaintCellEmpty, OnlyAlphaAndTheOtherFieldsCount) {
    struct Row {
        const char* name;
        CPaintCell cell;
        bool empty;
    } rows[] = {
        {"all zero", Cell(0), true},
        {"transparent red", Cell(0x00FF0000), true},
        {"alpha 1", Cell(0x01000000), false},
        {"amount", Cell(0, 1), false},
        {"wetness", Cell(0, 0, 1), false},
        {"gloss", Cell(0, 0, 0, 1), false},
        {"sheen", Cell(0, 0, 0, 0, 1), false},
    };
    for (const Row& row : rows) EXPECT_EQ(row.cell.IsEmpty(), row.empty) << row.name;
}

// The step is t/256 with flooring, so t 255 stops short of the target: 255 * 255 >> 8 = 254 =
// 0xFE. When just one side is transparent only alpha moves, and the visible side's colour is used
// whole: alpha 200 towards 0 at t 64 loses 50 and gives 150 = 0x96.
TEST(PaintCellLerpColour, TransparentEndsLendNoColour) {
    struct Row {
        const char* name;
        CPixel cell, pixel;
        uint32_t t;
        CPixel expected;
    } rows[] = {
        {"both visible, halfway", 0xFF000000, 0x80FF8040, 128, 0xBF7F4020},
        {"both opaque, t 0", 0xFF102030, 0xFFFFFFFF, 0, 0xFF102030},
        {"both opaque, t 255", 0xFF000000, 0xFFFFFFFF, 255, 0xFFFEFEFE},
        {"empty cell takes the pixel's colour", 0x00000000, 0xC8FF8040, 128, 0x64FF8040},
        {"transparent pixel fades the cell", 0xC8FF8040, 0x00FFFFFF, 64, 0x96FF8040},
        {"both transparent keep the cell", 0x00123456, 0x00FFFFFF, 200, 0x00123456},
    };
    for (const Row& row : rows) {
        // The 5, 6, 7, 8 are markers that show the other fields are left alone.
        CPaintCell c = Cell(row.cell, 5, 6, 7, 8);
        c.LerpColour(row.pixel, row.t);
        EXPECT_EQ(c.colour, row.expected) << row.name;
        EXPECT_TRUE(SameCell(c, Cell(row.expected, 5, 6, 7, 8))) << row.name;
    }
}

// Colour moves by t/256 but amount, gloss and sheen by (t + 1)/256: at t 254 white over black
// gives 253 while amount gives 1000 * 255 >> 8 = 996. Both ends are exact: t 0 must not move the
// fields by 1/256, and t 255 copies the source whole, the one case here in which wetness changes.
// Downward moves floor away from the start: 2000 - 1000 * 2 / 256 is 1992.19 and becomes 1992.
TEST(PaintCellLerpTo, MovesFieldsByOneMoreThanTheColour) {
    const CPaintCell source = Cell(0xFFFFFFFF, 1000, 65535, 255, 200);
    struct Row {
        const char* name;
        CPaintCell destination;
        uint32_t t;
        CPaintCell expected;
    } rows[] = {
        {"t 0 changes nothing", Cell(0xFF000000, 10, 20, 30, 40), 0, Cell(0xFF000000, 10, 20, 30, 40)},
        {"t 255 copies wetness too", Cell(0xFF000000, 10, 20, 30, 40), 255, source},
        {"t 254 moves amount 255/256", Cell(0xFF000000, 0, 7, 0, 0), 254, Cell(0xFFFDFDFD, 996, 7, 254, 199)},
        {"t 128 halfway, wetness kept", Cell(0xFF000000, 0, 7, 0, 100), 128, Cell(0xFF7F7F7F, 503, 7, 128, 150)},
        {"empty cell takes the colour", Cell(0, 0, 0, 0, 0), 128, Cell(0x7FFFFFFF, 503, 0, 128, 100)},
        {"moving down floors", Cell(0xFFFFFFFF, 2000, 1, 255, 255), 1, Cell(0xFFFFFFFF, 1992, 1, 255, 254)},
    };
    for (const Row& row : rows) {
        CPaintCell d = row.destination;
        d.LerpTo(source, row.t);
        EXPECT_TRUE(SameCell(d, row.expected)) << row.name << ": " << d << " expected " << row.expected;
    }
}

// Values too large for the narrow field lose their high bits instead of being clamped: 0x2AB
// becomes 0xAB. The wide cell carries no wetness, so the destination keeps its own 4321.
TEST(PaintCellPack, WideCellFieldsAreCutAndWetnessKept) {
    CPaintCell c = Cell(0, 0, 4321, 0, 0);
    PackPaintCell(CWidePaintCell{0x80402010, 0x12345678, 0x1FF, 0x2AB}, c);
    EXPECT_TRUE(SameCell(c, Cell(0x80402010, 0x5678, 4321, 0xFF, 0xAB))) << c;
}

// fx and fy are in 256ths, from the left column to the right and from the top row to the bottom.
// In the alpha 0 row, wetness goes 1000 to 3000 at 64/256 = 1500 on top, then halfway to the 0
// below = 750.
TEST(PaintCellBilinear, MixesColourAlphaAwareAndFieldsAlways) {
    struct Row {
        const char* name;
        CPaintCell tl, tr, bl, br;
        uint32_t fx, fy;
        CPaintCell expected;
    } rows[] = {
        {"top-left exactly", Cell(0xFF112233, 100, 200, 10, 20), Cell(0xFFFFFFFF, 900, 0, 90, 0),
         Cell(0), Cell(0), 0, 0, Cell(0xFF112233, 100, 200, 10, 20)},
        {"half across the top row", Cell(0xFF000000, 0, 0, 0, 0), Cell(0xFFFFFFFF, 1000, 2000, 100, 255),
         Cell(0xFF000000), Cell(0xFFFFFFFF, 1000, 2000, 100, 255), 128, 0, Cell(0xFF7F7F7F, 500, 1000, 50, 127)},
        {"transparent neighbour lends no colour", Cell(0xFF8040C0, 1000), Cell(0), Cell(0), Cell(0),
         128, 0, Cell(0x7F8040C0, 500)},
        {"fields mix where alpha is 0", Cell(0, 0, 1000, 0, 0), Cell(0, 0, 3000, 0, 0), Cell(0), Cell(0),
         64, 128, Cell(0, 0, 750, 0, 0)},
        {"centre of four", Cell(0xFF000000, 0), Cell(0xFF000000, 400), Cell(0xFF000000, 800),
         Cell(0xFF000000, 1200), 128, 128, Cell(0xFF000000, 600)},
    };
    for (const Row& row : rows) {
        CPaintCell out;
        BilinearBlendPaintCells(out, row.tl, row.tr, row.bl, row.br, row.fx, row.fy);
        EXPECT_TRUE(SameCell(out, row.expected)) << row.name << ": " << out << " expected " << row.expected;
    }
}

// The mixed amount replaces only the low 16 bits of the output word while the result has alpha:
// (1000 + 3000) / 2 = 2000 under the old 0xABCD. With no alpha the whole word becomes 0, yet gloss
// and sheen are still mixed.
TEST(WideCellBilinear, AmountSurvivesOnlyWhereAlphaDoes) {
    const CWidePaintCell opaque{0xFF000000, 1000, 300, 40};
    const CWidePaintCell clear{0x00000000, 3000, 100, 20};
    struct Row {
        const char* name;
        CWidePaintCell tl, tr;
        uint32_t previousAmount;
        CWidePaintCell expected;
    } rows[] = {
        {"visible keeps the previous high half", opaque, clear, 0xABCD0000, {0x7F000000, 0xABCD0000 | 2000, 200, 30}},
        {"all transparent clears the whole word", clear, clear, 0xABCD1234, {0, 0, 100, 20}},
    };
    for (const Row& row : rows) {
        // The output is also an input here, because its old amount decides the high half.
        CWidePaintCell out{0, row.previousAmount, 0, 0};
        BilinearBlendWideCells(out, row.tl, row.tr, row.tl, row.tr, 128, 0);
        EXPECT_EQ(out.colour, row.expected.colour) << row.name;
        EXPECT_EQ(out.amount, row.expected.amount) << row.name;
        EXPECT_EQ(out.gloss, row.expected.gloss) << row.name;
        EXPECT_EQ(out.sheen, row.expected.sheen) << row.name;
    }
}

// Values beyond 8 and 16 bits must come through uncut; narrowing happens when the cell is packed.
TEST(WideCellBilinear, GlossAndSheenMixAsWholeWords) {
    const CWidePaintCell a{0xFF000000, 0, 0x10000, 0};
    const CWidePaintCell b{0xFF000000, 0, 0x30000, 512};
    CWidePaintCell out{};
    BilinearBlendWideCells(out, a, b, a, b, 128, 0);
    EXPECT_EQ(out.gloss, 0x20000u);
    EXPECT_EQ(out.sheen, 256u);
}

// Ties tell this apart from rounding half to even, which would give 2 for 2.5 and 0 for -0.5.
TEST(RoundColourComponents, HalfAwayFromZero) {
    const float in[4] = {2.5f, -2.5f, 0.49f, -0.5f};
    int32_t out[4];
    RoundColourComponents(in, out);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], -3);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], -1);
}

// Takes the accumulator by value, so the caller's sums are not normalised. Normalise has to come
// first, since ToPaintCell writes the slots as they stand. The 777 shows that wetness is not
// written.
CPaintCell Averaged(CPaintCellAccum acc) {
    acc.Normalise();
    CPaintCell c = Cell(0, 0, 777, 0, 0);
    acc.ToPaintCell(c);
    return c;
}

// Alpha, gloss and sheen are divided by the total weight, transparent cells included; colour and
// amount are divided by the summed alpha. With alphas 255 and 85, alpha is 340 / 2 = 170 = 0xAA,
// white weighs 85 / 340, so colour is 63.75, rounded to 0x40, and amount is 400 / 4 = 100. A
// transparent cell's own gloss and sheen add nothing.
TEST(PaintCellAccum, AveragesWeightColourByAlphaOnly) {
    struct Row {
        const char* name;
        std::vector<std::pair<CWidePaintCell, float>> cells;
        CPaintCell expected;
    } rows[] = {
        {"one opaque cell", {{{0xFF204060, 500, 10, 20}, 1.0f}}, Cell(0xFF204060, 500, 777, 10, 20)},
        {"transparent cell dilutes alpha, gloss, sheen, not colour",
         {{{0xFF204060, 500, 10, 20}, 1.0f}, {{0x00FFFFFF, 900, 90, 90}, 1.0f}},
         Cell(0x80204060, 500, 777, 5, 10)},
        {"alpha-weighted colour and amount",
         {{{0xFF000000, 0, 0, 0}, 1.0f}, {{0x55FFFFFF, 400, 0, 0}, 1.0f}},
         Cell(0xAA404040, 100, 777, 0, 0)},
        {"weights scale each cell", {{{0xFF000000, 0, 0, 0}, 3.0f}, {{0xFFFFFFFF, 800, 200, 100}, 1.0f}},
         Cell(0xFF404040, 200, 777, 50, 25)},
        {"only transparent cells give all zero", {{{0x00FFFFFF, 900, 90, 90}, 2.0f}}, Cell(0, 0, 777, 0, 0)},
    };
    for (const Row& row : rows) {
        CPaintCellAccum acc;
        for (const auto& [cell, w] : row.cells) acc.Add(cell, w);
        const CPaintCell c = Averaged(acc);
        EXPECT_TRUE(SameCell(c, row.expected)) << row.name << ": " << c << " expected " << row.expected;
    }
}

TEST(PaintCellAccum, AddWideIsAddWithWeightOne) {
    const CWidePaintCell cells[] = {{0xFF102030, 100, 7, 9}, {0x00FFFFFF, 50, 3, 3}, {0x40FFFFFF, 20, 1, 2}};
    CPaintCellAccum byAdd;
    CPaintCellAccum byWide;
    for (const CWidePaintCell& c : cells) {
        byAdd.Add(c, 1.0f);
        byWide.AddWide(c);
    }
    // Comparing bytes demands identical floats, not merely close ones.
    EXPECT_EQ(std::memcmp(&byAdd, &byWide, sizeof byAdd), 0);
}

// Transparent cells still raise the count, here 1 + 4. Normalise must cope with a zero alpha sum
// without dividing by it, and it resets the count too.
TEST(PaintCellAccum, OnlyTransparentCellsLeaveEverySlotZero) {
    CPaintCellAccum acc;
    acc.AddWide({0x00FFFFFF, 9, 9, 9});
    acc.Add({0x00FFFFFF, 9, 9, 9}, 4.0f);
    EXPECT_EQ(acc.count, 5.0f);
    acc.Normalise();
    const CPaintCellAccum zero;
    EXPECT_EQ(std::memcmp(&acc, &zero, sizeof acc), 0);
}

// Slots are set by hand to reach values an average would not give. Weight 0.4 rounds to alpha 0,
// which drops the amount but not the colour; red 300 = 0x12C keeps its low byte 0x2C, and gloss
// 256 wraps to 0.
TEST(PaintCellAccum, ToPaintCellDropsAmountWithoutAlphaAndCutsGloss) {
    CPaintCellAccum acc;
    acc.weight = 0.4f;
    acc.red = 300.0f;
    acc.amount = 1000.0f;
    acc.gloss = 256.4f;
    acc.sheen = 2.5f;
    CPaintCell c = Cell(0, 0, 55, 0, 0);
    acc.ToPaintCell(c);
    EXPECT_TRUE(SameCell(c, Cell(0x002C0000, 0, 55, 0, 3))) << c;
}

// A side with weight 0 is treated as holding nothing, whatever its other slots say. Merging into
// an empty side at 0.25 gives amount 60 * 0.25 = 15, not the 19.5 that a blend from its stored 6
// would give. The count stays as it was.
TEST(PaintCellAccum, MergeTreatsEmptySidesApart) {
    const auto make = [](float w, float r, float amount, float g, float s) {
        CPaintCellAccum a;
        a.weight = w;
        a.red = a.green = a.blue = r;
        a.amount = amount;
        a.gloss = g;
        a.sheen = s;
        a.count = 9;
        return a;
    };
    struct Row {
        const char* name;
        CPaintCellAccum acc, other;
        float t;
        CPaintCellAccum expected;
    } rows[] = {
        {"both empty: unchanged", make(0, 5, 6, 7, 8), make(0, 50, 60, 70, 80), 0.5f, make(0, 5, 6, 7, 8)},
        {"empty takes colour whole, the rest by t", make(0, 5, 6, 7, 8), make(200, 50, 60, 70, 80), 0.25f,
         make(50, 50, 15, 17.5f, 20)},
        {"other empty: fades, colour stays", make(200, 5, 60, 80, 40), make(0, 50, 1, 1, 1), 0.25f,
         make(150, 5, 45, 60, 30)},
        {"both visible: linear", make(100, 10, 20, 40, 80), make(200, 30, 60, 0, 0), 0.5f,
         make(150, 20, 40, 20, 40)},
    };
    for (const Row& row : rows) {
        CPaintCellAccum acc = row.acc;
        acc.Merge(row.other, row.t);
        EXPECT_EQ(std::memcmp(&acc, &row.expected, sizeof acc), 0)
            << row.name << ": weight " << acc.weight << " red " << acc.red << " amount " << acc.amount
            << " gloss " << acc.gloss << " sheen " << acc.sheen << " count " << acc.count;
    }
}

class GammaDeposit : public ::testing::Test {
protected:
    void SetUp() override { BuildGammaTables(tables_, kPaintGamma); }
    CGammaTables tables_;
};

// Half blue over opaque red gives 0xA9 and 0xAA, not about 0x80, because the mix is done on linear
// values. Gloss and sheen are mixed directly and floored, so 100 to 200 gives 150 but 200 to 100
// gives 149. Over a half-covered cell the result alpha is 192 and the paint's share 128/192, so
// gloss rises by 66. Amount and wetness never change.
TEST_F(GammaDeposit, DepositsInLinearLight) {
    struct Row {
        const char* name;
        CPaintCell cell;
        CPixel colour;
        uint32_t gloss, sheen;
        CPaintCell expected;
    } rows[] = {
        {"transparent paint changes nothing", Cell(0xFF102030, 5, 6, 7, 8), 0x00FFFFFF, 200, 200,
         Cell(0xFF102030, 5, 6, 7, 8)},
        {"opaque paint replaces colour, gloss, sheen", Cell(0x80102030, 5, 6, 7, 8), 0xFFA0B0C0, 200, 100,
         Cell(0xFFA0B0C0, 5, 6, 200, 100)},
        {"half paint onto an empty cell is copied", Cell(0x00FFFFFF, 5, 6, 7, 8), 0x80FF0000, 10, 20,
         Cell(0x80FF0000, 5, 6, 10, 20)},
        {"onto an opaque cell keeps alpha, gloss floors up", Cell(0xFFFF0000, 5, 6, 100, 200), 0x800000FF, 200, 100,
         Cell(0xFFA900AA, 5, 6, 150, 149)},
        {"onto a partly covered cell", Cell(0x80FF0000, 5, 6, 100, 0), 0x800000FF, 200, 0,
         Cell(0xC08500C9, 5, 6, 166, 0)},
    };
    for (const Row& row : rows) {
        CPaintCell c = row.cell;
        GammaBlendPaintCell(c, row.colour, row.gloss, row.sheen, tables_);
        EXPECT_TRUE(SameCell(c, row.expected)) << row.name << ": " << c << " expected " << row.expected;
    }
}

// The pixel's own alpha is not consulted: a transparent black pixel is blended as if it were
// opaque black, and the result has alpha 255.
TEST_F(GammaDeposit, IntoOpaqueMovesEachChannelInLinearLight) {
    struct Row {
        const char* name;
        CPixel pixel, colour, expected;
    } rows[] = {
        {"alpha 0 keeps the pixel", 0xFF123456, 0x00FFFFFF, 0xFF123456},
        {"alpha 255 takes the colour", 0xFF123456, 0xFFABCDEF, 0xFFABCDEF},
        {"half red over blue", 0xFFFF0000, 0x800000FF, 0xFFA900AA},
        {"a transparent pixel comes out opaque", 0x00000000, 0x80FFFFFF, 0xFFAAAAAA},
    };
    for (const Row& row : rows) {
        CPixel p = row.pixel;
        GammaBlendIntoOpaque(p, row.colour, tables_);
        EXPECT_EQ(p, row.expected) << row.name << std::hex << " got 0x" << p;
    }
}

// The gamma is written out as 1.7 instead of using the constant, so changing the shared tables'
// gamma fails here.
TEST(SharedGammaTables, AreTheTablePairOfThePaintGamma) {
    CGammaTables expected;
    BuildGammaTables(expected, 1.7);
    EXPECT_EQ(std::memcmp(&PaintGammaTables(), &expected, sizeof expected), 0);
    EXPECT_EQ(PaintGammaTables().forward[128], 1269);
}

}  // namespace
