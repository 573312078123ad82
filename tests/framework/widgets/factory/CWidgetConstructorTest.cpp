/*
 * Checks how CWidgetConstructor turns a record into a widget: it picks the creators installed for
 * a four-character tag, lets them load the record by id or by name, and adds the result to the
 * parent if one is given. The fixture holds the record bytes as a stream and a fake alert that
 * collects the messages, so a failure is judged by a null result and the text shown. Creators are
 * set through a static method and outlive any one constructor object, so tests that replace them
 * put them back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/text/zCString.h"
#include "framework/host/fake/FakeAlert.h"
#include "framework/widgets/factory/CWidgetConstructor.h"
#include "framework/widgets/widget/CWidget.h"
#include "framework/widgets/widget/WidgetData.h"
#include "tests/framework/widgets/WidgetRecords.h"
#include "tests/support/BytesFile.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/FakeAppServices.h"

namespace {

using widget_test::Chunks;
using widget_test::WidgetRecord;

// A class installed for 'cowg' for the time of a test, as a later class's library does.
class TestCoWidget : public CWidget {
public:
    uint32_t GetClassTag() override { return WidgetTag("cowg"); }
    static CWidget* FromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory) {
        auto* widget = new TestCoWidget;
        // A widget that fails to load is deleted here, so the caller gets either a loaded widget
        // or null, never a half-read one.
        if (widget->LoadFromRes(id, file, directory) == kSuccess) return widget;
        delete widget;
        return nullptr;
    }
    static CWidget* FromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory) {
        auto* widget = new TestCoWidget;
        if (widget->LoadFromResByName(name, file, directory) == kSuccess) return widget;
        delete widget;
        return nullptr;
    }
};

// Installs the test creators when constructed and puts the earlier ones back when destroyed.
// Without the second step the test class would stay installed for the tests that run later.
class InstalledCoWidget {
public:
    InstalledCoWidget() {
        EXPECT_EQ(CWidgetConstructor::SetCreators(WidgetTag("cowg"),
                                                  {&TestCoWidget::FromRes, &TestCoWidget::FromResByName}, &previous_),
                  kSuccess);
    }
    ~InstalledCoWidget() { EXPECT_EQ(CWidgetConstructor::SetCreators(WidgetTag("cowg"), previous_), kSuccess); }

private:
    CWidgetCreators previous_;
};

class WidgetConstructorTest : public ::testing::Test {
protected:
    void Open(const RecordBytes& records) { file = std::make_unique<BytesFile>(records.bytes()); }
    std::vector<std::string> Messages() const {
        std::vector<std::string> lines;
        // The specific message follows the first line break of an alert. If there is no break,
        // find returns npos, and npos + 1 wraps to 0, so the whole text is kept.
        for (const auto& shown : alerts.shown) lines.push_back(shown.text.substr(shown.text.find('\n') + 1));
        return lines;
    }

    host::FakeAlert alerts;
    std::unique_ptr<BytesFile> file;
    CWidgetConstructor factory;
};

TEST_F(WidgetConstructorTest, TagsChooseTheClass) {
    InstalledCoWidget installed;
    Open(RecordBytes()
             .Append(WidgetRecord("wdgt", 1, u"Plain", Chunks().Int("opac", 1)))
             .Append(WidgetRecord("cowg", 2, u"Coloured", Chunks().Int("opac", 2))));
    std::unique_ptr<CWidget> plain(factory.CreateFromRes(1, WidgetTag("wdgt"), nullptr, &file->file));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->GetClassTag(), WidgetTag("wdgt"));
    std::unique_ptr<CWidget> coloured(
        factory.CreateFromResByName(zCString(u"Coloured"), WidgetTag("cowg"), nullptr, &file->file));
    ASSERT_TRUE(coloured);
    EXPECT_NE(dynamic_cast<TestCoWidget*>(coloured.get()), nullptr);
    EXPECT_EQ(coloured->opacity, 2);
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(WidgetConstructorTest, WithAParentTheWidgetIsAddedOnTop) {
    Open(RecordBytes().Append(WidgetRecord("wdgt", 1, u"A", Chunks().Int("opac", 1))));
    CWidget parent;
    CWidget* a = factory.CreateFromRes(1, WidgetTag("wdgt"), &parent, &file->file);
    CWidget* b = factory.CreateFromResByName(zCString(u"A"), WidgetTag("wdgt"), &parent, &file->file);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(parent.GetChildCount(), 2);
    // Index 0 is the top: b was added last and comes before a.
    EXPECT_EQ(parent.GetChildAt(0), b);
    EXPECT_EQ(a->parent, &parent);
}

TEST_F(WidgetConstructorTest, FailuresAreReportedOnce) {
    InstalledCoWidget installed;
    Open(RecordBytes()
             .Append(WidgetRecord("wdgt", 1, u"Plain", Chunks().Int("opac", 1)))
             .Append(WidgetRecord("tbwg", 2, u"Table", Chunks().Int("opac", 1))));
    struct Row {
        const char* name;
        std::u16string resource;
        const char* tag;
        std::vector<std::string> messages;
    } rows[] = {
        {"a table is built by code", u"Table", "tbwg", {"Unrecognised type in widget constructor."}},
        {"a tag of no class", u"Plain", "zzzz", {"Unrecognised type in widget constructor."}},
        {"a class not installed", u"Plain", "txwg", {"Unrecognised type in widget constructor."}},
        {"empty name", u"", "wdgt", {"No res name in widget constructor."}},
        {"the record has another tag", u"Plain", "cowg", {"Widget Constructor cowidget create failed."}},
        {"no such record", u"Nothing", "wdgt", {"Widget Constructor widget create failed."}},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        alerts.shown.clear();
        CWidget parent;
        // The cowg row gets past the choice of class, because its creators are installed, and
        // fails only when they meet a record tagged wdgt. Its message therefore names the kind of
        // widget instead of an unrecognised type.
        EXPECT_EQ(factory.CreateFromResByName(zCString(row.resource.c_str()), FourCC(row.tag), &parent,
                                              &file->file),
                  nullptr);
        EXPECT_EQ(Messages(), row.messages);
        EXPECT_EQ(parent.GetChildCount(), 0);
    }
    alerts.shown.clear();
    EXPECT_EQ(factory.CreateFromRes(9, WidgetTag("wdgt"), nullptr, &file->file), nullptr);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Widget Constructor widget create failed."});
    ASSERT_FALSE(alerts.shown.empty());
    // A search with rfind from position 0 can match only at the start, so this tests for a prefix,
    // in the line that Messages cuts off.
    EXPECT_EQ(alerts.shown[0].text.rfind("An error occurred on attempting to create an object.", 0), 0u);
}

TEST_F(WidgetConstructorTest, WithoutMemoryNothingOrAWholeWidgetIsMade) {
    Open(RecordBytes().Append(WidgetRecord("cowg", 1, u"Coloured", Chunks().Int("opac", 1))));
    // Every allocation from the n-th on fails, for each n until the widget is made.
    bool completed = false;
    for (int successes = 0; successes < 200 && !completed; ++successes) {
        SCOPED_TRACE(successes);
        CWidget parent;
        CWidget* made = nullptr;
        {
            FailingAlloc failing(successes);
            made = factory.CreateFromRes(1, WidgetTag("cowg"), &parent, &file->file);
            // No more calls than were allowed means that none was refused, so this round was a
            // full creation. With 3 allowed and a fourth asked for, Calls() is above 3 and the
            // loop goes on with 4.
            completed = FailingAlloc::Calls() <= successes;
        }
        // A round with refused allocations may give null or a widget, but the parent must agree
        // with the result: one child if a widget is returned, none if not.
        EXPECT_EQ(parent.GetChildCount(), made ? 1 : 0);
        EXPECT_TRUE(!made || made->resourceId == 1u);
    }
    EXPECT_TRUE(completed);
}

TEST_F(WidgetConstructorTest, AnEmptyHierarchyNameFailsTheParent) {
    Open(RecordBytes().Append(WidgetRecord("wdgt", 1, u"W", Chunks().Hier({{u"", "wdgt"}}))));
    EXPECT_EQ(CWidget::CreateFromRes(1, &file->file, nullptr), nullptr);
    ASSERT_FALSE(alerts.shown.empty());
    // The hierarchy of W names a child with an empty name. That child's failure makes the parent
    // fail too, and its message must be the first; later ones are not compared.
    EXPECT_EQ(Messages()[0], "No res name in widget constructor.");
}

TEST_F(WidgetConstructorTest, CreateByNameFindsAnyTypeAndSkipsTheVersion) {
    Open(RecordBytes()
             .Version(2)
             .Record("txlt", 3, u"List\n", RecordBytes().I32(0).I32(0))
             .Append(WidgetRecord("wdgt", 4, u"Pane", Chunks().Int("opac", 44))));
    std::unique_ptr<CWidget> pane(factory.CreateByName(zCString(u"Pane"), &file->file));
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->opacity, 44);
    EXPECT_EQ(pane->parent, nullptr);

    // An absent name gives null without an alert. A name that is found but whose tag, here txlt,
    // has no class is reported.
    EXPECT_EQ(factory.CreateByName(zCString(u"Nobody"), &file->file), nullptr);
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(factory.CreateByName(zCString(u"List"), &file->file), nullptr);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Unrecognised type in widget constructor."});
}

TEST_F(WidgetConstructorTest, CreateByNameKeepsEachNameInsideItsRecord) {
    struct Row {
        const char* name;
        RecordBytes records;
        std::vector<std::string> messages;
        // The name a row looks for unless it sets its own. The empty-name row does, since its
        // record is well formed and the lookup itself is what fails.
        std::u16string lookup = u"Pane";
    } rows[] = {
        {"empty name", RecordBytes().Append(WidgetRecord("wdgt", 4, u"Pane", Chunks().Int("opac", 1))),
         {"No res name in widget constructor."}, u""},
        // The first record's name runs into the second: the line is not read across.
        {"name past its record",
         RecordBytes()
             .RecordWithSize("wdgt", 6, 1, u"Pa")
             .Units(u"ne\n")
             .Append(WidgetRecord("wdgt", 4, u"Other", Chunks().Int("opac", 1))),
         {"Widget construct input error"}},
        {"size past the end", RecordBytes().RecordWithSize("wdgt", 400, 1, u"Pane\n"), {"Widget construct input error"}},
        {"cut header", RecordBytes().Tag("wdgt").Bytes({1}), {"Widget construct input error"}},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        alerts.shown.clear();
        Open(row.records);
        // The declared size of 400 runs past the end of the file, and the cut header has one byte
        // after its tag. Both must end in an input error, not in the silent null of a name that is
        // absent.
        EXPECT_EQ(factory.CreateByName(zCString(row.lookup.c_str()), &file->file), nullptr);
        EXPECT_EQ(Messages(), row.messages);
    }
}

TEST_F(WidgetConstructorTest, ANullFileIsTheSystemFile) {
    FakeAppServices app;
    Open(RecordBytes().Append(WidgetRecord("wdgt", 4, u"Pane", Chunks().Int("opac", 44))));
    // The calls below pass a null stream, so they can reach the records only through this one.
    app.systemStream = &file->file;
    std::unique_ptr<CWidget> byId(factory.CreateFromRes(4, WidgetTag("wdgt"), nullptr, nullptr));
    std::unique_ptr<CWidget> byName(factory.CreateByName(zCString(u"Pane"), nullptr));
    ASSERT_TRUE(byId && byName);
    EXPECT_EQ(byName->opacity, 44);
}

TEST(WidgetConstructorClasses, OnlyTheTenTagsTakeCreators) {
    CWidgetCreators replaced;
    // A table's tag is refused, so creators cannot be installed for it, and KindName has no name
    // for it either.
    EXPECT_EQ(CWidgetConstructor::SetCreators(WidgetTag("tbwg"), {}, &replaced), kBadParameter);
    EXPECT_EQ(CWidgetConstructor::CanCreate(WidgetTag("wdgt")), 1);
    EXPECT_EQ(CWidgetConstructor::CanCreate(WidgetTag("txwg")), 0);
    EXPECT_STREQ(CWidgetConstructor::KindName(WidgetTag("rrwg")), "rorectwidget");
    EXPECT_EQ(CWidgetConstructor::KindName(WidgetTag("tbwg")), nullptr);
    {
        // The inner block ends the installation before the last check. The tag can be created
        // during it and after it, the second time by the creators that were there before.
        InstalledCoWidget installed;
        EXPECT_EQ(CWidgetConstructor::CanCreate(WidgetTag("cowg")), 1);
    }
    EXPECT_EQ(CWidgetConstructor::CanCreate(WidgetTag("cowg")), 1) << "the coloured widget's own creators come back";
}

}  // namespace
