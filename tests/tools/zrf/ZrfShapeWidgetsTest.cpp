#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/zrf/ZrfPack.h"

namespace {

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

TEST(ZrfShapeWidgets, EveryChunkRoundTripsThroughDumpAndPack) {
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
    const zrf::PackOutput packed = zrf::Pack(script, "t.zrs", "");
    ASSERT_EQ(Joined(packed.errors), "");
    const zrf::DumpOutput dumped = zrf::Dump(packed.bytes, "");
    EXPECT_EQ(Joined(dumped.errors), "");
    EXPECT_EQ(dumped.script, script);
}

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
        EXPECT_FALSE(zrf::Pack(script, "t.zrs", "").errors.empty()) << row.name;
    }
}

}  // namespace
