// Reading the data blocks of the coloured, image and mask widgets and the backdrop.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/host/fake/FakeAlert.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/coloured/CCoWidget.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"
#include "framework/widgets/effects/CreateWidgetEffect.h"
#include "framework/widgets/image/CImWidget.h"
#include "framework/widgets/mask/CMaskWidget.h"
#include "framework/widgets/widget/WidgetData.h"
#include "tests/framework/widgets/WidgetAlerts.h"
#include "tests/framework/widgets/WidgetRecords.h"
#include "tests/support/BytesFile.h"
#include "tests/support/FakeAppServices.h"

namespace {

using widget_test::Chunks;
using widget_test::WidgetRecord;

// Stands in for the shadow effect's class while the factory reads 'shad' items.
struct StandInShadow : CWidgetEffectBase {
    zResult Render(const zCRect&, CImage*, int32_t) override { return kSuccess; }
    zResult Apply() override { return kSuccess; }
    zResult ApplyImage(CImage*) override { return kSuccess; }
    // Keeps what the factory passed to take, so that a test can compare it with the bytes it
    // wrote.
    CWidgetEffectItems items;
};

// Loads widgets from records built in memory. SetUp replaces the maker for "shad" so that a shadow
// chunk yields a StandInShadow, Load wraps a list of chunks in one record and reads a widget from
// it, and Messages returns what that load reported. TearDown restores the former maker, because
// the registration would otherwise reach later tests.
class PaintingWidgetData : public ::testing::Test {
protected:
    void SetUp() override {
        CWidgetEffectMaker maker;
        maker.create = [] { return static_cast<CWidgetEffectBase*>(new StandInShadow); };
        // The cast holds because create under the same tag makes a StandInShadow. Only the two
        // items that a test reads back are copied.
        maker.take = [](CWidgetEffectBase* effect, const CWidgetEffectItems& items) {
            static_cast<StandInShadow*>(effect)->items.colour = items.colour;
            static_cast<StandInShadow*>(effect)->items.radius = items.radius;
        };
        // The last argument receives the maker that was registered before, which TearDown needs.
        ASSERT_EQ(SetWidgetEffectMaker(WidgetTag("shad"), maker, &saved_), kSuccess);
    }
    void TearDown() override { ASSERT_EQ(SetWidgetEffectMaker(WidgetTag("shad"), saved_), kSuccess); }

    // Builds a record with id 1 and name W around the chunks and loads the widget from it. Alerts
    // are cleared first, so Messages covers this load alone. The stream is held in a member and so
    // stays alive after the call, until the next Load replaces it.
    template <class W>
    zResult Load(W& widget, const char* tag, const Chunks& chunks) {
        alerts.shown.clear();
        file = std::make_unique<BytesFile>(WidgetRecord(tag, 1, u"W", chunks).bytes());
        return widget.LoadFromRes(1, &file->file, nullptr);
    }
    std::vector<std::string> Messages() const { return widget_test::ReportedMessages(alerts); }
    // Appends one shadow chunk to a copy of the given chunks. Its items follow the order of the
    // reader: layer, colour, radius, two values, opacity 90, one more value and finally the
    // overlay.
    static Chunks ShadowItems(Chunks chunks, int32_t layer, int32_t overlay) {
        chunks.bytes.Tag("shad").I32(layer).I32(0x00112233).F32(3.5f).I32(2).I32(2).I32(90).I32(1).I32(overlay);
        return chunks;
    }

    host::FakeAlert alerts;
    std::unique_ptr<BytesFile> file;
    CWidgetEffectMaker saved_;
};

TEST_F(PaintingWidgetData, ColourAndEffectChunks) {
    CCoWidget widget;
    // The colour is written as a signed number with the same 32 bits, so it reads back unchanged
    // as unsigned. Layer 1 with overlay 0 puts the shadow in place 1 of the under effects.
    ASSERT_EQ(Load(widget, "cowg", ShadowItems(Chunks().Int("colr", int32_t(0x80FF0000u)), 1, 0)), kSuccess);
    EXPECT_EQ(widget.colour, 0x80FF0000u);
    auto* shadow = static_cast<StandInShadow*>(widget.GetUnderEffect(1));
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->owner, &widget);
    EXPECT_EQ(shadow->GetOpacity(), 90);
    EXPECT_EQ(shadow->items.colour, 0x00112233u);
    EXPECT_EQ(shadow->items.radius, 3.5f);
}

TEST_F(PaintingWidgetData, FailuresAreReportedWithTheirMessages) {
    const std::string parse = "Error parsing widget data chunk type.";
    // Messages are listed in the order they are reported, from the innermost cause outwards: a
    // radius cut to two of its four bytes gives "Shadow Radius.", then the effect's message, then
    // the parse message. A chunk that ends early in the widget's own reader yields kStreamError,
    // while a failing effect turns into kResourceReadError. A missing image stops the load without
    // the parse message.
    struct Row {
        const char* name;
        const char* tag;
        Chunks chunks;
        zResult result;
        std::vector<std::string> messages;
    } rows[] = {
        {"texture is not a widget chunk", "cowg", Chunks().Int("txtr", 0), kBadParameter,
         {"Unrecognised chunk in widget.", parse}},
        {"short colour", "cowg", Chunks().Raw(RecordBytes().Tag("colr").Bytes({1, 2})), kStreamError,
         {"CoWidget colr.", parse}},
        {"shadow items run out", "cowg", Chunks().Raw(RecordBytes().Tag("shad").I32(0).I32(0).Bytes({1, 0})),
         kResourceReadError, {"Shadow Radius.", "Widget shadow effect failed.", parse}},
        {"shadow layer past the places", "imwg", ShadowItems(Chunks(), 4, 0), kResourceReadError,
         {"Shadow layer.", "Widget shadow effect failed.", parse}},
        {"glow items run out", "cowg", Chunks().Raw(RecordBytes().Tag("glow").I32(0)), kResourceReadError,
         {"Glow colour.", "Widget glow effect failed.", parse}},
        {"short imcm", "imwg", Chunks().Raw(RecordBytes().Tag("imcm").Bytes({1})), kStreamError,
         {"ImWidget imcm.", parse}},
        {"short imcm on a mask", "mkwg", Chunks().Raw(RecordBytes().Tag("imcm").Bytes({1})), kStreamError,
         {"ImWidget imcm.", parse}},
        {"short mask list index", "mkwg", Chunks().Raw(RecordBytes().Tag("imlx").Bytes({1})), kStreamError,
         {"MaskWidget imlx.", parse}},
        {"missing image", "imwg", Chunks().Text("imag", u"Nowhere"), kResourceReadError,
         {"ImWidget image load failed!"}},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The casts give the branches one pointer type; a tag that is neither "cowg" nor "imwg"
        // makes a mask widget. Load then sees only a CWidget, so the messages specific to a class
        // have to come through virtual calls.
        std::unique_ptr<CWidget> widget(std::string(row.tag) == "cowg"   ? static_cast<CWidget*>(new CCoWidget)
                                        : std::string(row.tag) == "imwg" ? static_cast<CWidget*>(new CImWidget)
                                                                         : static_cast<CWidget*>(new CMaskWidget));
        EXPECT_EQ(Load(*widget, row.tag, row.chunks), row.result);
        EXPECT_EQ(Messages(), row.messages);
        // A failed effect must not stay attached. This matters most for the rows with a bad layer
        // or missing items, where the load had already begun on an effect.
        for (int32_t place = 0; place < 4; ++place) EXPECT_EQ(widget->GetUnderEffect(place), nullptr);
    }
}

TEST_F(PaintingWidgetData, AnIgnoredCompressionChunkReadsLikeNone) {
    CImWidget with, without;
    // The value of "imcm" has to be consumed even though it changes nothing; left in the stream,
    // it would be taken for the next chunk's tag, and the opacity and colour after it would be
    // lost.
    ASSERT_EQ(Load(with, "imwg", Chunks().Int("imcm", 1).Int("opac", 7).Int("colr", 5)), kSuccess);
    ASSERT_EQ(Load(without, "imwg", Chunks().Int("opac", 7).Int("colr", 5)), kSuccess);
    EXPECT_EQ(with.opacity, without.opacity);
    EXPECT_EQ(with.colour, without.colour);
    EXPECT_EQ(with.GetImage(), nullptr);
}

TEST_F(PaintingWidgetData, BackdropChunks) {
    CBackdrop backdrop;
    ASSERT_EQ(Load(backdrop, "bkdp",
                   Chunks()
                       .Int("colr", 0x11223344)
                       .Int("grop", 0)
                       .Float("gran", 0.25f)
                       .Float("grcx", 0.1f)
                       .Float("grcy", 0.9f)
                       .Int("grac", 2)
                       .Int("whsb", 2)
                       .Int("fscr", 1)),
              kSuccess);
    EXPECT_EQ(backdrop.backgroundColour, 0x11223344u);
    EXPECT_EQ(backdrop.gradientOpacity, 0);
    // Exact comparison of floats works here because the values are stored and read back without
    // arithmetic.
    EXPECT_EQ(backdrop.gradientAngle, 0.25f);
    EXPECT_EQ(backdrop.gradientCentreX, 0.1f);
    EXPECT_EQ(backdrop.gradientCentreY, 0.9f);
    // The two flags treat the same input differently: 2 leaves circular at 0 but turns whsb into
    // 1.
    EXPECT_EQ(backdrop.circular, 0) << "only 1 is circular";
    EXPECT_EQ(backdrop.whsb, 1) << "any non-zero value sets it";
    // This comes from the "fscr" chunk, which sets both layout sizes to 10000.
    EXPECT_EQ(backdrop.GetLayoutSpec()->width, 10000.0f);
    EXPECT_EQ(backdrop.GetLayoutSpec()->height, 10000.0f);
}

TEST_F(PaintingWidgetData, BackdropIsCreatedFromItsOwnRecordByIdAndName) {
    // A plain widget's record under the same id and name must not be taken instead.
    file = std::make_unique<BytesFile>(RecordBytes()
                                           .Append(WidgetRecord("wdgt", 6, u"Back", Chunks().Int("opac", 1)))
                                           .Append(WidgetRecord("bkdp", 6, u"Back", Chunks().Int("colr", 0x11223344)))
                                           .Append(WidgetRecord("bkdp", 7, u"Bad", Chunks().Int("txtr", 1)))
                                           .bytes());
    // The rows cover lookup by id and by name. Record 7 is found but holds a "txtr" chunk, which a
    // backdrop refuses, and id 8 has no record; in both cases the caller gets null and no
    // half-loaded widget.
    struct Row {
        const char* name;
        std::function<CWidget*()> create;
        bool made;
    } rows[] = {
        {"by id", [&] { return CBackdrop::CreateFromRes(6, &file->file, nullptr); }, true},
        {"by name", [&] { return CBackdrop::CreateFromResByName(zCString(u"Back"), &file->file, nullptr); }, true},
        {"failing record by id", [&] { return CBackdrop::CreateFromRes(7, &file->file, nullptr); }, false},
        {"failing record by name", [&] { return CBackdrop::CreateFromResByName(zCString(u"Bad"), &file->file, nullptr); },
         false},
        {"no such record", [&] { return CBackdrop::CreateFromRes(8, &file->file, nullptr); }, false},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<CWidget> widget(row.create());
        if (!row.made) {
            EXPECT_EQ(widget, nullptr);
            // The checks below dereference the widget, so a row that expects null has to stop
            // here.
            continue;
        }
        ASSERT_NE(widget, nullptr);
        // This has to pass before the downcast below, which would be invalid if the plain widget's
        // record had been taken.
        ASSERT_EQ(widget->GetClassTag(), kBackdropClassTag);
        EXPECT_EQ(static_cast<CBackdrop*>(widget.get())->backgroundColour, 0x11223344u);
    }
}

TEST_F(PaintingWidgetData, BackdropCursorsAndTheirFailures) {
    FakeAppServices app;
    BytesFile system(RecordBytes()
                         .Version(2)
                         .Append(WidgetRecord("wdgt", 5, u"Arrow", Chunks().Int("opac", 5)))
                         .bytes());
    // Cursor names are looked up in the application's system stream and not in the backdrop's own
    // record. The directory has to be built from that stream before the load, or "Arrow" would not
    // be found.
    app.systemStream = &system.file;
    ASSERT_EQ(app.directory.Build(&system.file), kSuccess);
    {
        CBackdrop backdrop;
        // A cursor chunk reads as name|x,y, and the same name may be added twice with different
        // hot spots. "dcur" picks its default from the cursors already added, so it must follow
        // them.
        ASSERT_EQ(Load(backdrop, "bkdp",
                       Chunks().Text("curs", u"Arrow|3,4").Text("curs", u"Arrow|3.9,-2.7").Text("dcur", u"Arrow")),
                  kSuccess);
        ASSERT_EQ(backdrop.cursorList.size, 2);
        EXPECT_EQ(backdrop.cursorList.data[0].hotSpot, zCPoint(3, 4));
        // Fractions are cut towards zero, not rounded or floored: 3.9 becomes 3 and -2.7 becomes
        // -2.
        EXPECT_EQ(backdrop.cursorList.data[1].hotSpot, zCPoint(3, -2));
        EXPECT_NE(backdrop.GetCursorWidget(), nullptr);
    }
    const std::string parse = "Error parsing backdrop data chunk type.";
    // Malformed cursor text ends in the parse message, while a cursor that cannot be created or
    // found reports only its own. The empty block shows that a backdrop needs at least one chunk,
    // because reading the first chunk type already fails.
    struct Row {
        const char* name;
        Chunks chunks;
        zResult result;
        std::vector<std::string> messages;
    } rows[] = {
        {"no bar", Chunks().Text("curs", u"Arrow"), kGenericFailure, {"Backdrop curs.", parse}},
        {"no comma", Chunks().Text("curs", u"Arrow|3"), kGenericFailure, {"Backdrop curs.", parse}},
        {"default cursor not added", Chunks().Text("curs", u"Arrow|0,0").Text("dcur", u"Other"), kResourceReadError,
         {"Backdrop default cursor init failed!"}},
        {"cursor record missing", Chunks().Text("curs", u"Gone|0,0"), kResourceReadError,
         {"Backdrop cursor create failed!"}},
        {"coloured widget chunk", Chunks().Text("imls", u"X"), kBadParameter, {"Unrecognised chunk in widget.", parse}},
        {"empty block", Chunks(), kStreamError, {"Error reading backdrop data chunk type."}},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a new backdrop, so cursors added by one row cannot satisfy the default
        // cursor of another.
        CBackdrop backdrop;
        EXPECT_EQ(Load(backdrop, "bkdp", row.chunks), row.result);
        EXPECT_EQ(Messages(), row.messages);
    }
}

}  // namespace
