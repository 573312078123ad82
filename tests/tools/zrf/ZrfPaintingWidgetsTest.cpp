/*
 * Packs and dumps the coloured, image and mask widgets with their effect chunks, and refuses
 * effect lines whose items do not fit. The first test expects both the text and the bytes to come
 * back unchanged; the second only expects some error for each row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/zrf/ZrfDump.h"
#include "tools/zrf/ZrfPack.h"

namespace {

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

// Every chunk of the coloured and image widgets, with effects of each kind.
TEST(ZrfPaintingWidgets, EveryChunkRoundTripsThroughDumpAndPack) {
    // In a grdf line the seventh item is the number of points, each point a colour and a position,
    // followed by two closing items: two points make 7 + 4 + 2 = 13 items, none makes 9. The ids
    // are out of order on purpose of the comparison: records come back in script order, not sorted
    // by id.
    const std::string script = R"(version 1

record cowg 1 "Panel"
  colr -16711936
  shad 0 -16777216 4.5 2 -3 128 1 0
  glow 1 16777215 2 0 0 255 2 1
  ctot 2 255 1.5 1 1 64 2
  grdf 3 0.25 1 2 0.5 0.75 2 -65536 0 -16776961 1 200 2
  brde 0 1 2 3 4 1 0 1 1 7 1.5 255 1
end

record imwg 2 "Icon"
  imag "Pic"
  imsh 1
  stim 1
  imcm 0
  opac 128
  grdf 0 0 0 0 0 0 0 255 0
end

record imwg 3 "Cells"
  imls "Icons"
  imlx 2
end

record imlt 4 "Icons"
  exclusive 1
  image "Pic"
end

record mkwg 6 "Glyph"
  imls "Masks"
  imlx 0
  stim 0
  imsh 0
  imcm 1
  colr 255
  shad 3 0 1 0 0 255 0 1
end

record mkwg 7 "Mark"
  imag "Pic"
end

record iml8 8 "Masks"
  exclusive 0
end

record imag 5 "Pic"
  data "89504e470d0a1a0a0000"
end
)";
    const zrf::PackOutput packed = zrf::Pack(script, "t.zrs", "");
    ASSERT_EQ(Joined(packed.errors), "");
    const zrf::DumpOutput dumped = zrf::Dump(packed.bytes, "");
    EXPECT_EQ(Joined(dumped.errors), "");
    EXPECT_EQ(dumped.script, script);
    EXPECT_EQ(zrf::Pack(dumped.script, "d.zrs", "").bytes, packed.bytes);
}

TEST(ZrfPaintingWidgets, RefusesEffectLinesWithWrongItems) {
    struct Row {
        const char* name;
        const char* chunk;
    };
    // The good lines above give the counts: shad takes 8 items and ctot 7, so the rows hold 7 and
    // 8. The grdf row announces 2 points but gives 11 items where 13 are needed.
    const Row rows[] = {
        {"too few items", "shad 0 0 1 2 3 4 5"},
        {"too many items", "ctot 0 0 1 2 3 4 5 6"},
        {"a float where an integer goes", "shad 0.5 0 1 2 3 4 5 6"},
        {"points missing", "grdf 0 0 0 0 0 0 2 1 0 255 0"},
        {"image chunk on a coloured widget", "imag \"Pic\""},
    };
    for (const Row& row : rows) {
        const std::string script = std::string("record cowg 1 \"W\"\n  ") + row.chunk + "\nend\n";
        EXPECT_FALSE(zrf::Pack(script, "t.zrs", "").errors.empty()) << row.name;
    }
}

}  // namespace
