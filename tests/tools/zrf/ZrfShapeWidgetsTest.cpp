/*
 * Round-trips the rounded rectangle, shadow and frame widgets through the shared helpers, then
 * checks that each class refuses chunks it does not read.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/zrf/ZrfRoundTrip.h"

namespace {

TEST(ZrfShapeWidgets, EveryChunkRoundTripsThroughDumpAndPack) {
    // The helper compares the dump with this text exactly, so spacing and number forms count. The
    // children are named before their records.
    const std::string script = R"(version 1

record rrwg 1 "Panel"
  rrad 12.5
  rbwd 1.5
  rtbh 20
  rbcl -16777216
  rctl 1
  rctr 0
  rcbl 1
  rcbr 2
  colr -1
  shad 0 -16777216 4.5 2 -3 128 1 0
  hier
    child shwg "Shade"
    child fmwg "Frame"
end

record shwg 2 "Shade"
  swrd -1
  swst 1
  swsb 0
  swsl 1
  swsr 0
  colr -16777216
end

record fmwg 3 "Frame"
  frcl -65536
  colr -1
end
)";
    zrf_test::ExpectRoundTrip(script);
}

// Each row names its own class, since a chunk one class reads is refused by another: swst and frcl
// are both accepted above, on shwg and fmwg.
TEST(ZrfShapeWidgets, RefusesChunksTheReadersRefuse) {
    struct Row {
        const char* name;
        const char* tag;
        const char* chunk;
    } rows[] = {
        {"image chunk on a rounded rectangle", "rrwg", "imag \"Pic\""},
        {"shadow side on a frame", "fmwg", "swst 1"},
        {"text for a float", "rrwg", "rrad \"x\""},
        {"frame colour on a shadow", "shwg", "frcl 0"},
    };
    for (const Row& row : rows) {
        const std::string script = std::string("record ") + row.tag + " 1 \"W\"\n  " + row.chunk + "\nend\n";
        EXPECT_TRUE(zrf_test::PackRefuses(script)) << row.name;
    }
}

}  // namespace
