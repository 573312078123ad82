/*
 * Round-trips the text widget and the edit field with the list and image they name, then checks a
 * chunk that only the first of them takes.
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

// Every chunk of the text widget and the edit field.
TEST(ZrfTextWidgets, EveryChunkRoundTripsThroughDumpAndPack) {
    // txls and imag name records further down, but the font name matches no record here and is
    // still accepted. The edit field shares text and fsiz with the text widget.
    const std::string script = R"(version 1

record txwg 1 "Caption"
  font "Helvetica"
  fsiz 11.5
  fpsz 9
  fjst "centre"
  fbld 1
  fita 0
  fudl 1
  txsz 1
  txwr 1
  txlx 2
  txls "Modes"
  text "Hello"
  tex+ 3000 1
  colr -16777216
end

record tewg 2 "Field"
  text "12"
  txcl -65536
  imag "Skin"
  fsiz 9
end

record txlt 3 "Modes"
  exclusive 0
  entry "One"
end

record imag 4 "Skin"
  data "89504e470d0a1a0a0000"
end
)";
    const zrf::PackOutput packed = zrf::Pack(script, "t.zrs", "");
    ASSERT_EQ(Joined(packed.errors), "");
    const zrf::DumpOutput dumped = zrf::Dump(packed.bytes, "");
    EXPECT_EQ(Joined(dumped.errors), "");
    EXPECT_EQ(dumped.script, script);
}

// The same txwr line packs on the txwg record above, so the error comes from the class and not
// from the value.
TEST(ZrfTextWidgets, WrapIsNoEditFieldChunk) {
    const zrf::PackOutput packed = zrf::Pack("record tewg 1 \"F\"\n  txwr 1\nend\n", "t.zrs", "");
    EXPECT_NE(Joined(packed.errors), "");
}

}  // namespace
