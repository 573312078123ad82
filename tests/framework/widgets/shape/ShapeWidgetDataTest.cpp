// Reading the data blocks of the rounded-rectangle, soft-shadow and frame widgets, and
// making them through the factory.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/host/fake/FakeAlert.h"
#include "framework/widgets/factory/CWidgetConstructor.h"
#include "framework/widgets/shape/CFrameWidget.h"
#include "framework/widgets/shape/CRoRectWidget.h"
#include "framework/widgets/shape/CShadWidget.h"
#include "framework/widgets/widget/WidgetData.h"
#include "tests/framework/widgets/WidgetAlerts.h"
#include "tests/framework/widgets/WidgetRecords.h"
#include "tests/support/BytesFile.h"

namespace {

using widget_test::Chunks;
using widget_test::WidgetRecord;

// Loads one widget at a time from a record built in memory and collects the alerts shown on the
// way. googletest makes a new fixture for each test, so alerts do not carry over between tests.
class ShapeWidgetData : public ::testing::Test {
protected:
    // Clearing the alerts first leaves Messages with those of the latest load only. The bytes are
    // held in a member, so they stay alive after the call until the next load replaces them.
    zResult Load(CWidget& widget, const char* tag, const Chunks& chunks) {
        alerts.shown.clear();
        file = std::make_unique<BytesFile>(WidgetRecord(tag, 1, u"W", chunks).bytes());
        return widget.LoadFromRes(1, &file->file, nullptr);
    }
    std::vector<std::string> Messages() const { return widget_test::ReportedMessages(alerts); }

    host::FakeAlert alerts;
    std::unique_ptr<BytesFile> file;
};

TEST_F(ShapeWidgetData, RoundedRectangleChunksStoreWithoutRendering) {
    CRoRectWidget widget;
    // The bottom-left chunk is left out on purpose, so that corner keeps its default of rounded.
    // Top-right is set by 1, while 0 and 2 both square their corners, which leaves the two bits
    // expected below.
    ASSERT_EQ(Load(widget, "rrwg",
                   Chunks()
                       .Float("rrad", 7.5f)
                       .Float("rbwd", 1.5f)
                       .Float("rtbh", 12.0f)
                       .Int("rbcl", int32_t(0xFF112233u))
                       .Int("rctl", 0)
                       .Int("rcbr", 2)
                       .Int("rctr", 1)
                       .Int("colr", int32_t(0xFF0000FFu))),
              kSuccess);
    // The floats here can be represented exactly in binary, so plain equality is enough.
    EXPECT_EQ(widget.GetRadius(), 7.5f);
    EXPECT_EQ(widget.GetBorderWidth(), 1.5f);
    EXPECT_EQ(widget.GetBarHeight(), 12.0f);
    EXPECT_EQ(widget.GetBorderColour(), 0xFF112233u);
    EXPECT_EQ(widget.GetCornerMask(), uint32_t(kCornerTopRight | kCornerBottomLeft))
        << "only 1 rounds a corner; other values square it";
    EXPECT_EQ(widget.colour, 0xFF0000FFu);
    EXPECT_EQ(widget.GetImage(), nullptr) << "the first layout renders";
}

TEST_F(ShapeWidgetData, ShadowAndFrameChunks) {
    CShadWidget shadow;
    // The bottom chunk is absent, so its default stays on next to the top and left sides. The 0
    // for the right side must not add a bit.
    ASSERT_EQ(Load(shadow, "shwg", Chunks().Float("swrd", 3.0f).Int("swst", 1).Int("swsl", 1).Int("swsr", 0)),
              kSuccess);
    EXPECT_EQ(shadow.GetRadius(), 3.0f);
    EXPECT_EQ(shadow.GetSides(), uint32_t(kShadowTop | kShadowBottom | kShadowLeft)) << "bottom is the default";
    CShadWidget noSides;
    // Turning off the default bottom side leaves a mask of 0, which is a valid state and not a
    // load error.
    ASSERT_EQ(Load(noSides, "shwg", Chunks().Int("swsb", 0).Int("colr", int32_t(0x80102030u))), kSuccess);
    EXPECT_EQ(noSides.GetSides(), 0u);
    EXPECT_EQ(noSides.colour, 0x80102030u);

    CFrameWidget frame;
    // The frame has two separate colours, and the different values show that neither chunk writes
    // into the other's field.
    ASSERT_EQ(Load(frame, "fmwg", Chunks().Int("frcl", int32_t(0x80FF0000u)).Int("colr", 7)), kSuccess);
    EXPECT_EQ(frame.GetFrameColour(), 0x80FF0000u);
    EXPECT_EQ(frame.colour, 7u);
}

TEST_F(ShapeWidgetData, FailuresAreReportedWithTheirMessages) {
    const std::string parse = "Error parsing widget data chunk type.";
    // Builds a tag followed by two bytes, too few for the four-byte float or integer these chunks
    // carry, so the read of the value fails.
    auto shortChunk = [](const char* tag) { return Chunks().Raw(RecordBytes().Tag(tag).Bytes({1, 2})); };
    struct Row {
        const char* name;
        const char* tag;
        Chunks chunks;
        zResult result;
        // Held in the order of reporting: the message naming the chunk comes first, then the
        // general parse message. The vector comparison checks order and number as well as text.
        std::vector<std::string> messages;
    } rows[] = {
        {"short radius", "rrwg", shortChunk("rrad"), kStreamError, {"RoRectWidget rrad.", parse}},
        {"short border width", "rrwg", shortChunk("rbwd"), kStreamError, {"RoRectWidget rbwd.", parse}},
        {"short bar height", "rrwg", shortChunk("rtbh"), kStreamError, {"RoRectWidget rtbh.", parse}},
        {"short border colour", "rrwg", shortChunk("rbcl"), kStreamError, {"RoRectWidget rbcl.", parse}},
        {"short corner", "rrwg", shortChunk("rcbl"), kStreamError, {"RoRectWidget rcbl.", parse}},
        {"image chunk on a rounded rectangle", "rrwg", Chunks().Text("imag", u"Pic"), kBadParameter,
         {"Unrecognised chunk in widget.", parse}},
        {"short shadow radius", "shwg", shortChunk("swrd"), kStreamError, {"ShadWidget swrd.", parse}},
        {"short shadow side", "shwg", shortChunk("swsr"), kStreamError, {"ShadWidget swsr.", parse}},
        {"short frame colour", "fmwg", shortChunk("frcl"), kStreamError, {"FrameWidget frcl.", parse}},
        {"short colour on a frame", "fmwg", shortChunk("colr"), kStreamError, {"CoWidget colr.", parse}},
    };
    for (Row& row : rows) {
        // Adds the row's name to any failure inside the loop, including one reported from Load.
        SCOPED_TRACE(row.name);
        // A std::string makes the comparisons below compare characters; two const char pointers
        // would compare addresses.
        const std::string tag = row.tag;
        // The casts give the branches of the conditional a common type, which three unrelated
        // pointer types would not have.
        std::unique_ptr<CWidget> widget(tag == "rrwg"   ? static_cast<CWidget*>(new CRoRectWidget)
                                        : tag == "shwg" ? static_cast<CWidget*>(new CShadWidget)
                                                        : static_cast<CWidget*>(new CFrameWidget));
        EXPECT_EQ(Load(*widget, row.tag, row.chunks), row.result);
        // A short colour chunk on a frame is expected under the CoWidget name, because the reader
        // that reports it is the shared one for coloured widgets and not the frame's own.
        EXPECT_EQ(Messages(), row.messages);
    }
}

TEST_F(ShapeWidgetData, FactoryMakesEachShapeWidget) {
    struct Row {
        const char* tag;
        uint32_t classTag;
    } rows[] = {{"rrwg", kRoRectWidgetClassTag}, {"shwg", kShadWidgetClassTag}, {"fmwg", kFrameWidgetClassTag}};
    for (const Row& row : rows) {
        // The id 4 in the record is the one asked of the factory below. Replacing the file is fine
        // at this point, as the widget made from the previous one was destroyed at the end of its
        // loop pass.
        file = std::make_unique<BytesFile>(
            WidgetRecord(row.tag, 4, u"Shape", Chunks().Int("colr", int32_t(0xFF445566u))).bytes());
        CWidgetConstructor factory;
        std::unique_ptr<CWidget> widget(factory.CreateFromRes(4, row.classTag, nullptr, &file->file));
        ASSERT_NE(widget, nullptr) << row.tag;
        EXPECT_EQ(widget->GetClassTag(), row.classTag) << row.tag;
        // The cast is not checked at run time, so a shape added to this table must derive from
        // CCoWidget.
        EXPECT_EQ(static_cast<CCoWidget*>(widget.get())->colour, 0xFF445566u) << row.tag;
    }
    // Checked once after the loop. Nothing clears the alerts in this test, so a message from any
    // of the three rows would show here.
    EXPECT_EQ(Messages(), std::vector<std::string>{});
}

}  // namespace
