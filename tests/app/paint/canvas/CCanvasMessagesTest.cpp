/*
 * Drives a real canvas through its message handler and checks the fields it changes, the answers
 * it gives and the messages it sends on. The fixture builds the canvas on a fake window and sets
 * up a 100 x 80 painting, with recording targets in place of the backbone and the root widget.
 * Messages the canvas sends to the backbone are noted there and mostly handed back to the same
 * canvas, so a request can come round twice. Tests clear the recorders before the step they judge,
 * because set-up and earlier steps leave messages behind. Later groups write and read real image
 * files in a temporary folder, and paste layers through a fake clipboard.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/paint/canvas/CCanvas.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/CSystemLayerClipboard.h"
#include "app/paint/map/CPaintCellNav.h"
#include "app/paint/render/CKV3Renderer.h"
#include "framework/FileIO/types/zFileTypeLookup.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/core/stream/zCFile.h"
#include "framework/host/fake/FakeAlert.h"
#include "framework/host/fake/FakeClipboard.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/imaging/pixel/CGammaTables.h"
#include "tests/app/paint/PaintCellFixtures.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/FileTypeRegistryScope.h"
#include "tests/support/PictureBytes.h"
#include "tests/support/RecordingCanvasView.h"
#include "tests/support/RecordingLayerServices.h"
#include "tests/support/RecordingPaintUndo.h"
#include "tests/support/RecordingTarget.h"
#include "tests/support/TempFolder.h"

namespace {

// Packs a pointer into the 64-bit message parameter. The handler turns it back into a pointer and
// reads or writes through it, so the object must live until the send returns and must have the
// type that message id expects.
int64_t Address(const void* p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); }

// %g keeps six significant digits and drops trailing zeros, so 2.0f gives "2" and 0.6f gives "0.6"
// although the float is not exactly 0.6. That lets one string column hold the expected value of
// each setting, whatever its type.
std::string Text(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}
std::string Text(const zCPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// The backbone: records what it is sent and passes every message but the document's
// modified mark and the view brackets back to the canvas, as the real chain does.
class RoutingBackbone : public zCCmdTarget {
public:
    // The sender is left out: tests compare ids and parameters. A param that was an address may
    // point at a dead local by the time a test looks, so compare it but do not follow it.
    struct Message {
        uint32_t id;
        int64_t param;
        int32_t set;
    };
    // Notes the message before deciding what to do with it, so the ones answered or stopped here
    // are recorded too. What is handed back reaches the canvas inside the canvas's own call, so
    // its handler is re-entered.
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override {
        messages.push_back({id, param, set});
        // The tool query is answered here from toolId and never reaches the canvas; this is how a
        // test chooses which tool seems to be selected.
        if (id == kMsgCurrentToolId && !set) {
            *kMsgCurrentToolId.Arg(param) = toolId;
            return 0;
        }
        if (!canvas || id == kMsgSetModified || id == kMsgOperationBracket) return 0;
        return canvas->HandleMessage(id, sender, param, set);
    }
    // Keeps the order of sending, so comparing with a list checks order and count as well as
    // presence.
    std::vector<uint32_t> Ids() const {
        std::vector<uint32_t> ids;
        for (const Message& m : messages) ids.push_back(m.id);
        return ids;
    }
    // Not owned. While it is null, messages are recorded and answered 0. A test that points it at
    // a local canvas must point it back before that canvas goes.
    CCanvas* canvas = nullptr;
    int32_t toolId = 0;
    std::vector<Message> messages;
};

// The main window (400 x 300) with its canvas view of the same size, with a 100 x 80
// painting open.
class CanvasMessagesTest : public ::testing::Test {
public:
    // Calls the canvas directly rather than through the backbone, so this message itself is not
    // recorded and backbone.messages holds what the canvas sent in response. A set of 0 makes it a
    // query. It is public because the case lambdas call it through a CanvasMessagesTest reference,
    // which protected access would refuse inside the derived test classes.
    int32_t Send(uint32_t id, int64_t param, int32_t set = 1) { return canvas.HandleMessage(id, nullptr, param, set); }

protected:
    // The backbone gets its canvas before the document message goes out, so whatever the set-up
    // sends can come back to the canvas. The recorder is emptied last, so each test starts with
    // none of the set-up's messages.
    void SetUp() override {
        ASSERT_EQ(canvas.Init(), kSuccess);
        backbone.canvas = &canvas;
        CProjectInfo info(100, 80, zCString(u"p"), zCString(u""), 0);
        ASSERT_EQ(canvas.HandleMessage(kMsgDocumentSetup, nullptr, Address(&info), 1), kSuccess);
        backbone.messages.clear();
    }

    // The cast is unchecked: pass an index where a CLayer is known to stand. The pointer belongs
    // to the layer manager.
    CLayer* Layer(int32_t index) { return static_cast<CLayer*>(canvas.layerManager.GetLayer(index)); }

    FakeAppServices app;
    CanvasWindow window;
    // Bound to a member of window, so window has to stay declared above it.
    RecordingView& view = window.view;
    RoutingBackbone backbone;
    RecordingTarget rootMessages;
    CCanvas canvas;

private:
    // Members are destroyed in reverse order, so these two scopes end first, while the canvas, the
    // backbone and the recorder they refer to still exist. Keep them declared last.
    zCServiceScope<zCCmdTarget> rootInstalled_{gRootWidget, &rootMessages};
    zCServiceScope<zCCmdTarget> backboneInstalled_{gBackbone, &backbone};
};

// Checks what the fixture's own set-up message did: the view was found without being passed in,
// and a new painting starts with one layer.
TEST_F(CanvasMessagesTest, DocumentSetupAttachesTheView) {
    EXPECT_EQ(canvas.viewPort, &view);
    EXPECT_EQ(canvas.width, 100);
    EXPECT_EQ(canvas.layerManager.CountAll(), 1);
}

// Each row sets a value, then reads the canvas's field and the query's answer.
TEST_F(CanvasMessagesTest, SettingsAreSetAndAnswered) {
    // The set function returns the handler's result, which must be 0; field and query both give
    // text to compare with expected. The modified flag says whether the change must mark the
    // painting as changed: tracing settings such as opacity do, while zoom, rotation and mirrors,
    // which only alter the view, do not.
    struct Case {
        const char* name;
        std::function<int32_t(CanvasMessagesTest&)> set;
        std::function<std::string(CCanvas&)> field;
        std::function<std::string(CanvasMessagesTest&)> query;
        std::string expected;
        bool modified;
    };
    // The message takes the address of a value it may write to, while a capture is const inside
    // the lambda. Hence the local copy, which lives just long enough for the send.
    auto setInt = [](uint32_t id, int32_t v) {
        return [id, v](CanvasMessagesTest& t) {
            int32_t value = v;
            return t.Send(id, Address(&value));
        };
    };
    auto setFloat = [](uint32_t id, float v) {
        return [id, v](CanvasMessagesTest& t) {
            float value = v;
            return t.Send(id, Address(&value));
        };
    };
    auto setPoint = [](uint32_t id, zCPoint v) {
        return [id, v](CanvasMessagesTest& t) {
            zCPoint value = v;
            return t.Send(id, Address(&value));
        };
    };
    // Starts from -99, which no row expects, so a query that writes nothing shows up as "-99"
    // instead of passing by luck.
    auto queryInt = [](uint32_t id) {
        return [id](CanvasMessagesTest& t) {
            int32_t value = -99;
            t.Send(id, Address(&value), 0);
            return std::to_string(value);
        };
    };
    auto queryFloat = [](uint32_t id) {
        return [id](CanvasMessagesTest& t) {
            float value = -99;
            t.Send(id, Address(&value), 0);
            return Text(value);
        };
    };
    auto queryPoint = [](uint32_t id) {
        return [id](CanvasMessagesTest& t) {
            zCPoint value(-99, -99);
            t.Send(id, Address(&value), 0);
            return Text(value);
        };
    };
    // The rows run in order on one canvas and nothing is reset between them: the view position is
    // set while the page is still at zoom 2, turned a quarter and mirrored both ways. The "shown"
    // row passes its value as the parameter itself, where the other rows pass an address.
    const Case cases[] = {
        {"colour pick", setInt(kMsgTracingColourPick, 0), [](CCanvas& c) { return std::to_string(c.tracingColourPick); },
         queryInt(kMsgTracingColourPick), "0", false},
        {"fit mode", setInt(kMsgTracingFitMode, 3), [](CCanvas& c) { return std::to_string(c.tracingFitMode); },
         queryInt(kMsgTracingFitMode), "3", true},
        {"opacity", setFloat(kMsgTracingOpacity, 0.75f), [](CCanvas& c) { return Text(c.tracingOpacity); },
         queryFloat(kMsgTracingOpacity), "0.75", true},
        {"scale", setFloat(kMsgTracingScale, 0.25f), [](CCanvas& c) { return Text(c.tracingScale); },
         queryFloat(kMsgTracingScale), "0.25", true},
        {"stored value", setFloat(kMsgTracingValue, 0.6f), [](CCanvas& c) { return Text(c.tracingValue); },
         queryFloat(kMsgTracingValue), "0.6", true},
        {"offset", setPoint(kMsgTracingOffset, zCPoint(3, -4)), [](CCanvas& c) { return Text(c.tracingOffset); },
         queryPoint(kMsgTracingOffset), "3,-4", true},
        {"shown", [](CanvasMessagesTest& t) { return t.Send(kMsgShowTracingImage, 1); },
         [](CCanvas& c) { return std::to_string(c.tracingShown); }, queryInt(kMsgShowTracingImage), "1", false},
        {"zoom", setFloat(kMsgSetZoom, 2.0f), [](CCanvas& c) { return Text(c.zoom); }, queryFloat(kMsgSetZoom), "2",
         false},
        {"rotation", setFloat(kMsgRotation, 0.25f), [](CCanvas& c) { return Text(c.rotation); },
         queryFloat(kMsgRotation), "0.25", false},
        {"horizontal mirror", setInt(kMsgMirrorHorizontal, 1), [](CCanvas& c) { return std::to_string(c.horizontalMirror); },
         queryInt(kMsgMirrorHorizontal), "1", false},
        {"vertical mirror", setInt(kMsgMirrorVertical, 1), [](CCanvas& c) { return std::to_string(c.verticalMirror); },
         queryInt(kMsgMirrorVertical), "1", false},
        {"view position", setPoint(kMsgMoveView, zCPoint(140, 100)),
         [](CCanvas& c) { return Text(zCPoint(c.viewRect.left, c.viewRect.top)); }, queryPoint(kMsgMoveView), "140,100",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the first message below could be one left by the previous row.
        backbone.messages.clear();
        EXPECT_EQ(c.set(*this), 0);
        EXPECT_EQ(c.field(canvas), c.expected);
        EXPECT_EQ(c.query(*this), c.expected);
        // Looks at the first message alone, so the mark has to be sent before anything else the
        // change causes. Rows that expect no mark may still have sent other messages.
        const bool modified = !backbone.messages.empty() && backbone.messages.front().id == kMsgSetModified;
        EXPECT_EQ(modified, c.modified);
    }
}

// The pointer comparisons show that the canvas keeps the very image it is given and answers with
// that same pointer, not a copy. After the clear, image and answer must not be followed.
TEST_F(CanvasMessagesTest, TracingImageIsSetAnsweredAndCleared) {
    auto* image = new CImage(4, 4);
    EXPECT_EQ(Send(kMsgSetTracingImage, Address(image)), 0);
    EXPECT_EQ(canvas.tracingImage, image);
    // For this query the parameter is the address of a pointer, which the canvas fills in.
    CImage* answer = nullptr;
    EXPECT_EQ(Send(kMsgTracingImage, Address(&answer), 0), 0);
    EXPECT_EQ(answer, image);
    // As a set it only answers 0.
    EXPECT_EQ(Send(kMsgTracingImage, Address(&answer), 1), 0);
    EXPECT_EQ(canvas.tracingImage, image);
    EXPECT_EQ(Send(kMsgClearTracingImage, 0), 0);
    EXPECT_EQ(canvas.tracingImage, nullptr);
}

// Value 2 means toggle. With the image hidden the canvas works out the new state, 1, and sends the
// same id with that value to the backbone; the backbone hands it back, and this second message
// changes the field. Send is not recorded, so messages[0] is the canvas's own.
TEST_F(CanvasMessagesTest, ShowToggleGoesThroughTheBackbone) {
    canvas.tracingShown = 0;
    EXPECT_EQ(Send(kMsgShowTracingImage, 2), 0);
    ASSERT_FALSE(backbone.messages.empty());
    EXPECT_EQ(backbone.messages[0].id, kMsgShowTracingImage);
    EXPECT_EQ(backbone.messages[0].param, 1);
    EXPECT_EQ(canvas.tracingShown, 1);
    EXPECT_EQ(Send(kMsgShowTracingImage, 2), 0);
    EXPECT_EQ(canvas.tracingShown, 0);
    // Other values change nothing.
    EXPECT_EQ(Send(kMsgShowTracingImage, 5), 0);
    EXPECT_EQ(canvas.tracingShown, 0);
}

// Rotation is counted in turns and wraps at one: 0.75 + 0.5 = 1.25 becomes 0.25, and another half
// turn gives 0.75 again. These fractions are exact in a float, so plain equality is enough.
TEST_F(CanvasMessagesTest, HalfTurnTwiceComesBackAndBracketsTheChange) {
    float start = 0.75f;
    Send(kMsgRotation, Address(&start));
    backbone.messages.clear();
    Send(kMsgHalfTurn, 0);
    EXPECT_EQ(canvas.rotation, 0.25f);
    // One bracket before the change and one after it. The backbone stops both, so they do not
    // return to the canvas.
    EXPECT_EQ(backbone.Ids(), (std::vector<uint32_t>{kMsgOperationBracket, kMsgOperationBracket}));
    Send(kMsgHalfTurn, 0);
    EXPECT_EQ(canvas.rotation, 0.75f);
    // A query turns nothing.
    Send(kMsgHalfTurn, 0, 0);
    EXPECT_EQ(canvas.rotation, 0.75f);
}

// Two steps out from 2.0 end at 0.75, not at the 0.5 that two halvings would give, so zooming
// moves along set stops rather than by a fixed factor.
TEST_F(CanvasMessagesTest, ZoomStepsAndPointMapping) {
    Send(kMsgZoomIn, 0);
    EXPECT_EQ(canvas.zoom, 2.0f);
    Send(kMsgZoomOut, 0);
    Send(kMsgZoomOut, 0);
    EXPECT_EQ(canvas.zoom, 0.75f);
    // A point 30 across and 15 down from the page's corner in the view. At zoom 0.75 that is 30 /
    // 0.75 = 40 and 15 / 0.75 = 20 in canvas pixels. The message rewrites the point in place.
    zCFPoint p(static_cast<float>(canvas.viewRect.left) + 30.0f, static_cast<float>(canvas.viewRect.top) + 15.0f);
    Send(kMsgViewToCanvas, Address(&p), 0);
    EXPECT_NEAR(p.x, 40.0f, 0.01f);
    EXPECT_NEAR(p.y, 20.0f, 0.01f);
}

// Turn, mirror and zoom are all disturbed first so that the fit has something to undo. The 400 x
// 300 view could hold the 100 x 80 page at up to 3.75, yet the zoom stops at 1. The corner is then
// (400 - 100) / 2 = 150 and (300 - 80) / 2 = 110.
TEST_F(CanvasMessagesTest, FitPageCentresTheUnturnedPageAtAtMostFullSize) {
    float turn = 0.3f;
    Send(kMsgRotation, Address(&turn));
    canvas.horizontalMirror = 1;
    float zoom = 3.0f;
    Send(kMsgSetZoom, Address(&zoom));
    Send(kMsgFitPage, 0);
    EXPECT_EQ(canvas.zoom, 1.0f);
    EXPECT_EQ(canvas.rotation, 0.0f);
    EXPECT_EQ(canvas.horizontalMirror, 0);
    EXPECT_EQ(Text(zCPoint(canvas.viewRect.left, canvas.viewRect.top)), "150,110");
    EXPECT_GT(view.presents, 0);
    EXPECT_EQ(view.holds, (std::vector<int32_t>{1, 0})) << "presenting held while the page moves";
}

// A canvas whose set-up runs out of memory above a size, as a huge painting does.
class LimitedCanvas : public CCanvas {
public:
    // Notes the size before it can fail, so sizes lists each attempt in order. Only the width is
    // compared: with the default limit of 1000, a width of 5000 fails and the retry at 800 goes
    // through to the real set-up.
    zResult SetupDocument(const CProjectInfo& info) override {
        sizes.push_back(Text(zCPoint(info.width, info.height)));
        if (info.width > limit) return kOutOfMemory;
        return CCanvas::SetupDocument(info);
    }
    std::vector<std::string> sizes;
    int32_t limit = 1000;
};

TEST_F(CanvasMessagesTest, DocumentSetupOutOfMemoryIsRetriedOnceAtAFittingSize) {
    host::FakeAlert alert;
    LimitedCanvas limited;
    ASSERT_EQ(limited.Init(), kSuccess);
    // Messages sent during the set-up must come back to the canvas being set up, not to the
    // fixture's.
    backbone.canvas = &limited;
    CProjectInfo huge(5000, 5000, zCString(u"p"), zCString(u""), 0);
    EXPECT_EQ(limited.HandleMessage(kMsgDocumentSetup, nullptr, Address(&huge), 1), kSuccess);
    EXPECT_EQ(limited.sizes, (std::vector<std::string>{"5000,5000", "800,600"}));
    EXPECT_EQ(limited.width, 800);
    EXPECT_EQ(alert.shown.size(), 1u);

    // Still failing at 800 x 600: reported again, not retried again.
    limited.limit = 10;
    limited.sizes.clear();
    // Only the width is over the 800 x 600 retry size, and that is enough for a second attempt.
    // With the limit now 10, both attempts fail and the caller gets the error code.
    CProjectInfo large(900, 500, zCString(u"p"), zCString(u""), 0);
    EXPECT_EQ(limited.HandleMessage(kMsgDocumentSetup, nullptr, Address(&large), 1), kOutOfMemory);
    EXPECT_EQ(limited.sizes, (std::vector<std::string>{"900,500", "800,600"}));
    // A small painting failing is not retried.
    limited.sizes.clear();
    // 20 is over the limit of 10, so this fails too, but retrying at 800 x 600 would ask for more
    // than what just failed.
    CProjectInfo small(20, 20, zCString(u"p"), zCString(u""), 0);
    EXPECT_EQ(limited.HandleMessage(kMsgDocumentSetup, nullptr, Address(&small), 1), kOutOfMemory);
    EXPECT_EQ(limited.sizes, (std::vector<std::string>{"20,20"}));
    // The local canvas is destroyed when this test returns, while the backbone lives on in the
    // fixture and must not keep pointing at it.
    backbone.canvas = &canvas;
}

TEST_F(CanvasMessagesTest, ToolChangeAppliesAPendingTransformUnlessATransformToolTakesOver) {
    // 4910 to 4912 are the tools that leave a pending transform alone. 4913 checks the upper edge
    // of that range, and 4900 is an id well below it.
    const struct {
        int32_t toolId;
        bool applied;
    } cases[] = {{4900, true}, {4910, false}, {4911, false}, {4912, false}, {4913, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toolId);
        FakeLayerTransformPreview preview;
        // A target of 0 stands for a transform pending on layer 0; the preview shows -2 once it
        // has been applied.
        preview.target = 0;
        RecordingCanvasHost host;
        // The host's own address serves as a distinct non-null tool pointer. It is compared but
        // must never be used as a CToolBase.
        host.tool = reinterpret_cast<CToolBase*>(&host);
        backbone.toolId = c.toolId;
        Send(kMsgToolChanged, 0);
        EXPECT_EQ(preview.target == -2, c.applied);
        EXPECT_EQ(canvas.currentTool, host.tool);
        Send(kMsgNoTool, 0);
        EXPECT_EQ(canvas.currentTool, nullptr);
    }
}

TEST_F(CanvasMessagesTest, TracingImageToLayerPaintsAndRefreshes) {
    // With no tracing image there is nothing to paint, so the painting is neither marked nor
    // refreshed.
    Send(kMsgTracingToLayer, 0);
    EXPECT_TRUE(backbone.messages.empty());
    // 10 x 8 has the proportions of the 100 x 80 page, ten times smaller each way, so the middle
    // cell read below lies well inside the placed image.
    auto* image = new CImage(10, 8);
    CImNav(image, nullptr).Fill(0xFF00FF00);
    Send(kMsgSetTracingImage, Address(image));
    canvas.tracingFitMode = 0;
    // Drops whatever setting the image sent, so the list below holds the painting step alone:
    // first the mark, then the refresh.
    backbone.messages.clear();
    EXPECT_EQ(Send(kMsgTracingToLayer, 0), 0);
    EXPECT_EQ(painttest::ReadCell(*Layer(0)->GetCells(), 50, 40).colour, 0xFF00FF00u);
    EXPECT_EQ(backbone.Ids(), (std::vector<uint32_t>{kMsgSetModified, kMsgRefreshCanvas}));
}

// Painted into a group marker, the tracing image is refused and changes nothing: the
// painting's mark stays as it was.
TEST_F(CanvasMessagesTest, TracingImageIntoAGroupMarkerLeavesTheMark) {
    auto* image = new CImage(10, 8);
    CImNav(image, nullptr).Fill(0xFF00FF00);
    Send(kMsgSetTracingImage, Address(image));
    // Index 0 is the bottom of the stack, so a group's end marker goes in below its open marker.
    // Making index 2 current aims the paint step at the open marker, which has no picture to paint
    // on.
    ASSERT_EQ(canvas.layerManager.InsertLayer(1, kLayerKindGroupEnd), kSuccess);
    ASSERT_EQ(canvas.layerManager.InsertLayer(2, kLayerKindGroupOpen), kSuccess);
    canvas.layerManager.currentIndex = 2;
    backbone.messages.clear();
    EXPECT_EQ(Send(kMsgTracingToLayer, 0), kBadParameter);
    EXPECT_TRUE(backbone.messages.empty()) << "neither marked nor refreshed";
}

TEST_F(CanvasMessagesTest, LayerImageRequestMakesTheImageAndMarksTheCanvasDirty) {
    RecordingRenderer renderer;
    // A null destination asks the canvas to make the image. It then belongs to the caller, which
    // is why the test deletes it.
    CLayerRenderRequest request{0, nullptr, 0};
    Send(kMsgRenderLayerImage, Address(&request));
    ASSERT_NE(request.destination, nullptr);
    EXPECT_EQ(request.destination->width, 100);
    // The dirty range includes its last row and column, so 0 to 79 covers the full height of 80.
    EXPECT_EQ(canvas.firstDirtyRow, 0);
    EXPECT_EQ(canvas.lastDirtyRow, 79);
    EXPECT_EQ(canvas.lastDirtyColumn, 99);
    delete request.destination;

    // Any answer but success counts as a failed render. The destination must then stay null, so
    // the caller has nothing to delete.
    renderer.answer = 5;
    CLayerRenderRequest failing{0, nullptr, 0};
    Send(kMsgRenderLayerImage, Address(&failing));
    EXPECT_EQ(failing.destination, nullptr);
}

// The pasted image becomes a layer of its own above the current one, at the image's size rather
// than the page's. The preview is reset before it renders, and the current index stays at 0
// although the new layer is at 1.
TEST_F(CanvasMessagesTest, PastedImageOpensAsATransformedLayer) {
    FakeLayerTransformPreview preview;
    RecordingCanvasHost host;
    auto* image = new CImage(30, 20);
    CImNav(image, nullptr).Fill(0xFF123456);
    EXPECT_EQ(Send(kMsgPasteAsTransform, Address(image)), 0);
    EXPECT_EQ(canvas.layerManager.CountAll(), 2);
    // The layer has the image's size and holds it 1:1 until the transform is baked.
    EXPECT_EQ(Layer(1)->GetWidth(), 30);
    EXPECT_EQ(Layer(1)->GetHeight(), 20);
    CPaintCellNav cells(Layer(1)->GetCells());
    // The four corners: a layer one row or column short, or a scaled copy that misses an edge,
    // would fail here.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{29, 0}, std::pair{0, 19}, std::pair{29, 19}}) {
        const CPaintCell* cell = cells.Seek(x, y);
        // A missing cell counts as colour 0, so it fails the comparison instead of being read
        // through a null pointer.
        EXPECT_EQ(cell ? cell->colour : 0u, 0xFF123456u) << x << ", " << y;
    }
    EXPECT_EQ(preview.calls, (std::vector<std::string>{"reset", "render 1 1 100x80"}));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"panel 1"}));
    EXPECT_EQ(canvas.layerManager.currentIndex, 0);
    // The pending layer marks the painting only once its transform is committed.
    for (const auto& message : backbone.messages) EXPECT_NE(message.id, kMsgSetModified);
    EXPECT_EQ(Send(kMsgPasteAsTransform, 0), kBadParameter);
}

TEST_F(CanvasMessagesTest, DisplayIsScaledIntoAnImageAndPointerTrackingReachesTheHost) {
    // A single colour, so the result does not depend on how the scaling weighs its pixels.
    CImNav(canvas.displayImage, nullptr).Fill(0xFF405060);
    CImage small(10, 8);
    EXPECT_EQ(Send(kMsgScaleDisplayInto, Address(&small)), 0);
    EXPECT_EQ(CImNav(&small, nullptr).At(5, 4), 0xFF405060u);
    // An image without pixels is accepted and answered 0, so callers need not test for it first.
    CImage empty;
    EXPECT_EQ(Send(kMsgScaleDisplayInto, Address(&empty)), 0);

    RecordingCanvasHost host;
    Send(kMsgTrackPointer, 0);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"track"}));
}

// The four images start empty and take the page's size from the export, so the caller does not
// have to size them.
TEST_F(CanvasMessagesTest, LayerMapsExportThroughTheCanvas) {
    CImage colour;
    CImage8 relief, gloss, sheen;
    CLayerMapsRequest request{0, &colour, &relief, &gloss, &sheen, 0};
    EXPECT_EQ(Send(kMsgExportLayerMaps, Address(&request)), 0);
    EXPECT_EQ(colour.width, 100);
    EXPECT_EQ(sheen.height, 80);
}

// ---- loading the tracing image, exporting the painting ----

class TracingFilesTest : public CanvasMessagesTest {
protected:
    // Looks the name up among the registered types, so it depends on the registry member below
    // being in place.
    eFileType Type(const char16_t* name) { return FindExportTypeIdByName(zCString(name)); }

    // Writes the image as a file of the type and returns its path.
    std::string Write(CImage& image, const char16_t* type, const char* name) {
        const std::string path = folder.File(name);
        zCString text;
        text.AssignUTF8(path);
        EXPECT_EQ(SaveImageByTypeToPathString(text, image, Type(type)), kSuccess);
        return path;
    }
    zCFRef Ref(const std::string& path) {
        zCString text;
        text.AssignUTF8(path);
        return zCFRef(text);
    }

    FileTypeRegistryScope registry{FileTypeRegistryScope::kBuildCodecs};
    TempFolder folder;
};

TEST_F(TracingFilesTest, LoadTracingImageTakesAnImageFileAndKeepsThePreviousOnFailure) {
    CImage picture(6, 4);
    CImNav(&picture, nullptr).Fill(0xFF336699);
    const std::string png = Write(picture, u"png", "trace.png");
    zCFRef ref = Ref(png);
    EXPECT_EQ(Send(kMsgLoadTracingImage, Address(&ref)), 0);
    ASSERT_NE(canvas.tracingImage, nullptr);
    CImage* loaded = canvas.tracingImage;
    EXPECT_EQ(loaded->width, 6);
    EXPECT_EQ(CImNav(loaded, nullptr).At(3, 2), 0xFF336699u);

    // The name ends in .png but the bytes are no picture, so the load gets as far as opening the
    // file and fails on its content. The other case fails because there is no file.
    std::FILE* junk = std::fopen(folder.File("junk.png").c_str(), "wb");
    std::fputs("not an image", junk);
    std::fclose(junk);
    const struct {
        const char* name;
        std::string path;
    } failures[] = {{"missing file", folder.File("none.png")}, {"not an image", folder.File("junk.png")}};
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        zCFRef bad = Ref(f.path);
        // Called directly, not by message, to see the load's own result code. Comparing the
        // pointer afterwards shows that the earlier image was kept, not freed or loaded again.
        EXPECT_EQ(canvas.LoadTracingImage(bad), kStreamError);
        EXPECT_EQ(canvas.tracingImage, loaded);
    }
}

TEST_F(TracingFilesTest, ExportKeepsTransparencyOnlyForTypesWithAlpha) {
    CKV3Renderer renderer;
    renderer.lighting = 0;
    // Declared after the renderer, so the scope ends before the renderer is destroyed.
    zCServiceScope<CCanvasRenderer> installed(gCanvasRenderer, &renderer);
    CLayer* layer = Layer(0);
    // With a paper amount of 0 the unpainted cells are transparent. The one half-transparent red
    // cell then gives the export a partly covered pixel at (10, 10) and an empty one at (50, 50).
    layer->SetPaperAmount(0.0f);
    layer->SetPaperColour(0xFFFFFFFF);
    painttest::CellAt(*layer->GetCells(), 10, 10) = painttest::Cell(0x80FF0000, 100);

    const struct {
        const char16_t* type;
        bool transparent;
    } cases[] = {{u"png", true}, {u"bmp", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(zCString(c.type).ToUTF8());
        // The name has no extension, so on writing the type comes from the argument alone, and on
        // reading it has to be found without help from the name. Both rows use the same path, the
        // second truncating the first.
        const std::string path = folder.File("export");
        {
            // The inner block ends the file object's life before the path is read back.
            zCFile file;
            zCString text;
            text.AssignUTF8(path);
            ASSERT_EQ(file.Open(zCFPath(text), zCFile::kWriteTruncate), kSuccess);
            EXPECT_EQ(canvas.ExportImage(&file, Type(c.type)), kSuccess);
        }
        CImage back;
        zCString text;
        text.AssignUTF8(path);
        ASSERT_EQ(LoadImageFromPath(zCFPath(text), &back), kSuccess);
        EXPECT_EQ(back.width, 100);
        CImNav nav(&back, nullptr);
        EXPECT_EQ((nav.At(10, 10) >> 24) < 255, c.transparent);
        EXPECT_EQ(nav.At(50, 50) >> 24, c.transparent ? 0u : 255u);
        // The layer is as it was and the view shows the painting again.
        EXPECT_EQ(layer->GetPaperAmount(), 0.0f);
        EXPECT_EQ(layer->GetOpacity(), 1.0f);
        EXPECT_EQ(CImNav(canvas.displayImage, nullptr).At(50, 50) >> 24, 255u);
    }
}

// A JPEG holds no transparency: what the view shows as the checkerboard is never
// written. The bottom layer made opaque shows its paper; what stays transparent (no
// paint layer at the bottom) is white.
TEST_F(TracingFilesTest, AnExportWithoutAlphaShowsNoCheckerboard) {
    CKV3Renderer renderer;
    renderer.lighting = 0;
    zCServiceScope<CCanvasRenderer> installed(gCanvasRenderer, &renderer);
    constexpr uint32_t kPaper = 0xFFC08040u;
    constexpr uint32_t kWhite = 0xFFFFFFFFu;
    const struct {
        const char* name;
        std::function<void(CLayerManager&)> arrange;
        uint32_t expected;  // every pixel but the painted one
    } cases[] = {
        {"every layer hidden", [](CLayerManager& m) { m.GetLayer(0)->SetVisible(0); }, kPaper},
        {"the bottom layer half opaque", [](CLayerManager& m) { m.GetLayer(0)->SetOpacity(0.5f); }, kPaper},
        // Last: it adds the group's markers around the one paint layer.
        {"the layers in a group",
         [](CLayerManager& m) {
             ASSERT_EQ(m.InsertLayer(0, kLayerKindGroupEnd), kSuccess);
             ASSERT_EQ(m.InsertLayer(2, kLayerKindGroupOpen), kSuccess);
         },
         kWhite},
    };
    const eFileType jpeg = Type(u"JPEG");
    ASSERT_NE(jpeg, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The paint layer is at 0 while it is alone, and at 1 once a group's end marker lies
        // beneath it.
        CLayer* layer = Layer(canvas.layerManager.CountAll() == 1 ? 0 : 1);
        // Puts back what the previous row's arrange changed, so each row starts from a visible,
        // fully opaque layer with transparent paper.
        layer->SetVisible(1);
        layer->SetOpacity(1.0f);
        layer->SetPaperAmount(0.0f);
        layer->SetPaperColour(kPaper);
        c.arrange(canvas.layerManager);
        // Runs after arrange because the rows change visibility, opacity or the group markers
        // directly on the manager.
        canvas.layerManager.UpdateGroupStates();
        const std::string path = folder.File("export.jpg");
        {
            zCFile file;
            zCString text;
            text.AssignUTF8(path);
            ASSERT_EQ(file.Open(zCFPath(text), zCFile::kWriteTruncate), kSuccess);
            ASSERT_EQ(canvas.ExportImage(&file, jpeg), kSuccess);
        }
        CImage back;
        zCString text;
        text.AssignUTF8(path);
        ASSERT_EQ(LoadImageFromPath(zCFPath(text), &back), kSuccess);
        CImNav nav(&back, nullptr);
        ASSERT_EQ(nav.width, 100);
        // Two corners and the middle: with a checkerboard they would differ by its squares.
        for (const zCPoint at : {zCPoint(2, 2), zCPoint(12, 2), zCPoint(50, 40), zCPoint(97, 77)}) {
            const uint32_t pixel = nav.At(at.x, at.y);
            // Red, green and blue are each allowed to be 4 off, since JPEG is lossy. Alpha is left
            // out because the format does not store it.
            for (int shift : {0, 8, 16})
                EXPECT_NEAR(int((pixel >> shift) & 0xFF), int((c.expected >> shift) & 0xFF), 4)
                    << "at " << at.x << "," << at.y << std::hex << " 0x" << pixel;
        }
    }
}

TEST_F(TracingFilesTest, ExportOfAnOpaquePaintingWritesTheDisplayWithoutRendering) {
    RecordingRenderer renderer;
    // Full paper makes the bottom layer opaque, so the display already holds what the file should
    // contain.
    Layer(0)->SetPaperAmount(1.0f);
    // A colour the painting itself does not have: finding it in the file proves that the pixels
    // came from the display and not from a new render.
    CImNav(canvas.displayImage, nullptr).Fill(0xFF0A0B0C);
    const std::string path = folder.File("flat.png");
    {
        zCFile file;
        zCString text;
        text.AssignUTF8(path);
        ASSERT_EQ(file.Open(zCFPath(text), zCFile::kWriteTruncate), kSuccess);
        EXPECT_EQ(canvas.ExportImage(&file, Type(u"png")), kSuccess);
    }
    EXPECT_TRUE(renderer.calls.empty());
    CImage back;
    zCString text;
    text.AssignUTF8(path);
    ASSERT_EQ(LoadImageFromPath(zCFPath(text), &back), kSuccess);
    EXPECT_EQ(CImNav(&back, nullptr).At(7, 7), 0xFF0A0B0Cu);
}

}  // namespace

namespace {

// ---- the layer clipboard on a real canvas ----

TEST_F(CanvasMessagesTest, APastedLayerIsDrawnAndShownAtOnce) {
    host::FakeClipboard clipboard;
    CSystemLayerClipboard layers;
    zCServiceScope<CLayerClipboard> installed(gLayerClipboard, &layers);
    FakeLayerTransformPreview preview;
    // The copy gets a number after the original's name, so "Sky" is pasted as "Sky 1".
    Layer(0)->SetName(zCString(u"Sky"));
    ASSERT_EQ(Send(kMsgCopyLayer, 0), 0);
    ASSERT_EQ(clipboard.flavours.size(), 2u);
    // Setting up and copying may already have touched the view and the root, so both recorders are
    // emptied to leave the paste alone.
    view.invalidated.clear();
    rootMessages.messages.clear();

    ASSERT_EQ(Send(kMsgPasteLayer, 0), 0);
    ASSERT_EQ(canvas.layerManager.CountAll(), 2);
    EXPECT_EQ(Layer(1)->GetName().ToUTF8(), "Sky 1");
    EXPECT_EQ(preview.calls, (std::vector<std::string>{"reset", "render 1 1 100x80"}));
    EXPECT_FALSE(view.invalidated.empty());
    const std::vector<uint32_t> toRoot = rootMessages.Ids();
    // The layer is weighed by the painting's rule where it stands.
    EXPECT_EQ(toRoot, (std::vector<uint32_t>{kMsgLayerOpStart, kMsgAdmitPaintingChange, kMsgShowLayerTransformPanel,
                                             kMsgRefreshCanvas}));
}

TEST_F(CanvasMessagesTest, APastedLayerThatCannotBeDrawnLeavesNothingAndIsToldWithoutARefresh) {
    host::FakeClipboard clipboard;
    CSystemLayerClipboard layers;
    zCServiceScope<CLayerClipboard> installed(gLayerClipboard, &layers);
    FakeLayerTransformPreview preview;
    ASSERT_EQ(Send(kMsgCopyLayer, 0), 0);
    rootMessages.messages.clear();
    // Set after the copy, so the failure strikes while the pasted layer is being drawn, when it is
    // already in the stack and has to be taken out again.
    preview.renderAnswer = kOutOfMemory;
    const int32_t count = canvas.layerManager.CountAll();
    const int32_t current = canvas.layerManager.currentIndex;
    host::FakeAlert alert;
    // The handled code tells the caller that the user has seen the alert, so it must not show
    // another.
    EXPECT_EQ(Send(kMsgPasteLayer, 0), kHandledResult) << "told already";
    EXPECT_EQ(canvas.layerManager.CountAll(), count);
    EXPECT_EQ(canvas.layerManager.currentIndex, current);
    EXPECT_EQ(alert.shown.size(), 1u);
    // The paste gets as far as being admitted; the transform panel and the refresh, which follow
    // in a paste that works, are not sent.
    EXPECT_EQ(rootMessages.Ids(), (std::vector<uint32_t>{kMsgLayerOpStart, kMsgAdmitPaintingChange}));
}

// A paste that fails for want of memory or of an object it needs is told in its own
// words: the code's title over the paste's sentence, whichever way the picture came (a
// layer of the program's, or an image the canvas made a layer of). The canvas itself
// answers the code and tells nothing: an import tells it as the import.
TEST_F(CanvasMessagesTest, APasteThatCouldNotBeMadeIsToldInItsOwnWords) {
    host::FakeClipboard clipboard;
    CSystemLayerClipboard layers;
    zCServiceScope<CLayerClipboard> installed(gLayerClipboard, &layers);
    ASSERT_EQ(Send(kMsgCopyLayer, 0), 0);
    // A copy, because the loop below overwrites the clipboard's flavours each round.
    const std::vector<host::ClipboardFlavour> layer = clipboard.flavours;
    const std::vector<host::ClipboardFlavour> image = {{"image/png", SolidPicture("PNG", 0xFF102030u, 3, 2)}};
    (void)app.stringTable.AddString(kResultTitleBaseId + kOutOfMemory, zCString(u"No memory."), zCString(u""));
    (void)app.stringTable.AddString(kResultTitleBaseId + kCreateObjectError, zCString(u"Not made."), zCString(u""));
    (void)app.stringTable.AddString(kPasteFailedStringId, zCString(u"Not pasted."), zCString(u""));
    struct Row {
        const char* name;
        zResult code;
        const char* title;
    };
    const Row rows[] = {{"memory", kOutOfMemory, "No memory."}, {"an object", kCreateObjectError, "Not made."}};
    for (const Row& row : rows) {
        // The same failure by both routes: a layer the program copied itself, and a plain PNG that
        // the canvas first has to make a layer of.
        for (const bool ownLayer : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (ownLayer ? ", a layer" : ", an image"));
            FakeLayerTransformPreview preview;
            preview.renderAnswer = row.code;
            host::FakeAlert alert;
            clipboard.flavours = ownLayer ? layer : image;
            EXPECT_EQ(Send(kMsgPasteLayer, 0), kHandledResult);
            // The count is back to one, so each round also starts from the same stack.
            EXPECT_EQ(canvas.layerManager.CountAll(), 1);
            ASSERT_EQ(alert.shown.size(), 1u);
            EXPECT_EQ(alert.shown[0].title, row.title);
            EXPECT_EQ(alert.shown[0].text, "Not pasted.");
            // The rest sends an image straight to the canvas, which has no counterpart for a
            // copied layer.
            if (ownLayer) continue;
            alert.shown.clear();
            // Goes around the paste command: the canvas returns the raw code instead of the
            // handled one and shows no alert, leaving the wording to its caller.
            EXPECT_EQ(Send(kMsgPasteAsTransform, Address(new CImage(3, 2))), row.code);
            EXPECT_EQ(canvas.layerManager.CountAll(), 1);
            EXPECT_TRUE(alert.shown.empty());
        }
    }
}

}  // namespace
