/*
 * Checks the packer and the dumper against each other and against bytes built by hand. RecordBytes
 * spells out the expected file, so the layout is pinned apart from the dumper; the round trip then
 * shows that dumping gives back both the script and the bytes. Tables of bad scripts and bad files
 * tie each refusal to its message. The remaining tests cover which ids may be shared and the order
 * in which folders are searched for embedded files.
 */
#include "tools/zrf/ZrfDump.h"
#include "tools/zrf/ZrfPack.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/RecordBytes.h"
#include "tests/support/TempFolder.h"

namespace {

// One message per line, so an empty result means no errors and a failure prints the whole list.
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

// Packs a script that must be good. The check is an EXPECT because gtest's ASSERT macros cannot be
// used in a function that returns a value; after a failure the caller still goes on with whatever
// bytes came out.
std::vector<uint8_t> Packed(const std::string& script) {
    zrf::PackOutput out = zrf::Pack(script, "t.zrs", "");
    EXPECT_EQ(Joined(out.errors), "");
    return out.bytes;
}

// Chunk texts carry one dropped unit (LF) before their zero.
RecordBytes& ChunkText(RecordBytes& bytes, const std::u16string& text) {
    // The zero is built by count because a u"\0" literal would be read as an empty string and add
    // nothing. Returning the same bytes lets the caller chain the next tag.
    return bytes.Units(text + u"\n").Units(std::u16string(1, u'\0'));
}

// The chunks of record A are built first, since their total size is written ahead of them.
TEST(ZrfPack, WritesTheVersionFirstThenEachRecordInScriptOrder) {
    RecordBytes chunks;
    chunks.Tag("vsbl").I32(1).Tag("xpos").F32(1.5f).Tag("usrd");
    // The integer after hier is the number of children. Each child is then stored as its name
    // followed by its class tag, the reverse of the order in a script's child line.
    ChunkText(chunks, u"3|real|0.5").Tag("hier").I32(2);
    ChunkText(chunks, u"B").Tag("wdgt");
    ChunkText(chunks, u"C").Tag("wdgt");
    RecordBytes expected;
    // A widget's data starts with the byte size of its chunks: B has one chunk of a four-byte tag
    // and a four-byte integer, hence 8. Lists and gradients start with counts instead: the txlt
    // holds its exclusive flag 1, then one entry, then the pair 40 and 2, and the grad holds 2
    // before its two points.
    expected.Version(3)
        .Record("wdgt", 9, u"A\n", RecordBytes().I32(chunks.size()).Append(chunks))
        .Record("wdgt", 10, u"B\n", RecordBytes().I32(8).Tag("opac").I32(-1))
        .Record("wdgt", 11, u"C\n", RecordBytes().I32(8).Tag("autt").I32(0))
        .Record("text", 1, u"Hi\n", RecordBytes().Units(u"Hello\n"))
        .Record("txlt", 2, u"L\n", RecordBytes().I32(1).I32(1).I32(40).I32(2))
        .Record("grad", 3, u"G\n", RecordBytes().I32(2).U32(0xFF102030).F32(0).U32(0x80FFFFFF).F32(0.75f))
        .Record("othr", 4, u"O\n", RecordBytes().I32(7).F32(0.25f).Units(u"x\n").Bytes({0xAB, 0x01}));
    // Covers the spellings a dump does not give back as well: comments, a hexadecimal id (0xB is
    // the 11 expected above) and no blank lines between records. B and C are named as children
    // before their records appear, so names must resolve forwards.
    const std::string script = R"(# a comment line
version 3
record wdgt 9 "A"   # trailing comment
  vsbl 1
  xpos 1.5
  usrd "3|real|0.5"
  hier
    child wdgt "B"
    child wdgt "C"
end
record wdgt 10 "B"
  opac -1
end
record wdgt 0xB "C"
  autt 0
end
record text 1 "Hi"
  line "Hello"
end
record txlt 2 "L"
  exclusive 1
  entry 40 2
end
record grad 3 "G"
  point 0xFF102030 0
  point 0x80FFFFFF 0.75
end
record othr 4 "O"
  i32 7
  f32 0.25
  line "x"
  data "ab01"
end
)";
    EXPECT_EQ(Packed(script), expected.bytes());
}

// The two integers are the exclusive flag, 0 when the script leaves it out, and the entry count. A
// version-1 entry is its text alone, with no id.
TEST(ZrfPack, WithoutAVersionLineTheFileIsVersionOne) {
    RecordBytes expected;
    expected.Version(1).Record("txlt", 2, u"L\n", RecordBytes().I32(0).I32(1).Units(u"One\n"));
    EXPECT_EQ(Packed("record txlt 2 \"L\"\n  entry \"One\"\nend\n"), expected.bytes());
}

TEST(ZrfPack, DumpingGivesTheScriptBackAndPackingItGivesTheSameBytes) {
    TempFolder folder;
    // The text is compared whole, so it has to be written just as the dumper writes it: the
    // version line, two-space indents, a blank line between records, shortest number forms. The
    // values are ones that are easily lost: a negative zero, a float given by its bits because it
    // is a NaN, the largest finite float, a lone surrogate, an empty hier, a chunk that occurs
    // twice, an empty name and an empty record.
    const std::string script = R"(version 2

record wdgt 1 "Root"
  vsbl 1
  xpos -0
  ypos 0x7FC00001
  ysiz 3.4028235e+38
  xszr 2
  usrd " 0x2 |int|-7.5"
  hier
    child bkdp "Back"
  hier
end

record bkdp 2 "Back"
  colr -16777216
  gran 0.125
  imag "Pic"
  grad "Sky"
  curs "Arrow|1.5,-2"
  dcur "Arrow"
end

record wdgt 3 "Arrow"
  oblt 1
end

record text 4 "Quote \"\\\u0001\uD800 é 😀"
  line "Tab\u0009here"
end

record txlt 5 "Menu"
  exclusive 0
  entry "Open" 1
  entry "" -1
end

record imlt 6 "Icons"
  exclusive 1
  image "Pic"
end

record iml8 7 "Masks"
  exclusive 0
end

record imag 8 "Pic"
  data "89504e470d0a1a0a0000"
end

record font 9 "Face"
  data "00010000000000000000000000"
end

record grad 10 "Sky"
  point 0xFF000000 0
  point 0xFFFFFFFF 1
end

record zzzz 11 ""
end

record audi 12 "Click"
  data "52494646000000005741564500"
end
)";
    const std::vector<uint8_t> bytes = Packed(script);
    // Dumping nothing would only add misleading failures, so the test ends here if packing failed.
    ASSERT_FALSE(bytes.empty());
    // With no files folder the embedded files stay in the script as data lines, which the script
    // above uses.
    zrf::DumpOutput dumped = zrf::Dump(bytes, "");
    EXPECT_EQ(Joined(dumped.errors), "");
    EXPECT_EQ(dumped.script, script);
    // Equal text alone would not show that the dumped script still packs; this closes the circle
    // on the bytes.
    EXPECT_EQ(Packed(dumped.script), bytes);

    // Escapes and UTF-8 spell the same units.
    EXPECT_EQ(Packed("record text 1 \"\\u00E9\\uD83D\\uDE00\\t\"\n  line \"x\"\nend\n"),
              Packed("record text 1 \"\u00e9\U0001F600\\u0009\"\n  line \"x\"\nend\n"));

    // With a files folder the embedded files come out beside the script.
    dumped = zrf::Dump(bytes, folder.Path());
    // The file name is the record's type, its id padded to three digits and an ending that suits
    // the type: imag 8 becomes imag-008.png and audi 12 becomes audi-012.wav.
    EXPECT_NE(dumped.script.find("file \"imag-008.png\""), std::string::npos) << dumped.script;
    EXPECT_NE(dumped.script.find("file \"audi-012.wav\""), std::string::npos) << dumped.script;
    // The same folder is passed to the packer, so the file lines find what the dump has just
    // written.
    const zrf::PackOutput again = zrf::Pack(dumped.script, "d.zrs", folder.Path());
    EXPECT_EQ(Joined(again.errors), "");
    EXPECT_EQ(again.bytes, bytes);
}

// Each row is a script with one mistake and the message it must cause, most of them with the line
// number.
TEST(ZrfPack, RefusesWhatTheReadersWouldRefuse) {
    const std::string child = "record wdgt 2 \"Child\"\n  vsbl 1\nend\n";
    struct Row {
        const char* name;
        std::string script;
        std::string error;
    } rows[] = {
        {"a chunk of another class", "record wdgt 1 \"A\"\n  colr 1\nend\n",
         "t.zrs:2: chunk 'colr' is not read by class 'wdgt'"},
        {"a class without a table", "record zzwg 1 \"A\"\n  vsbl 1\nend\n", "t.zrs:2: expected: i32"},
        {"an empty widget", "record wdgt 1 \"A\"\nend\n", "t.zrs:1: a widget record holds at least one chunk"},
        {"a missing child", "record wdgt 1 \"A\"\n  hier\n    child wdgt \"Nobody\"\nend\n",
         "t.zrs:3: no record is named \"Nobody\""},
        {"a child the factory cannot make", "record wdgt 1 \"A\"\n  hier\n    child tbwg \"Child\"\nend\n" + child,
         "t.zrs:3: the factory cannot make class 'tbwg'"},
        {"a child of another type", "record wdgt 1 \"A\"\n  hier\n    child cowg \"Child\"\nend\n" + child,
         "t.zrs:3: the record \"Child\" is a 'wdgt', not a 'cowg'"},
        {"an empty child name", "record wdgt 1 \"A\"\n  hier\n    child wdgt \"\"\nend\n",
         "t.zrs:3: an empty name finds no record"},
        {"a child line without hier", "record wdgt 1 \"A\"\n  vsbl 1\n  child wdgt \"Child\"\nend\n" + child,
         "t.zrs:3: child lines follow a hier line"},
        {"a tree that contains itself",
         "record wdgt 1 \"A\"\n  hier\n    child wdgt \"B\"\nend\nrecord wdgt 2 \"B\"\n  hier\n    child wdgt \"A\"\nend\n",
         "contains this record"},
        {"usrd index too high", "record wdgt 1 \"A\"\n  usrd \"8|int|1\"\nend\n", "t.zrs:2: usrd index is 0 to 7"},
        {"usrd type", "record wdgt 1 \"A\"\n  usrd \"1|bool|1\"\nend\n", "t.zrs:2: usrd type is real or int"},
        {"usrd without bars", "record wdgt 1 \"A\"\n  usrd \"1\"\nend\n", "t.zrs:2: usrd takes \"index|type|value\""},
        {"usrd value", "record wdgt 1 \"A\"\n  usrd \"1|int|one\"\nend\n", "t.zrs:2: usrd value is a decimal number"},
        {"curs without bar", "record bkdp 1 \"A\"\n  curs \"Child\"\nend\n" + child, "t.zrs:2: curs takes \"name|x,y\""},
        {"curs without comma", "record bkdp 1 \"A\"\n  curs \"Child|3\"\nend\n" + child,
         "t.zrs:2: curs takes \"name|x,y\""},
        {"curs hot spot", "record bkdp 1 \"A\"\n  curs \"Child|3,y\"\nend\n" + child,
         "t.zrs:2: curs hot spot is two decimal numbers"},
        {"curs of a missing widget", "record bkdp 1 \"A\"\n  curs \"Nobody|3,4\"\nend\n",
         "t.zrs:2: no record is named \"Nobody\""},
        {"curs of a text", "record bkdp 1 \"A\"\n  curs \"T|3,4\"\nend\nrecord text 2 \"T\"\n  line \"x\"\nend\n",
         "t.zrs:2: the record \"T\" is a 'text', not a widget"},
        {"dcur of no cursor", "record bkdp 1 \"A\"\n  curs \"Child|3,4\"\n  dcur \"Other\"\nend\n" + child,
         "t.zrs:3: dcur names no cursor"},
        {"background image of a text", "record bkdp 1 \"A\"\n  imag \"Child\"\nend\n" + child,
         "t.zrs:2: the record \"Child\" is a 'wdgt', not a 'imag'"},
        {"a name used twice across types", child + "record text 3 \"Child\"\n  line \"x\"\nend\n",
         "t.zrs:4: the name \"Child\" is taken by the record on line 1"},
        {"a type and id used twice", "record text 3 \"T\"\n  line \"x\"\nend\nrecord text 3 \"U\"\n  line \"y\"\nend\n",
         "t.zrs:4: the type 'text' and id 3 of \"U\" are taken by \"T\" at t.zrs:1"},
        {"a root widget's id on a child",
         "record wdgt 1 \"A\"\n  hier\n    child wdgt \"Child\"\nend\n" + child + "record wdgt 2 \"Root\"\n  vsbl 1\nend\n",
         "t.zrs:8: the type 'wdgt' and id 2 of \"Root\" are taken by \"Child\" at t.zrs:5"},
        {"a name with a line end", "record text 3 \"a\\nb\"\n  line \"x\"\nend\n",
         "t.zrs:1: a record name holds no line end or zero"},
        {"a line with a return", "record text 3 \"T\"\n  line \"a\\rb\"\nend\n",
         "t.zrs:2: a line holds no line end or zero"},
        {"a chunk text with a zero", "record bkdp 1 \"A\"\n  grad \"a\\u0000\"\nend\n", "t.zrs:2: a text holds no zero"},
        {"version after a record", child + "version 2\n", "t.zrs:4: the version comes once"},
        {"version out of range", "version 4\n", "t.zrs:1: version takes 1, 2 or 3"},
        {"a version-1 entry with an id", "record txlt 1 \"L\"\n  entry \"x\" 3\nend\n",
         "t.zrs:2: version-1 entries are"},
        {"a version-2 entry without an id", "version 2\nrecord txlt 1 \"L\"\n  entry \"x\"\nend\n",
         "t.zrs:3: version-2 entries are"},
        {"an image list of a missing image", "record imlt 1 \"L\"\n  image \"Nope\"\nend\n",
         "t.zrs:2: no record is named \"Nope\""},
        {"an image that is no PNG", "record imag 1 \"P\"\n  data \"0102\"\nend\n", "t.zrs:2: not a PNG file"},
        {"a gradient point", "record grad 1 \"G\"\n  point 0xFF000000\nend\n", "t.zrs:2: expected: point"},
        {"a font that is no font", "record font 1 \"F\"\n  data \"0102\"\nend\n", "t.zrs:2: not a font file"},
        {"a sound that is no WAV", "record audi 1 \"S\"\n  data \"52494646\"\nend\n", "t.zrs:2: not a WAV file"},
        {"a missing file", "record imag 1 \"P\"\n  file \"nowhere.png\"\nend\n", "t.zrs:2: cannot read nowhere.png"},
        {"a record without end", child + "record wdgt 3 \"X\"\n  vsbl 1\n", "t.zrs:4: record without end"},
        {"a version record", "record vers 1 \"V\"\nend\n", "t.zrs:1: not a record tag: vers"},
        {"an unclosed string", "record text 1 \"T\n", "t.zrs:1: a string is not closed"},
        {"a flag that is not a number", "record wdgt 1 \"A\"\n  vsbl yes\nend\n",
         "t.zrs:2: chunk 'vsbl' takes a 32-bit integer"},
        {"an integer too large", "record wdgt 1 \"A\"\n  opac 4294967296\nend\n",
         "t.zrs:2: chunk 'opac' takes a 32-bit integer"},
        {"a stray word", "vsbl 1\n", "t.zrs:1: expected version or record"},
    };
    // The message is searched for as a part of all errors, so a row still passes when its mistake
    // causes further messages.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const zrf::PackOutput out = zrf::Pack(row.script, "t.zrs", "");
        EXPECT_NE(Joined(out.errors).find(row.error), std::string::npos) << Joined(out.errors);
        // No partial file comes out beside an error.
        EXPECT_TRUE(out.bytes.empty());
    }
}

// Each button's label has the same id in every tree; the trees find their labels by name.
TEST(ZrfPack, ChildrenOfDifferentTreesShareIds) {
    // Both labels are txwg 4123, which is accepted because both are children and their names
    // differ. A root widget sharing a child's id is refused in the table above. The two texts also
    // share id 0 without an error, while the table's two texts with id 3 are refused.
    const std::string script = R"(record wdgt 1 "Ok Button"
  hier
    child txwg "Ok Label"
end
record wdgt 2 "Cancel Button"
  hier
    child txwg "Cancel Label"
end
record txwg 4123 "Ok Label"
  vsbl 1
end
record txwg 4123 "Cancel Label"
  vsbl 1
end
record text 0 "One"
  line "a"
end
record text 0 "Two"
  line "b"
end
)";
    // Packed has already checked that there were no errors; the layout is not compared here.
    EXPECT_FALSE(Packed(script).empty());
}

// The files are assembled by hand, because a script the packer accepts would not lead to these
// bytes.
TEST(ZrfDump, RefusesFilesItCannotGiveAScriptFor) {
    struct Row {
        const char* name;
        RecordBytes bytes;
        // The messages count records after the version record: the widget that follows it is
        // record 1. The first row's data ends after a tag and two integers, well before the 40 it
        // announces.
        std::string error;
    } rows[] = {
        {"cut short", RecordBytes().Version(1).Tag("wdgt").I32(40).I32(1), "cut short"},
        {"no version first", RecordBytes().Record("text", 1, u"T\n", RecordBytes().Units(u"x\n")),
         "does not start with a version record"},
        {"a second version", RecordBytes().Version(1).Version(2), "a version record other than the first"},
        {"an unknown chunk", RecordBytes().Version(1).Record("wdgt", 1, u"W\n", RecordBytes().I32(8).Tag("txtr").I32(0)),
         "record 1 (wdgt W): its data has no script form"},
        {"a name without a line end", RecordBytes().Version(1).Record("text", 1, u"T", RecordBytes()),
         "record 1: no name line"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Only the messages are checked, not what script text comes back with them.
        EXPECT_NE(Joined(zrf::Dump(row.bytes.bytes(), "").errors).find(row.error), std::string::npos);
    }
}

}  // namespace

// The same file name lies in two folders with different contents, so the packed bytes tell which
// folder was used.
TEST(ZrfPack, FilesComeFromTheFirstFolderThatHoldsThem) {
    TempFolder first;
    TempFolder second;
    const auto write = [](const std::string& path, uint8_t last) {
        std::ofstream out(path, std::ios::binary);
        // Twelve bytes are the same in each file, enough to pass as a font; the thirteenth tells
        // the files apart. The cast is needed because a braced list does not allow narrowing a
        // uint8_t to char.
        const char bytes[] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                              static_cast<char>(last)};
        out.write(bytes, sizeof bytes);
    };
    // face.ttf is in both folders and other.ttf only in the second, so the search must stop at the
    // first match and also go on when a folder has none.
    write(first.File("face.ttf"), 0x11);
    write(second.File("face.ttf"), 0x22);
    write(second.File("other.ttf"), 0x33);
    const std::string script = "record font 1 \"A\"\n  file \"face.ttf\"\nend\n"
                               "record font 2 \"B\"\n  file \"other.ttf\"\nend\n";
    const zrf::PackOutput both = zrf::Pack(script, "t.zrs", std::vector<std::string>{first.Path(), second.Path()});
    ASSERT_EQ(Joined(both.errors), "");
    // A ends in 11, from the first folder, and B in 33, from the second. A 22 here would mean the
    // later folder had won.
    const std::string expected = "record font 1 \"A\"\n  data \"00010000000000000000000011\"\nend\n\n"
                                 "record font 2 \"B\"\n  data \"00010000000000000000000033\"\nend\n";
    // A search rather than a comparison, since the dump starts with a version line.
    EXPECT_NE(zrf::Dump(both.bytes, "").script.find(expected), std::string::npos) << zrf::Dump(both.bytes, "").script;
    // A file in neither folder is an error.
    const zrf::PackOutput one = zrf::Pack(script, "t.zrs", std::vector<std::string>{first.Path()});
    ASSERT_FALSE(one.errors.empty());
    EXPECT_EQ(one.errors[0], "t.zrs:5: cannot read other.ttf");
}
