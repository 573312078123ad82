/*
 * Checks how a widget is filled from a binary resource record: a block size followed by tagged
 * chunks that set fields, store user values or name child widgets. The fixture turns bytes built
 * in memory into a resource file, loads record 1 into a fresh widget and collects the alerts shown
 * on the way. Tests then compare the result code, the fields and the alert lines. Later tests
 * cover building children, the creating functions, which return null on failure, and the use of
 * the application's system file when no file is given.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/resource/zCResourceDirectory.h"
#include "framework/core/text/zCString.h"
#include "framework/host/fake/FakeAlert.h"
#include "framework/widgets/factory/CWidgetConstructor.h"
#include "framework/widgets/widget/CWidget.h"
#include "tests/framework/widgets/WidgetRecords.h"
#include "tests/support/BytesFile.h"
#include "tests/support/FakeAppServices.h"

namespace {

using widget_test::Chunks;
using widget_test::WidgetRecord;

// Real user values are kept as their bit pattern in a 32-bit integer slot, so the expected value
// must be the bits and not a conversion: 0.5f gives 0x3F000000, while a cast would give 0. The
// memcpy reads the bits without breaking the aliasing rules.
uint32_t FloatBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

class WidgetDataTest : public ::testing::Test {
protected:
    // The record "W" (id 1) holding the chunks, loaded into `widget`.
    zResult Load(const Chunks& chunks) { return LoadBytes(WidgetRecord("wdgt", 1, u"W", chunks)); }
    // The file and the widget are both replaced on each call, so a table row never sees fields
    // left by the row before. Both stay in the fixture afterwards, which lets a test inspect a
    // widget whose load failed.
    zResult LoadBytes(const RecordBytes& records) {
        file = std::make_unique<BytesFile>(records.bytes());
        widget = std::make_unique<CWidget>();
        return widget->LoadFromRes(1, &file->file, nullptr);
    }
    // The caller's line of every alert, in order.
    std::vector<std::string> Messages() const {
        std::vector<std::string> lines;
        for (const auto& shown : alerts.shown) {
            const size_t cut = shown.text.find('\n');
            // An alert's text is a general heading, a newline and then the caller's line. Only the
            // part after the first newline is kept; an alert without a newline gives an empty
            // string, so it still counts in the comparison.
            lines.push_back(cut == std::string::npos ? "" : shown.text.substr(cut + 1));
        }
        return lines;
    }

    // Declared first and so destroyed last, after the widget and the file. It gathers alerts over
    // the whole test, which is why the table loops clear it for each row.
    host::FakeAlert alerts;
    std::unique_ptr<BytesFile> file;
    std::unique_ptr<CWidget> widget;
};

// A flag is on only for the value 1: 2 and 5 both read as off. The down and up tags of a button or
// key share one event bit, so the later chunk decides. Events start with kEventCommands set, which
// is why it appears in each expected mask.
TEST_F(WidgetDataTest, ChunksSetTheirFields) {
    using Probe = std::function<int64_t(CWidget&)>;
    // Some probes pack two fields into one number. For the size modes, relative counts 10 and far
    // edge counts 1. The chunks 2, 1, 0 set far edge, set relative, then clear relative only,
    // leaving 1; the unknown mode 7 clears both and leaves 0. In the ignored tags row, 1255 is
    // visible 1 with the opacity still at 255.
    struct Row {
        const char* name;
        Chunks chunks;
        // Takes the widget by reference and widens the answer to 64 bits, so flags, masks, scaled
        // floats and float bits fit one table.
        Probe probe;
        int64_t expected;
    } rows[] = {
        {"vsbl 1", Chunks().Flag("vsbl", 1), [](CWidget& w) { return w.visible; }, 1},
        {"vsbl 2 is off", Chunks().Flag("vsbl", 2), [](CWidget& w) { return w.visible; }, 0},
        {"opac as read", Chunks().Flag("vsbl", 1).Int("opac", 128), [](CWidget& w) { return w.opacity; }, 128},
        {"opct as read", Chunks().Int("opct", -3), [](CWidget& w) { return w.hitThreshold; }, -3},
        {"actv 0", Chunks().Flag("actv", 0), [](CWidget& w) { return w.active; }, 0},
        {"focs 5 is off", Chunks().Flag("focs", 5), [](CWidget& w) { return w.canFocus; }, 0},
        {"sipr", Chunks().Flag("sipr", 1), [](CWidget& w) { return w.stayInParent; }, 1},
        {"prop 0", Chunks().Flag("prop", 0), [](CWidget& w) { return w.inheritOpacity; }, 0},
        {"oblt", Chunks().Flag("oblt", 1), [](CWidget& w) { return w.opaque; }, 1},
        {"xpos", Chunks().Float("xpos", 1.5f), [](CWidget& w) { return int64_t(w.layout.x * 10); }, 15},
        {"ypos", Chunks().Float("ypos", -2.5f), [](CWidget& w) { return int64_t(w.layout.y * 10); }, -25},
        {"xsiz", Chunks().Float("xsiz", 0.25f), [](CWidget& w) { return int64_t(w.layout.width * 100); }, 25},
        {"ysiz", Chunks().Float("ysiz", 40.f), [](CWidget& w) { return int64_t(w.layout.height); }, 40},
        {"xpsr", Chunks().Flag("xpsr", 1), [](CWidget& w) { return w.layout.xRelative; }, 1},
        {"ypsr", Chunks().Flag("ypsr", 1), [](CWidget& w) { return w.layout.yRelative; }, 1},
        {"xpsd", Chunks().Flag("xpsd", 1), [](CWidget& w) { return w.layout.xFromFarEdge; }, 1},
        {"ypsd", Chunks().Flag("ypsd", 1), [](CWidget& w) { return w.layout.yFromFarEdge; }, 1},
        {"xgrd", Chunks().Flag("xgrd", 1), [](CWidget& w) { return w.layout.xAnchoredFar; }, 1},
        {"ygrd", Chunks().Flag("ygrd", 1), [](CWidget& w) { return w.layout.yAnchoredFar; }, 1},
        {"xcnt", Chunks().Flag("xcnt", 1), [](CWidget& w) { return w.layout.xCentred; }, 1},
        {"ycnt", Chunks().Flag("ycnt", 1), [](CWidget& w) { return w.layout.yCentred; }, 1},
        {"xszr 1 sets relative", Chunks().Int("xszr", 1),
         [](CWidget& w) { return w.layout.widthRelative * 10 + w.layout.widthFromFarEdge; }, 10},
        {"xszr 2 then 0 keeps far edge", Chunks().Int("xszr", 2).Int("xszr", 1).Int("xszr", 0),
         [](CWidget& w) { return w.layout.widthRelative * 10 + w.layout.widthFromFarEdge; }, 1},
        {"yszr other clears both", Chunks().Int("yszr", 1).Int("yszr", 2).Int("yszr", 7),
         [](CWidget& w) { return w.layout.heightRelative * 10 + w.layout.heightFromFarEdge; }, 0},
        {"yszr 2 leaves width alone", Chunks().Int("yszr", 2),
         [](CWidget& w) { return w.layout.widthFromFarEdge * 10 + w.layout.heightFromFarEdge; }, 1},
        {"kydn", Chunks().Flag("kydn", 1), [](CWidget& w) { return w.eventMask; }, kEventCommands | kEventKeys},
        {"timr", Chunks().Flag("timr", 1), [](CWidget& w) { return w.eventMask; }, kEventCommands | kEventTimer},
        {"hrtb", Chunks().Flag("hrtb", 1), [](CWidget& w) { return w.eventMask; }, kEventCommands | kEventHeartbeat},
        {"msmv", Chunks().Flag("msmv", 1), [](CWidget& w) { return w.eventMask; }, kEventCommands | kEventMouseMove},
        {"mbdn", Chunks().Flag("mbdn", 1), [](CWidget& w) { return w.eventMask; },
         kEventCommands | kEventMiddleButton},
        {"rbup", Chunks().Flag("rbup", 1), [](CWidget& w) { return w.eventMask; },
         kEventCommands | kEventRightButton},
        {"mswh", Chunks().Flag("mswh", 1), [](CWidget& w) { return w.eventMask; }, kEventCommands | kEventWheel},
        {"lbup 0 after lbdn 1 clears the bit", Chunks().Flag("lbdn", 1).Flag("lbup", 0),
         [](CWidget& w) { return w.eventMask; }, kEventCommands},
        {"kyup 2 clears the bit", Chunks().Flag("kydn", 1).Flag("kyup", 2), [](CWidget& w) { return w.eventMask; },
         kEventCommands},
        {"ignored tags change nothing",
         Chunks().Int("autt", 1).Int("tfpt", 2).Int("ttrg", 3).Int("ttrt", 4).Flag("vsbl", 1),
         [](CWidget& w) { return w.visible * 1000 + w.opacity; }, 1255},
        {"usrd real", Chunks().Text("usrd", u"3|real|0.5"), [](CWidget& w) { return w.userValues[3]; },
         FloatBits(0.5f)},
        {"usrd int truncates", Chunks().Text("usrd", u"2|int|-7.9"),
         [](CWidget& w) { return int32_t(w.userValues[2]); }, -7},
        {"usrd int clamps", Chunks().Text("usrd", u"1|int|1e12"), [](CWidget& w) { return w.userValues[1]; },
         INT32_MAX},
        {"usrd hexadecimal index", Chunks().Text("usrd", u" 0x7 |int|4"), [](CWidget& w) { return w.userValues[7]; },
         4},
        {"usrd negative index stores nothing", Chunks().Text("usrd", u"-1|int|5").Flag("vsbl", 1),
         [](CWidget& w) {
             // Summing the slots catches a value stored in any of them: a stray 5 would make the
             // result 51. The expected 1 is the visible flag, which also shows that the chunk
             // after the ignored one was still read.
             uint32_t sum = 0;
             for (uint32_t v : w.userValues) sum += v;
             return int64_t(sum) * 10 + w.visible;
         },
         1},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        alerts.shown.clear();
        ASSERT_EQ(Load(row.chunks), kSuccess);
        EXPECT_EQ(row.probe(*widget), row.expected);
        // A chunk can be ignored or clamped without an alert; none of these rows may show one.
        EXPECT_TRUE(alerts.shown.empty());
    }
}

TEST_F(WidgetDataTest, LoadingGivesTheRecordsIdAndName) {
    ASSERT_EQ(Load(Chunks().Flag("vsbl", 1)), kSuccess);
    EXPECT_EQ(widget->resourceId, 1u);
    EXPECT_EQ(widget->name.Equals("W"), 1);

    // Two records share id 4 and differ in class and name, so the lookup by name can't lean on the
    // id.
    file = std::make_unique<BytesFile>(RecordBytes()
                                           .Append(WidgetRecord("cowg", 4, u"Other", Chunks().Flag("vsbl", 1)))
                                           .Append(WidgetRecord("wdgt", 4, u"Panel", Chunks().Int("opac", 9)))
                                           .bytes());
    CWidget byName;
    ASSERT_EQ(byName.LoadFromResByName(zCString(u"Panel"), &file->file, nullptr), kSuccess);
    EXPECT_EQ(byName.opacity, 9);
    CWidget otherClass;
    // The name exists, but on a record of class cowg, so a plain widget must not find it. Its
    // chunk would have turned visible on, and the 0 below shows that nothing of it was applied.
    EXPECT_EQ(otherClass.LoadFromResByName(zCString(u"Other"), &file->file, nullptr), kResourceNotFound);
    EXPECT_EQ(otherClass.visible, 0);
}

// The block size counts the bytes after itself. In the second row, 12 is a tag, its 4-byte value
// and one more tag; parsing stops because that last tag ends the block, although txtr is otherwise
// refused as unknown. Blocks of 0 and 2 bytes can't hold even one tag, so they fail on the first
// read.
TEST_F(WidgetDataTest, AnEmptyBlockAndATrailingTag) {
    struct Row {
        const char* name;
        RecordBytes block;
        zResult result;
        std::vector<std::string> messages;
    } rows[] = {
        {"size 0", RecordBytes().I32(0), kStreamError, {"Error reading widget data chunk type."}},
        {"a tag that ends the block is not parsed", RecordBytes().I32(12).Tag("vsbl").I32(1).Tag("txtr"), kSuccess,
         {}},
        {"two bytes", RecordBytes().I32(2).Bytes({1, 2}), kStreamError, {"Error reading widget data chunk type."}},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        alerts.shown.clear();
        EXPECT_EQ(LoadBytes(RecordBytes().Record("wdgt", 1, u"W\n", row.block)), row.result);
        EXPECT_EQ(Messages(), row.messages);
    }
}

// A chunk that fails shows two alerts, first its own line and then the general parse line, and the
// result code tells the cases apart. Too few bytes give kStreamError, an unknown tag, type or too
// high an index gives kBadParameter, and a missing bar gives kGenericFailure. Index 8 is already
// too high, so the slots run from 0 to 7.
TEST_F(WidgetDataTest, FailuresAreReportedWithTheirMessages) {
    const std::string parse = "Error parsing widget data chunk type.";
    // The text would be valid if it were terminated. The search for its end must stop at the
    // block's last byte instead of running on into whatever follows.
    RecordBytes unended;
    unended.Tag("usrd").Units(u"3|int|4");  // no terminating zero before the block ends
    struct Row {
        const char* name;
        Chunks chunks;
        zResult result;
        std::vector<std::string> messages;
    } rows[] = {
        {"unknown tag", Chunks().Flag("vsbl", 1).Int("txtr", 0), kBadParameter,
         {"Unrecognised chunk in widget.", parse}},
        {"short payload", Chunks().Flag("vsbl", 1).Raw(RecordBytes().Tag("opac").Bytes({1, 0})), kStreamError,
         {"Widget opac.", parse}},
        {"short float", Chunks().Raw(RecordBytes().Tag("xpos").Bytes({1, 0, 0})), kStreamError,
         {"Widget xpsp.", parse}},
        {"usrd index too high", Chunks().Text("usrd", u"9|int|1"), kBadParameter,
         {"Widget usrd index too high.", parse}},
        {"usrd index 8", Chunks().Text("usrd", u"8|real|1"), kBadParameter, {"Widget usrd index too high.", parse}},
        {"usrd other type", Chunks().Text("usrd", u"3|bool|1"), kBadParameter, {"Widget usrd.", parse}},
        {"usrd without bar", Chunks().Text("usrd", u"3"), kGenericFailure, {"Widget usrd.", parse}},
        {"usrd without second bar", Chunks().Text("usrd", u"3|int"), kGenericFailure, {"Widget usrd.", parse}},
        {"usrd empty", Chunks().Text("usrd", u""), kGenericFailure, {"Widget usrd.", parse}},
        {"usrd scan stops at the block's end", Chunks().Raw(unended), kStreamError, {"Widget usrd.", parse}},
        {"hier short of names", Chunks().Raw(RecordBytes().Tag("hier").I32(2).Units(u"A~").U32(0).Tag("wdgt")),
         kStreamError, {"Widget hierarchy names.", parse}},
        {"hier short of a type", Chunks().Raw(RecordBytes().Tag("hier").I32(1).Units(u"A~").U32(0).Bytes({1})),
         kStreamError, {"Widget hierarchy type.", parse}},
        {"hier without count", Chunks().Flag("vsbl", 1).Raw(RecordBytes().Tag("hier").Bytes({1, 2})), kStreamError,
         {"Widget hierarchy entries.", parse}},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        alerts.shown.clear();
        EXPECT_EQ(Load(row.chunks), row.result);
        EXPECT_EQ(Messages(), row.messages);
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the text begins with the heading. Messages() drops that part, which is why it is
        // checked apart.
        for (const auto& shown : alerts.shown) EXPECT_EQ(shown.text.rfind("An error occurred reading data from a binary resource file.", 0), 0u) << shown.text;
    }
}

// The size is checked against the end of the record, not of the file. In the second row the block
// claims 16 bytes but holds 8; the next record could supply the rest, and reading on would take
// its bytes for chunks. These failures come before any chunk is parsed, so only one alert is
// shown.
TEST_F(WidgetDataTest, SizesBeyondTheRecordAreRefusedBeforeAnyAllocation) {
    struct Row {
        const char* name;
        RecordBytes records;
        zResult result;
        std::vector<std::string> messages;
    } rows[] = {
        {"huge block", RecordBytes().Record("wdgt", 1, u"W\n", RecordBytes().U32(0x7FFFFFF0).Tag("vsbl").I32(1)),
         kStreamError, {"Error reading widget data block."}},
        {"block ending in the next record",
         RecordBytes()
             .Record("wdgt", 1, u"W\n", RecordBytes().U32(16).Tag("vsbl").I32(1))
             .Append(WidgetRecord("wdgt", 2, u"X", Chunks().Flag("vsbl", 1))),
         kStreamError, {"Error reading widget data block."}},
        {"no room for the size", RecordBytes().Record("wdgt", 1, u"W\n", RecordBytes().Bytes({4, 0})), kStreamError,
         {"Error reading widget data block size."}},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        alerts.shown.clear();
        EXPECT_EQ(LoadBytes(row.records), row.result);
        EXPECT_EQ(Messages(), row.messages);
    }
}

// Entries are built in the order listed and each new child goes in front, so A, B, C end up as C,
// B, A, with index 0 on top. Record C is named by both W and B and gives a separate widget in each
// place.
TEST_F(WidgetDataTest, HierarchyEntriesBuildChildrenLastOnTop) {
    RecordBytes records;
    records.Append(WidgetRecord("wdgt", 1, u"W", Chunks().Flag("vsbl", 1).Hier({{u"A", "wdgt"}, {u"B", "wdgt"}, {u"C", "wdgt"}})))
        .Append(WidgetRecord("wdgt", 11, u"A", Chunks().Int("opac", 1)))
        .Append(WidgetRecord("wdgt", 12, u"B", Chunks().Int("opac", 2).Hier({{u"C", "wdgt"}})))
        .Append(WidgetRecord("wdgt", 13, u"C", Chunks().Int("opac", 3)));
    ASSERT_EQ(LoadBytes(records), kSuccess);
    // This has to stop the test on a mismatch, since the lines below use the children without
    // checking for null.
    ASSERT_EQ(widget->GetChildCount(), 3);
    EXPECT_EQ(widget->GetChildAt(0)->name.Equals("C"), 1);
    EXPECT_EQ(widget->GetChildAt(1)->name.Equals("B"), 1);
    EXPECT_EQ(widget->GetChildAt(2)->name.Equals("A"), 1);
    EXPECT_EQ(widget->GetChildAt(1)->GetChildCount(), 1);
    EXPECT_EQ(widget->GetChildAt(1)->GetChildAt(0)->opacity, 3);
    EXPECT_EQ(widget->GetChildAt(0)->parent, widget.get());
    EXPECT_TRUE(alerts.shown.empty());
}

// No record is called Gone. A was built before it and stays attached, while C, listed after it, is
// never built although its record is fine.
TEST_F(WidgetDataTest, AChildThatCannotBeBuiltStopsTheRest) {
    RecordBytes records;
    records.Append(WidgetRecord("wdgt", 1, u"W", Chunks().Hier({{u"A", "wdgt"}, {u"Gone", "wdgt"}, {u"C", "wdgt"}})))
        .Append(WidgetRecord("wdgt", 11, u"A", Chunks().Int("opac", 1)))
        .Append(WidgetRecord("wdgt", 13, u"C", Chunks().Int("opac", 3)));
    EXPECT_EQ(LoadBytes(records), kResourceReadError);
    // A failed load doesn't empty the widget: the caller gets an error code along with the
    // children made so far.
    ASSERT_EQ(widget->GetChildCount(), 1);
    EXPECT_EQ(widget->GetChildAt(0)->name.Equals("A"), 1);
    // The alerts run from the inside out: the constructor's failure, the name it was asked for,
    // then the hierarchy that wanted it.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Widget Constructor widget create failed.", "Gone",
                                                    "Error constructing widget hierarchy."}));
    ASSERT_EQ(alerts.shown.size(), 3u);
    // The alert that carries the name has a heading of its own, about creating an object rather
    // than reading a file.
    EXPECT_EQ(alerts.shown[1].text.rfind("An error occurred on attempting to create an object.", 0), 0u) << alerts.shown[1].text;
}

// W lists itself twice, so loading it asks for another W without end. The load must give up with
// an error instead of recursing until the stack runs out. Two entries make it harsher: a loader
// that carried on after a failed child would double its work at each level. Only the presence of
// alerts is checked, not their number.
TEST_F(WidgetDataTest, RecordsThatNameThemselvesEndInAFailure) {
    RecordBytes records;
    records.Append(WidgetRecord("wdgt", 1, u"W", Chunks().Hier({{u"W", "wdgt"}, {u"W", "wdgt"}})));
    EXPECT_EQ(LoadBytes(records), kResourceReadError);
    EXPECT_FALSE(alerts.shown.empty());
}

// The creating functions give the caller a widget to own, or null. Null covers both a record that
// fails to parse, here through the unknown tag txtr, and an id with no record at all, such as 7.
TEST_F(WidgetDataTest, CreationDeletesWhatFailsToLoad) {
    file = std::make_unique<BytesFile>(RecordBytes()
                                           .Append(WidgetRecord("wdgt", 5, u"Good", Chunks().Flag("vsbl", 1)))
                                           .Append(WidgetRecord("wdgt", 6, u"Bad", Chunks().Int("txtr", 1)))
                                           .bytes());
    std::unique_ptr<CWidget> good(CWidget::CreateFromRes(5, &file->file, nullptr));
    ASSERT_TRUE(good);
    EXPECT_EQ(good->visible, 1);
    EXPECT_EQ(CWidget::CreateFromRes(6, &file->file, nullptr), nullptr);
    EXPECT_EQ(CWidget::CreateFromResByName(zCString(u"Bad"), &file->file, nullptr), nullptr);
    EXPECT_EQ(CWidget::CreateFromRes(7, &file->file, nullptr), nullptr);
}

// With a null file the loader takes the stream and directory from the application services, so
// both must be in place first: the stream is set, then the directory is built from it. B is
// fetched by name before A by id, and A lies earlier in the stream, so the second load has to go
// back.
TEST_F(WidgetDataTest, ANullFileIsTheSystemFileWithItsDirectory) {
    // A local, so it is destroyed before the fixture's file and its stream pointer never outlives
    // what it points to.
    FakeAppServices app;
    file = std::make_unique<BytesFile>(RecordBytes()
                                           .Version(2)
                                           .Append(WidgetRecord("wdgt", 5, u"A", Chunks().Int("opac", 5)))
                                           .Append(WidgetRecord("wdgt", 6, u"B", Chunks().Int("opac", 6)))
                                           .bytes());
    app.systemStream = &file->file;
    ASSERT_EQ(app.directory.Build(&file->file), kSuccess);
    std::unique_ptr<CWidget> b(CWidget::CreateFromResByName(zCString(u"B"), nullptr, nullptr));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->opacity, 6);
    std::unique_ptr<CWidget> a(CWidget::CreateFromRes(5, nullptr, nullptr));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->opacity, 5);
}

// Uses no fixture and sets up no application services, so there is no system file to fall back on
// and the null file is refused with an error code.
TEST(WidgetDataWithoutApplication, ANullFileGivesBadParameter) {
    CWidget widget;
    EXPECT_EQ(widget.LoadFromRes(1, nullptr, nullptr), kBadParameter);
}

}  // namespace
