// Image Size, Canvas Size and the redo of a resize that fail, on a painting holding an
// image stencil, a reference, a tracing picture and a step to redo, its view zoomed and
// turned: whatever allocation fails, everything the painting keeps (the stencils' saved
// records, the references' records, the tracing picture, the layers), its history with
// the step to redo, the modified mark and the view are as they were, and the failure is
// told once; the window then shows the painting as a fresh drawing shows it.
//
// It lives with the stencil tests because this is the lowest test folder whose library
// reaches the panes, the stencil manager and the painting file together.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/map/CPaintCellNav.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/canvas/CKV2ResizePane.h"
#include "app/panes/reference/CKV2Reference.h"
#include "app/stencils/CFrisketWidget.h"
#include "app/stencils/CKV3FrisketManager.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/core/base/zAlloc.h"
#include "framework/core/base/zCValueRestore.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/host/fake/FakeDialogs.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/text/edit/CTxEdWidget.h"
#include "tests/app/stencils/GiveStencilManager.h"
#include "tests/support/ByteDigest.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/FileTypeRegistryScope.h"
#include "tests/support/FixedMemory.h"
#include "tests/support/PaneHarness.h"
#include "tests/support/TempFolder.h"

namespace resizefailure {

zCString Utf(const std::string& text) {
    zCString s;
    s.AssignUTF8(text);
    return s;
}

std::string Hex(uint64_t h) {
    std::ostringstream out;
    out << std::hex << h;
    return out.str();
}

// The bytes a record writer gives, as a hash; "failed" when it fails.
std::string Written(const std::function<zResult(zCStream*)>& write) {
    zCMemFile stream;
    if (write(&stream) != kSuccess) return "failed";
    return std::to_string(stream.GetSize()) + "#" +
           Hex(Fnv1a(stream.GetBlock()->data, static_cast<size_t>(stream.GetSize()), kFnv1aStart));
}

std::string Pixels(CImageBase* image, size_t bytesPerPixel) {
    if (!image || !image->valid || !image->pixels) return "none";
    uint64_t h = kFnv1aStart;
    for (int32_t y = 0; y < image->height; ++y)
        h = Fnv1a(static_cast<const uint8_t*>(image->pixels) + static_cast<int64_t>(y) * image->rowBytes,
                  static_cast<size_t>(image->width) * bytesPerPixel, h);
    return std::to_string(image->width) + "x" + std::to_string(image->height) + "#" + Hex(h);
}

// Refuses the cells of every paint-cell tile while it lives, and nothing else: a layer
// cannot take a new size, while the window is drawn as ever.
class TileCellsFail {
public:
    static constexpr size_t kTileCellBytes = size_t{128} * 128 * sizeof(CPaintCell);

private:
    static void* Alloc(size_t bytes, unsigned flags) {
        return bytes == kTileCellBytes ? nullptr : DefaultAlloc(bytes, flags);
    }
    static void* Realloc(void* block, size_t bytes) {
        return bytes == kTileCellBytes ? nullptr : DefaultRealloc(block, bytes);
    }
    zCValueRestore<zAllocFn> alloc_{&gAllocHook, Alloc};
    zCValueRestore<zReallocFn> realloc_{&gReallocHook, Realloc};
};

// What a resize changes when it takes, by the name of the command.
struct Command {
    const char* name;
    int32_t scale;  // 1 Image Size, 0 Canvas Size
    zCPoint size;
    zCPoint offset;
    bool redo;  // the resize is made, undone, and then redone
};

const Command kCommands[] = {
    {"Image Size", 1, {160, 120}, {0, 0}, false},
    {"Canvas Size", 0, {150, 110}, {20, 10}, false},
    {"the redo of Image Size", 1, {160, 120}, {0, 0}, true},
};

class ResizeFailure : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        harness.backdrop->paneAnimationEnabled = 0;
        manager = GiveStencilManager(harness);
        ASSERT_NE(manager, nullptr);
    }

    CPGXBackbone& Backbone() { return *harness.app.GetBackbone(); }
    CCanvas* Canvas() { return Backbone().GetCanvas(); }
    CPGXBackdrop* Backdrop() { return harness.backdrop; }

    // A PNG of that size in the test's folder; made once.
    std::string PictureFile(const zCPoint& size) {
        const std::string path = files.File(std::to_string(size.x) + "x" + std::to_string(size.y) + ".png");
        if (std::filesystem::exists(path)) return path;
        CImage image(size.x, size.y);
        CImNav nav(&image, nullptr);
        for (int32_t y = 0; y < size.y; ++y) {
            CPixel* row = nav.Row(y);
            for (int32_t x = 0; x < size.x; ++x)
                row[x] = (x + y) % 7 == 0 ? 0x00000000u : 0xFF000000u | static_cast<uint32_t>(x * 5) << 16 | y * 3u;
        }
        EXPECT_EQ(SaveImageToPathString(Utf(path), image, zCString(u"PNG")), kSuccess);
        return path;
    }
    void Choose(const std::string& path) { dialogs.script.push_back({host::DialogAnswer::kChosen, path, {}, {}, {}}); }

    // The view turned and zoomed, so that a view put back to its fit shows.
    void TurnTheView() {
        float zoom = 0.75f;
        float turns = 0.125f;
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgSetZoom, nullptr, &zoom), kSuccess);
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgRotation, nullptr, &turns), kSuccess);
    }

    // A painting of 120 x 90, painted, with an image stencil, a reference, a tracing
    // picture and a new layer undone (a step to redo); for the redo, the command made and
    // undone instead. The view turned and zoomed.
    void Build(const Command& command) {
        CProjectInfo info(120, 90, zCString(u"resized"), zCString(u""), 0);
        (void)Send(MsgTo::kRoot, kMsgOpeningPainting, nullptr);
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &info), kSuccess);
        CPaintCellNav nav(static_cast<CLayer*>(Canvas()->layerManager.GetLayer(0))->GetCells());
        for (int32_t y = 10; y < 60; ++y) {
            nav.MoveTo(15, y);
            for (int32_t x = 15; x < 90; ++x) nav.WriteField(0xFF336699u + static_cast<uint32_t>(x), CPaintCellNav::kColourPlane);
        }
        const zCFRef shape(Utf(PictureFile(zCPoint(40, 30))));
        ASSERT_NE(Backdrop()->LoadStencilImage(&shape, 0, zCPoint(300, 200)), nullptr);
        Choose(PictureFile(zCPoint(64, 48)));
        ASSERT_EQ(Backdrop()->OpenReferenceImage(nullptr), kSuccess);
        Choose(PictureFile(zCPoint(50, 40)));
        ASSERT_EQ(Backdrop()->ChooseTracingImage(), kSuccess);
        if (command.redo) {
            ASSERT_EQ(Resize(command), kSuccess);
        } else {
            ASSERT_EQ(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, kLayerKindPaint), kSuccess);
        }
        ASSERT_EQ(CPGXBackdrop::StepHistory(Backdrop(), 1), kSuccess);
        TurnTheView();
        harness.Heartbeat();
        harness.alerts.shown.clear();
    }

    zResult Resize(const Command& command) {
        CCanvasResizeRequest request;
        request.width = command.size.x;
        request.height = command.size.y;
        request.resolution = Backbone().GetProject().resolution;
        request.unit = Backbone().GetProject().units;
        request.scale = command.scale;
        request.offsetX = command.offset.x;
        request.offsetY = command.offset.y;
        request.filter = 1;
        return Send(MsgTo::kBackbone, kMsgResizeCanvas, nullptr, &request);
    }
    // The command as the program runs it: the resize pane's request, or Ctrl+Shift+Z.
    zResult Run(const Command& command) {
        return command.redo ? CPGXBackdrop::StepHistory(Backdrop(), 0) : Resize(command);
    }

    // Everything the painting keeps and shows, one line each.
    std::vector<std::string> Kept() {
        std::vector<std::string> kept;
        CCanvas& canvas = *Canvas();
        kept.push_back("painting " + std::to_string(canvas.width) + "x" + std::to_string(canvas.height) +
                       " project " + std::to_string(Backbone().GetProject().width) + "x" +
                       std::to_string(Backbone().GetProject().height) + " modified " +
                       std::to_string(Backbone().GetProject().modified));
        for (int32_t i = 0; i < canvas.layerManager.CountAll(); ++i) {
            CLayerBase* layer = canvas.layerManager.GetLayer(i);
            kept.push_back("layer " + std::to_string(i) + " " +
                           Written([&](zCStream* s) { return layer->Write(s, 1, nullptr); }));
        }
        for (int32_t i = 0; i < manager->stencils.size; ++i) {
            CFrisketWidget* stencil = manager->stencils.data[i];
            std::ostringstream place;
            place << " centre " << stencil->centre.x << "," << stencil->centre.y << " scale " << stencil->scale
                  << " turns " << stencil->rotation << " pivot " << stencil->pivot.x << "," << stencil->pivot.y;
            kept.push_back("stencil " + std::to_string(i) + " " +
                           Written([&](zCStream* s) { return stencil->Save(s, 1); }) + place.str() + " shown " +
                           std::to_string(stencil->IsVisible()));
        }
        const zCArray<CBackdropPane*>& references = Backdrop()->Panes().References();
        for (int32_t i = 0; i < references.size; ++i) {
            auto* pane = dynamic_cast<CKV2Reference*>(references.data[i]);
            kept.push_back("reference " + std::to_string(i) + " " +
                           (pane ? Written([&](zCStream* s) { return pane->WriteChunks(s); }) : "?"));
        }
        std::ostringstream tracing;
        tracing << "tracing " << Pixels(canvas.tracingImage, 4) << " shown " << canvas.tracingShown << " fit "
                << canvas.tracingFitMode << " scale " << canvas.tracingScale << " offset " << canvas.tracingOffset.x
                << "," << canvas.tracingOffset.y << " opacity " << canvas.tracingOpacity;
        kept.push_back(tracing.str());
        std::ostringstream view;
        view << "view zoom " << canvas.zoom << " turns " << canvas.rotation << " page " << canvas.viewRect.left << ","
             << canvas.viewRect.top << "," << canvas.viewRect.right << "," << canvas.viewRect.bottom << " mirrors "
             << canvas.horizontalMirror << canvas.verticalMirror << " picture " << Pixels(canvas.displayImage, 4);
        kept.push_back(view.str());
        // The steps to undo and to redo, by their bytes: where the step files split them
        // is the history's own business.
        CPGXUndoManager& undo = Backbone().GetUndoManager();
        int64_t behind = 0;
        int64_t ahead = 0;
        for (int32_t i = 0; i < undo.endOffsets.size; ++i) {
            const int64_t end = undo.endOffsets.data[i];
            if (i < undo.fileIndex) behind += end;
            if (i == undo.fileIndex) {
                behind += undo.position;
                ahead += end - undo.position;
            }
            if (i > undo.fileIndex) ahead += end;
        }
        std::ostringstream history;
        history << "history undo " << undo.CanUndo() << " of " << behind << " bytes, redo " << undo.CanRedo() << " of "
                << ahead << " bytes";
        kept.push_back(history.str());
        return kept;
    }

    // The lines of what the painting itself holds: not its reference panes, which a new
    // painting places where the last one was, nor its history and view.
    static std::vector<std::string> Painting(std::vector<std::string> kept) {
        std::erase_if(kept, [](const std::string& line) {
            return line.rfind("reference", 0) == 0 || line.rfind("history", 0) == 0 || line.rfind("view", 0) == 0;
        });
        return kept;
    }

    std::string Alerts(size_t from = 0) const {
        std::string text;
        for (size_t i = from; i < harness.alerts.shown.size(); ++i)
            text += "\n  \"" + harness.alerts.shown[i].title + "\" \"" + harness.alerts.shown[i].text + "\"";
        return text;
    }

    PaneHarness harness;
    FileTypeRegistryScope registry{FileTypeRegistryScope::kBuildCodecs};
    host::FakeDialogs dialogs;
    TempFolder files;
    CKV3FrisketManager* manager = nullptr;
};

// The command with its N-th allocation failing, for every N: it is whole, or it is told
// once and the painting keeps and shows what it did before, byte for byte.
TEST_F(ResizeFailure, AResizeFailingAtAnyAllocationLeavesEverythingAsItWas) {
    for (const Command& command : kCommands) {
        SCOPED_TRACE(command.name);
        Build(command);
        const std::vector<std::string> built = Kept();
        ASSERT_EQ(Run(command), kSuccess);
        const std::vector<std::string> done = Kept();
        ASSERT_NE(done, built);
        EXPECT_EQ(harness.alerts.shown.size(), 0u) << Alerts();
        // The panes hidden (Tab) and a small window: less to draw after each resize.
        if (GetWindowList().size > 0) GetWindowList().data[0]->SetSize(480, 360);
        (void)Backdrop()->HideAllPanes(0);
        int32_t failed = 0;
        bool again = true;  // the run above is taken back first
        for (int n = 0;; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
            if (again) {
                // Undone, the resize leaves a painting of the same kind: its size, its
                // stencil, reference and tracing picture, and a step to redo.
                ASSERT_EQ(CPGXBackdrop::StepHistory(Backdrop(), 1), kSuccess);
                TurnTheView();
                harness.alerts.shown.clear();
            }
            const std::vector<std::string> before = Kept();
            const size_t told = harness.alerts.shown.size();
            zResult result = kSuccess;
            int calls = 0;
            {
                FailingAlloc failing(n, 1);
                result = Run(command);
                calls = FailingAlloc::Calls();
            }
            harness.Heartbeat();
            if (calls <= n) {
                EXPECT_EQ(result, kSuccess);
                EXPECT_EQ(Painting(Kept()), Painting(done));
                break;
            }
            ASSERT_LT(n, 20000);
            again = result == kSuccess;
            if (again) {  // a failure passed over: the resize took whole
                EXPECT_EQ(Painting(Kept()), Painting(done));
                continue;
            }
            ++failed;
            EXPECT_EQ(Kept(), before) << "refused with " << result << Alerts(told);
            EXPECT_EQ(harness.alerts.shown.size() - told, 1u) << "told once:" << Alerts(told);
        }
        EXPECT_GT(failed, 0);
    }
}

// After a resize refused for its size, or failing when a layer cannot have its memory,
// the window shows the painting as a fresh drawing of it does, its view as it was: for
// Image Size and Canvas Size through the resize pane's Return, and for the redo.
TEST_F(ResizeFailure, TheWindowShowsThePaintingAfterAFailedResize) {
    const struct {
        const char* name;
        bool refused;  // refused for its size before anything changes; else a layer's memory fails
    } ways[] = {{"refused", true}, {"a layer's memory fails", false}};
    for (const Command& command : kCommands) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(command.name) + ", " + way.name);
            Build(command);
            // The pointer rests where no widget answers its hover.
            harness.MoveTo(zCPoint(760, 120));
            (void)harness.RenderWindow();
            const std::vector<std::string> before = Kept();
            CKV2ResizePane* pane = nullptr;
            if (!command.redo) {
                ASSERT_EQ(Backdrop()->ShowResizePane(command.scale ? 0 : 1), kSuccess);
                pane = PaneIn<CKV2ResizePane>(Backdrop());
                ASSERT_NE(pane, nullptr);
                harness.RunFor(500);
                ASSERT_EQ(pane->UpdateSizeEntries(1, command.size, 0), kSuccess);
                (void)harness.RenderWindow(false);
                ASSERT_NE(dynamic_cast<CTxEdWidget*>(Backdrop()->focusedWidget), nullptr);
            }
            {
                std::optional<FixedMemory> memory;
                if (way.refused) memory.emplace(1000);
                std::optional<TileCellsFail> layers;
                if (!way.refused) layers.emplace();
                if (pane)
                    (void)harness.KeyDown(13);  // Return: the pane's OK
                else
                    EXPECT_NE(CPGXBackdrop::StepHistory(Backdrop(), 0), kSuccess);
            }
            harness.RunFor(500);
            if (pane) EXPECT_FALSE(pane->IsShown());
            EXPECT_EQ(harness.alerts.shown.size(), 1u) << Alerts();
            const std::vector<std::string> after = Kept();
            EXPECT_EQ(after, before);
            const std::vector<uint32_t> shown = harness.RenderWindow(false);
            ASSERT_EQ(Canvas()->RenderFull(-1, 0), kSuccess);
            const std::vector<uint32_t> fresh = harness.RenderWindow();
            const auto differing = [](const std::vector<uint32_t>& pixels, const std::vector<uint32_t>& than) {
                size_t differ = 0;
                for (size_t i = 0; i < std::min(pixels.size(), than.size()); ++i) differ += pixels[i] != than[i];
                return pixels.size() == than.size() ? differ : than.size();
            };
            EXPECT_EQ(differing(shown, fresh), 0u) << "pixels the window shows otherwise than a fresh drawing";
        }
    }
}

}  // namespace resizefailure
