// Scripts that include others and name their values: the shared look is written once
// and taken by name.

#include "tools/zrf/ZrfPack.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace {

// Puts each message on its own line, so one substring search covers them all and a failed
// comparison with "" prints what went wrong.
std::string ZrfIncludeErrors(const zrf::PackOutput& out) {
    std::string joined;
    for (const std::string& line : out.errors) joined += line + "\n";
    return joined;
}

// Binary mode keeps each "\n" a single byte on every platform. The unnamed stream closes at the
// end of the statement, so the script is complete on disk before a pack reads it.
void ZrfIncludeWrite(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Packs one record twice, first through $names and then with the literal values, and expects
// identical bytes: the include and the constants leave no trace in the output.
TEST(ZrfInclude, ConstantsFromAnIncludedScriptStandForTheirValues) {
    TempFolder folder;
    ZrfIncludeWrite(folder.File("style.zrs"), "const face 0xFFDDDDDD\nconst size 12.5\nconst font \"Helvetica\"\n");
    // Only style.zrs is written to disk. The folder list is empty, so the include is found through
    // the folder of the path given for main.zrs.
    const std::string named = "include \"style.zrs\"\nrecord txwg 1 \"L\"\n  colr $face\n  fsiz $size\n"
                              "  font $font\nend\n";
    const std::string plain = "record txwg 1 \"L\"\n  colr 0xFFDDDDDD\n  fsiz 12.5\n  font \"Helvetica\"\nend\n";
    const zrf::PackOutput a = zrf::Pack(named, folder.File("main.zrs"), std::vector<std::string>{});
    const zrf::PackOutput b = zrf::Pack(plain, folder.File("plain.zrs"), std::vector<std::string>{});
    EXPECT_EQ(ZrfIncludeErrors(a), "");
    // Two failed packs would both be empty and so compare equal; this rules that out.
    EXPECT_FALSE(a.bytes.empty());
    EXPECT_EQ(a.bytes, b.bytes);
    // Stops here on a wrong count, because the next line indexes the list.
    ASSERT_EQ(a.constants.size(), 3u);
    EXPECT_EQ(a.constants[0].first, "face");
}

TEST(ZrfInclude, RefusesWhatCannotBeResolved) {
    TempFolder folder;
    ZrfIncludeWrite(folder.File("self.zrs"), "include \"self.zrs\"\n");
    ZrfIncludeWrite(folder.File("track.zrs"), "record grad 51026 \"Track\"\n  point 0xFF000000 0\nend\n");
    ZrfIncludeWrite(folder.File("broken.zrs"), "record wdgt 1 \"B\"\n  vsbl 1\n  hier\n    child wdgt \"Nobody\"\nend\n");
    struct Row {
        const char* name;
        std::string script;
        std::string error;
    } rows[] = {
        {"a missing script", "include \"missing.zrs\"\n", "main.zrs:1: cannot read"},
        {"a script that includes itself", "include \"self.zrs\"\n", "nest too deep"},
        {"an unknown constant", "record wdgt 1 \"W\"\n  opac $nothing\nend\n", "main.zrs:2: no constant is named nothing"},
        {"a constant given twice", "const a 1\nconst a 2\n", "main.zrs:2: the constant a is given twice"},
        {"a constant of a constant", "const a 1\nconst b $a\n", "not another constant"},
        {"a malformed name", "const 9a 1\n", "expected: const <name> <value>"},
        {"include takes a quoted path", "include style.zrs\n", "expected: include"},
        {"an id taken in another script", "include \"track.zrs\"\nrecord grad 51026 \"Grid Track\"\n  point 0 0\nend\n",
         "main.zrs:2: the type 'grad' and id 51026 of \"Grid Track\" are taken by \"Track\" at " + folder.File("track.zrs") +
             ":1"},
        {"errors name the included script", "include \"broken.zrs\"\n", "broken.zrs:4: no record is named \"Nobody\""},
    };
    for (const Row& row : rows) {
        const zrf::PackOutput out = zrf::Pack(row.script, folder.File("main.zrs"), std::vector<std::string>{});
        // An error anywhere, in an included script too, leaves no bytes at all.
        EXPECT_TRUE(out.bytes.empty()) << row.name;
        EXPECT_NE(ZrfIncludeErrors(out).find(row.error), std::string::npos) << row.name << ": " << ZrfIncludeErrors(out);
    }
}

}  // namespace
