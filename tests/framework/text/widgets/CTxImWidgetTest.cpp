/*
 * Checks a widget that shows text through one built-in text child, and then how that widget and an
 * edit widget are read from data records. The first tests drive the setters directly, with the
 * shipped fonts loaded before the widget is made. The data tests build a record from chunks in
 * reading order, load it and compare the widget, its text child and the logged messages with what
 * the chunks ask for. The child's mask shows what was rendered, while its bounds show what was
 * laid out, so the two are checked separately.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/text/CTextList.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/text/edit/CTxEdWidget.h"
#include "framework/text/startup/CTextLayerHooks.h"
#include "framework/text/widgets/CTxImWidget.h"
#include "framework/widgets/factory/CWidgetConstructor.h"
#include "framework/widgets/widget/WidgetData.h"
#include "tests/framework/text/ShippedFonts.h"
#include "tests/framework/text/TextRecordFile.h"
#include "tests/support/WidgetRecords.h"
#include "tests/support/BytesFile.h"
#include "tests/support/FakeWidgetShell.h"

namespace {

using widget_test::Chunks;
using widget_test::WidgetRecord;

TEST(CTxImWidget, TheTextIsTheOnlyChildForGood) {
    ShippedFonts fonts;
    auto* widget = new CTxImWidget;
    auto* extra = new CWidget;
    // Adding a child reports success yet leaves the child count at 1, so the extra widget still
    // belongs to the test and has to be deleted here.
    EXPECT_EQ(widget->AddChild(extra, 0), kSuccess);
    delete extra;
    ASSERT_EQ(widget->GetChildCount(), 1);
    EXPECT_EQ(widget->GetChildAt(0), &widget->text);
    EXPECT_EQ(widget->text.IsVisible(), 1);
    EXPECT_EQ(widget->text.GetLayoutSpec()->xCentred, 1);
    EXPECT_EQ(widget->text.GetLayoutSpec()->yCentred, 1);

    // A captureless lambda converts to a plain function pointer, so the different removal calls
    // fit one table and share the same checks.
    struct Row {
        const char* name;
        zResult (*remove)(CTxImWidget* widget);
    };
    const Row rows[] = {
        {"delete at", [](CTxImWidget* w) { return w->DeleteChildAt(0, 0); }},
        {"delete child", [](CTxImWidget* w) { return w->DeleteChild(&w->text, 0); }},
        {"delete by id", [](CTxImWidget* w) { return w->DeleteChildById(w->text.resourceId, 0); }},
        {"delete all", [](CTxImWidget* w) { return w->DeleteAllChildren(0); }},
        {"detach", [](CTxImWidget* w) { return w->DetachChild(&w->text, 0); }},
    };
    // The rows share one widget, so a removal that got through would also upset the rows after it;
    // the name in the message tells which call was first.
    for (const Row& row : rows) {
        EXPECT_EQ(row.remove(widget), kBadParameter) << row.name;
        EXPECT_EQ(widget->GetChildCount(), 1) << row.name;
    }
    // This call gives no result to check, so the child slot is read afterwards. The text is a
    // member of the widget and was not allocated by itself, so deleting it through the child array
    // would be an invalid free.
    widget->DestroyChildren();
    EXPECT_EQ(widget->GetChildAt(0), &widget->text) << "the text child survives";
    // Deleting the widget deletes nothing through its child array (ASan watches).
    delete widget;
}

TEST(CTxImWidget, SettersLayOutOrPresentAsAsked) {
    ShippedFonts fonts;
    FakeWidgetShell shell;
    CTxImWidget widget;
    widget.visible = 1;
    *widget.GetLayoutSpec() = {.width = 120, .height = 30};
    // The widget gets its 120 by 30 box before there is any text, so that the child can later be
    // centred in a known width.
    ASSERT_EQ(widget.UpdateLayout(0), kSuccess);
    ASSERT_EQ(widget.SetPixelSize(9, 0, 0), kSuccess);
    // The second argument asks for layout. With 0 the mask is rendered but the child keeps its
    // width of 0; the same text with 1 then sizes and places it.
    ASSERT_EQ(widget.SetText(zCString(u"Hi"), 0, 0), kSuccess);
    EXPECT_EQ(widget.text.GetWidth(), 0) << "without layout the text child is not sized";
    EXPECT_EQ(widget.text.mask->width, widget.text.renderer.GetTextWidth(u"Hi")) << "but it is rendered";
    ASSERT_EQ(widget.SetText(zCString(u"Hi"), 1, 0), kSuccess);
    const int32_t width = widget.text.renderer.GetTextWidth(u"Hi");
    EXPECT_EQ(widget.text.GetWidth(), width);
    // The division is whole-number: a text 11 pixels wide would start at (120 - 11) / 2 = 54.
    EXPECT_EQ(widget.text.bounds.left, (120 - width) / 2) << "centred";
    EXPECT_EQ(widget.GetText().ToUTF8(), "Hi");
}

TEST(CTxImWidget, NextTextOnAFreshWidgetSizesTheTextFirst) {
    ShippedFonts fonts;
    CTxImWidget widget;
    auto* list = new CTextList;
    EXPECT_EQ(kSuccess, list->Add(zCString(u"a"), 0));
    EXPECT_EQ(kSuccess, list->Add(zCString(u"b"), 0));
    // Setting the list renders nothing, as the null mask below shows. The list starts at its first
    // entry, so one step gives "b" and not "a".
    ASSERT_EQ(widget.SetTextList(list), kSuccess);
    ASSERT_EQ(widget.text.mask, nullptr);
    EXPECT_EQ(widget.NextText(0, 0), kSuccess);
    ASSERT_NE(widget.text.mask, nullptr);
    EXPECT_EQ(widget.GetText().ToUTF8(), "b");
}

TEST(CTxImWidget, ColourAndStyleReachTheText) {
    ShippedFonts fonts;
    CTxImWidget widget;
    EXPECT_EQ(widget.SetTextColour(0xFFFF0000u, 0), kSuccess);
    EXPECT_EQ(widget.GetTextColour(), 0xFFFF0000u);
    // The first two arguments are bold and italic, as the getters on the text child confirm.
    ASSERT_EQ(widget.SetStyle(1, 1, 0, 0, 0), kSuccess);
    EXPECT_EQ(widget.text.GetBold(), 1);
    EXPECT_EQ(widget.text.GetItalic(), 1);
    ASSERT_EQ(widget.SetLineSpacing(1.5f, 0, 0), kSuccess);
    EXPECT_EQ(widget.GetLineSpacing(), 1.5f);
}

// ---- data blocks of the text-image and edit widgets ----

using Records = TextRecordFile;

TEST(CTxImWidgetData, TextChunksRenderAtOnce) {
    Records f;
    CTxImWidget widget;
    // The size comes before the text, so the text can be rendered at 9 pixels as soon as its chunk
    // is read.
    ASSERT_EQ(f.Load(widget, "tiwg", Chunks().Float("fsiz", 9).Text("text", u"Hi").Int("txsz", 1)), kSuccess);
    EXPECT_EQ(widget.GetText().ToUTF8(), "Hi");
    EXPECT_EQ(widget.text.mask->width, widget.text.renderer.GetTextWidth(u"Hi")) << "rendered while reading";
    EXPECT_EQ(widget.GetPixelSize(), 9);
}

// The style chunks go through the widget's own style setters, which fit the text child
// to its rendered text; the other chunks leave the child's size to the layout.
TEST(CTxImWidgetData, StyleChunksFitTheTextChild) {
    // Each tag gets a new file and widget, so a fit caused by one style cannot hide a missing fit
    // in another.
    for (const char* tag : {"fbld", "fita", "fudl"}) {
        Records f;
        CTxImWidget widget;
        ASSERT_EQ(f.Load(widget, "tiwg", Chunks().Float("fsiz", 9).Text("text", u"Hi").Int(tag, 1)), kSuccess)
            << tag;
        ASSERT_NE(widget.text.mask, nullptr) << tag;
        // Without this lower limit the size checks below would also pass for an empty mask, as 0
        // equals 0.
        EXPECT_GT(widget.text.mask->width, 4) << tag;
        EXPECT_EQ(widget.text.GetWidth(), widget.text.mask->width) << tag;
        EXPECT_EQ(widget.text.GetHeight(), widget.text.mask->height) << tag;
    }
}

TEST(CTxImWidgetData, WrapIsNoTextChunkHere) {
    Records f;
    CTxImWidget widget;
    // The chunk makes the whole load fail with a bad parameter, and the text child's wrap setting
    // stays off.
    EXPECT_EQ(f.Load(widget, "tiwg", Chunks().Int("txwr", 1)), kBadParameter);
    EXPECT_EQ(widget.text.GetWrap(), 0);
}

TEST(CTxImWidgetData, JustificationWordPlacesTheTextChild) {
    struct Row {
        const char16_t* word;
        int32_t centred;
    };
    // A new widget has xCentred at 1. Of these words only "centre" turns it to 0 and keeps x; the
    // other three end with it at 1 and x at 0.
    for (const Row& row : {Row{u"centre", 0}, Row{u"left", 1}, Row{u"right", 1}, Row{u"center", 1}}) {
        Records f;
        CTxImWidget widget;
        // A starting value other than zero makes it visible whether the word resets x.
        widget.text.GetLayoutSpec()->x = 5;
        ASSERT_EQ(f.Load(widget, "tiwg", Chunks().Text("fjst", row.word)), kSuccess);
        EXPECT_EQ(widget.text.GetLayoutSpec()->xCentred, row.centred);
        EXPECT_EQ(widget.text.GetLayoutSpec()->x, row.centred ? 0.0f : 5.0f);
        EXPECT_EQ(widget.GetJustification(), 0) << "the text's justification stays";
    }
}

TEST(CTxEdWidgetData, TextColour) {
    struct Row {
        const char* name;
        Chunks chunks;
        zResult result;
        CPixel colour;
        const char* message;
    };
    // The short row supplies two bytes where a colour takes four: the load stops with a stream
    // error, and the colour is still the opaque black of a widget without the chunk.
    const Row rows[] = {
        {"no colour chunk is black", Chunks().Text("text", u"x"), kSuccess, 0xFF000000u, nullptr},
        {"red", Chunks().Int("txcl", int32_t(0xFFFF0000u)), kSuccess, 0xFFFF0000u, nullptr},
        {"short colour", Chunks().Raw(RecordBytes().Tag("txcl").Bytes({1, 2})), kStreamError, 0xFF000000u,
         "TxEdWidget txcl."},
    };
    for (const Row& row : rows) {
        Records f;
        CTxEdWidget widget;
        EXPECT_EQ(f.Load(widget, "tewg", row.chunks), row.result) << row.name;
        EXPECT_EQ(widget.GetTextColour(), row.colour) << row.name;
        if (row.message) {
            ASSERT_FALSE(f.Messages().empty()) << row.name;
            EXPECT_EQ(f.Messages().front(), row.message) << row.name;
        }
    }
}

// The edit widget names a list that really is in the file, so the null pointer at the end is not
// the result of a failed lookup.
TEST(CTxEdWidgetData, TextListIsNotKept) {
    Records f;
    CTxEdWidget widget;
    // The list record sits in the same file as the widget.
    const RecordBytes bytes = WidgetRecord("tewg", 1, u"T", Chunks().Text("txls", u"L"))
                                  .Append(RecordBytes().Record("txlt", 2, u"L\n", RecordBytes().I32(1).I32(1).Line(u"a")));
    // The file is assembled by hand because it holds two records, the widget under id 1 and the
    // list under id 2.
    f.file = std::make_unique<BytesFile>(bytes.bytes());
    EXPECT_EQ(widget.LoadFromRes(1, &f.file->file, nullptr), kSuccess);
    EXPECT_EQ(widget.text.textList, nullptr);
}

TEST(CTxEdWidgetData, FactoryMakesEditFieldsOnceTheTextLayerStarts) {
    // The hooks have to be in place before the application is constructed. They stay installed
    // past the inner block, so the last check shows that the edit tag goes away with the
    // application and not with the hooks.
    zCServiceScope<CAppLayerHooks> installed(gAppLayerHooks, GetTextLayerHooks());
    {
        CAppBase app;
        EXPECT_EQ(CWidgetConstructor::CanCreate(WidgetTag("tewg")), 1);
    }
    EXPECT_EQ(CWidgetConstructor::CanCreate(WidgetTag("tewg")), 0);
}

}  // namespace
