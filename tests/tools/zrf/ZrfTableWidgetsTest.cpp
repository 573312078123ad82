/*
 * Checks what the two table classes accept and refuse: their chunks survive a pack and a dump,
 * chunks of other widgets are errors, and a table cannot be a child in a hierarchy.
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

TEST(ZrfTableWidgets, TableChunksRoundTripThroughDumpAndPack) {
    // Both classes appear because each has its own set of chunks to check; the text must match the
    // dumper's own layout to compare equal.
    const std::string script = R"(version 1

record tbwg 1 "List"
  colr -1
  shad 0 -16777216 1.5 1 1 128 1 0
  ctot 2 255 1.5 1 1 64 2
  grdf 3 0.25 1 2 0.5 0.75 2 -65536 0 -16776961 1 200 2
  xsiz 200
  vsbl 1
end

record mltb 2 "Notes"
  colr 16777215
  shad 0 0 1 0 0 255 0 1
  lbdn 1
end
)";
    const zrf::PackOutput packed = zrf::Pack(script, "t.zrs", "");
    // Ends the test on a packing error, as there would be nothing useful to dump.
    ASSERT_EQ(Joined(packed.errors), "");
    const zrf::DumpOutput dumped = zrf::Dump(packed.bytes, "");
    EXPECT_EQ(Joined(dumped.errors), "");
    EXPECT_EQ(dumped.script, script);
}

// Tables read neither the glow nor the border effect, nor image chunks.
TEST(ZrfTableWidgets, RefusesChunksTheTableReaderRejects) {
    struct Row {
        const char* name;
        const char* tag;
        const char* chunk;
    };
    // The glow and brde lines are the ones ZrfPaintingWidgetsTest.cpp packs on a cowg record, so
    // their items are well formed and it is the class that makes them errors.
    const Row rows[] = {
        {"glow on a table", "tbwg", "glow 1 16777215 2 0 0 255 2 1"},
        {"border on a table", "tbwg", "brde 0 1 2 3 4 1 0 1 1 7 1.5 255 1"},
        {"glow on a multi-line table", "mltb", "glow 1 16777215 2 0 0 255 2 1"},
        {"image on a table", "tbwg", "imsh 1"},
    };
    for (const Row& row : rows) {
        const std::string script = std::string("record ") + row.tag + " 1 \"T\"\n  " + row.chunk + "\nend\n";
        EXPECT_FALSE(zrf::Pack(script, "t.zrs", "").errors.empty()) << row.name;
    }
}

// Tables are made by code, never as a child built by the factory.
TEST(ZrfTableWidgets, RefusesATableAsAHierarchyChild) {
    // The child line gives the record's true class and name, so neither a missing record nor a
    // type mismatch can cause the error.
    const std::string script =
        "record tbwg 1 \"List\"\n  colr 0\nend\nrecord wdgt 2 \"Pane\"\n  hier\n    child tbwg \"List\"\nend\n";
    EXPECT_FALSE(zrf::Pack(script, "t.zrs", "").errors.empty());
}

}  // namespace
