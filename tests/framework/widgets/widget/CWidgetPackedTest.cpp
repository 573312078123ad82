// The records of resources/test/widgets.zrs, packed by the build, give the same widgets
// as the same records written byte by byte here.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/core/stream/zCFile.h"
#include "framework/host/fake/FakeAlert.h"
#include "framework/widgets/factory/CWidgetConstructor.h"
#include "framework/widgets/widget/CWidget.h"
#include "tests/framework/widgets/WidgetRecords.h"
#include "tests/support/BytesFile.h"
#include "tests/support/StreamBytes.h"

namespace {

using widget_test::Chunks;
using widget_test::WidgetRecord;

// Everything the widget chunks set, for the widget and its subtree.
std::string Describe(CWidget* w) {
    const CWidgetLayoutSpec& s = w->layout;
    // The letters and brackets keep neighbouring values apart, so a failed comparison shows which
    // setting differs. std::to_string writes floats with six decimals; a smaller difference would
    // not show.
    std::string out = std::to_string(w->resourceId) + " " + w->name.ToUTF8() + " v" + std::to_string(w->visible) +
                      " a" + std::to_string(w->active) + " f" + std::to_string(w->canFocus) + " o" +
                      std::to_string(w->opacity) + " t" + std::to_string(w->hitThreshold) + " m" +
                      std::to_string(w->eventMask) + " p" + std::to_string(w->inheritOpacity) +
                      std::to_string(w->opaque) + std::to_string(w->stayInParent) + " [" + std::to_string(s.x) + " " +
                      std::to_string(s.y) + " " + std::to_string(s.width) + " " + std::to_string(s.height) + " " +
                      std::to_string(s.xRelative) + std::to_string(s.yRelative) + std::to_string(s.xFromFarEdge) +
                      std::to_string(s.yFromFarEdge) + std::to_string(s.widthRelative) +
                      std::to_string(s.heightRelative) + std::to_string(s.widthFromFarEdge) +
                      std::to_string(s.heightFromFarEdge) + std::to_string(s.xAnchoredFar) +
                      std::to_string(s.yAnchoredFar) + std::to_string(s.xCentred) + std::to_string(s.yCentred) + "] u";
    for (uint32_t value : w->userValues) out += " " + std::to_string(value);
    out += " {";
    // Children are described in index order and inside braces, so a changed order or nesting
    // changes the text as well.
    for (int32_t i = 0; i < w->GetChildCount(); ++i) out += " " + Describe(w->GetChildAt(i));
    return out + " }";
}

// Builds the same tree from the packed file and from bytes written here, then compares the two
// descriptions. The records and the resource script have to be changed together, or the texts stop
// matching.
TEST(PackedWidgets, MatchHandWrittenRecords) {
    host::FakeAlert alerts;
    RecordBytes bytes;
    // Panel names its children, and their records come later in the stream with an unrelated txlt
    // record in between, so the factory has to find Left and Right by name and not by position.
    // The txlt contents are not compared, because Describe covers widgets only.
    bytes.Version(2)
        .Append(WidgetRecord("wdgt", 100, u"Panel",
                             Chunks()
                                 .Flag("vsbl", 1)
                                 .Int("opac", 128)
                                 .Float("xpos", 10.5f)
                                 .Float("ypos", 4)
                                 .Float("xsiz", 0.5f)
                                 .Int("xszr", 1)
                                 .Float("ysiz", 20)
                                 .Flag("lbdn", 1)
                                 .Text("usrd", u"3|real|0.5")
                                 .Text("usrd", u"1|int|-12")
                                 .Hier({{u"Left", "wdgt"}, {u"Right", "wdgt"}})))
        .Record("txlt", 7, u"Menu\n", RecordBytes().I32(0).I32(2).Units(u"Open\n").I32(1).Units(u"Close\n").I32(2))
        .Append(WidgetRecord("wdgt", 101, u"Left", Chunks().Flag("vsbl", 1).Float("ysiz", 1).Flag("ypsr", 1).Int("opct", 1)))
        .Append(WidgetRecord("wdgt", 102, u"Right", Chunks().Flag("vsbl", 0).Flag("xcnt", 1).Flag("msmv", 1).Int("autt", 5)));
    BytesFile written(bytes.bytes());

    zCFile packed;
    // Stops the test here if the packed file cannot be opened, since the first widget is built
    // from it.
    ASSERT_EQ(packed.Open(TextPath(std::string(ZORVIK_RESOURCES_DIR) + "/test/widgets.zrf"), zCFile::kReadOnly),
              kSuccess);
    CWidgetConstructor factory;
    std::unique_ptr<CWidget> fromScript(factory.CreateByName(zCString(u"Panel"), &packed));
    std::unique_ptr<CWidget> fromBytes(factory.CreateByName(zCString(u"Panel"), &written.file));
    // Describe reads through its pointer at once, so both widgets must exist before the
    // comparison.
    ASSERT_TRUE(fromScript && fromBytes);
    EXPECT_EQ(Describe(fromScript.get()), Describe(fromBytes.get()));
    // Equal texts would also result if both builds lost their children; the count rules that out.
    EXPECT_EQ(fromScript->GetChildCount(), 2);
    // Covers both builds, since the fake has been in place from the start of the test.
    EXPECT_TRUE(alerts.shown.empty());
}

}  // namespace
