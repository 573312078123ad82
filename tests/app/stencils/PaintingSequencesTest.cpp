// Random sequences of the program's own commands over what a painting holds: new,
// duplicated, deleted and pasted layers, layers in groups, paper grains and the other
// paper settings (a grain's scale makes its picture larger or smaller), stencils made
// from layers or from pictures, reference and tracing pictures, Image Size and Canvas
// Size, undo and redo; the pictures sized around the painting's limits, which the test
// lowers so that they stay small. After every command a refusal is told once and
// changes nothing, history included; after every sequence the painting is saved and
// opened again, and every layer, grain, stencil, reference and the tracing picture
// comes back with the same pixels.
//
// It lives with the stencil tests because this is the lowest test folder whose library
// reaches the panes, the stencil manager and the painting file together.
//
// Seeds 1..kSequences by default; a failing sequence is printed with its seed. On the
// test's command line --seed=S replays that sequence alone and prints it, --count=N plays
// N sequences (from seed S, or 1), and --steps=K plays only the first K commands of each.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/core/file/PaintingPictures.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/CLayerManager.h"
#include "app/paint/map/CPaintCellNav.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "app/panes/layers/CKV3LayerTransformPanel.h"
#include "app/panes/reference/CKV2Reference.h"
#include "app/stencils/CKV3FrisketManager.h"
#include "app/tools/ToolMessages.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/host/fake/FakeDialogs.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "tests/app/stencils/GiveStencilManager.h"
#include "tests/support/ByteDigest.h"
#include "tests/support/FileTypeRegistryScope.h"
#include "tests/support/PaneHarness.h"
#include "tests/support/TempFolder.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZORVIK_SEQUENCE_DEATH_NOTE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORVIK_SEQUENCE_DEATH_NOTE 1
#endif
#endif

#ifdef ZORVIK_SEQUENCE_DEATH_NOTE
// Run by the sanitizers before they end the process; not every compiler ships its header.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void));
#endif

namespace {

// The sequence playing now, printed when a sanitizer ends the process in the middle of it.
std::string gPlaying;

void PrintPlaying() { std::fprintf(stderr, "\nThe sequence playing:\n%s\n", gPlaying.c_str()); }

// Sequences played by default, and the commands in each.
constexpr uint32_t kSequences = 200;
constexpr uint32_t kShortest = 4;
constexpr uint32_t kLongest = 16;

// The limits while the sequences play: a budget a few of the pictures below fill, and
// few references and stencils.
constexpr int64_t kBudget = int64_t{1280} << 10;
constexpr int32_t kMostReferences = 3;
constexpr int32_t kMostStencils = 3;

// The sizes each door is given, around the limits: a painting 560 pixels wide takes a
// grain of 1100 x 900, one 100 wide does not; 1025 is one over the smallest painting's
// grain side; a stencil 32001 wide is one over the widest painting. A stencil made from a
// layer of the largest painting takes a fifth of the budget.
const zCPoint kPaintingSizes[] = {{64, 50}, {560, 50}, {100, 50}, {50, 50}, {120, 90}, {400, 300}};
const zCPoint kReferenceSizes[] = {{64, 64}, {200, 150}, {256, 256}, {300, 200}, {400, 400}};
const zCPoint kTracingSizes[] = {{64, 64}, {256, 256}, {400, 300}};
const zCPoint kGrainSizes[] = {{32, 32}, {256, 256}, {512, 512}, {1024, 1024}, {1100, 900}, {1025, 1}};
const zCPoint kStencilSizes[] = {{40, 30}, {200, 100}, {512, 512}, {32001, 2}};
const zCPoint kPastedSizes[] = {{40, 30}, {120, 80}};

// The main window's size.
const zCPoint kWindow{480, 360};

// A small generator whose draws are the same on every platform.
class Draws {
public:
    explicit Draws(uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }
    template <size_t N>
    zCPoint Of(const zCPoint (&sizes)[N]) {
        return sizes[Below(N)];
    }

private:
    uint32_t state_;
};

enum class Door {
    kNewLayer,
    kNewGroup,
    kNewLayerInGroup,
    kDuplicateLayer,
    kDeleteLayer,
    kPasteImage,
    kImportImage,
    kPaperGrain,
    kPaperSettings,
    kMakeStencil,
    kImageStencil,
    kReference,
    kCloseReference,
    kTracing,
    kImageSize,
    kCanvasSize,
    kUndo,
    kRedo,
};

// One command: the door, the picture or size it is given, and a draw that picks the
// layer or pane it acts on when it runs.
struct Command {
    Door door;
    zCPoint size;
    uint32_t pick = 0;
};

// The doors by weight: the ones that add pictures, and undo and redo, come most often;
// pasted and imported layers give the stencils made from layers a shape. The paper's
// grains and settings come often enough that undo and redo take them back and forth.
const Door kDoors[] = {
    Door::kNewLayer,       Door::kNewLayer,       Door::kNewLayer,      Door::kNewGroup,      Door::kNewLayerInGroup,
    Door::kDuplicateLayer, Door::kDuplicateLayer, Door::kDeleteLayer,   Door::kPasteImage,    Door::kPasteImage,
    Door::kImportImage,    Door::kImportImage,    Door::kPaperGrain,    Door::kPaperGrain,    Door::kPaperGrain,
    Door::kPaperSettings,  Door::kPaperSettings,  Door::kUndo,          Door::kRedo,
    Door::kMakeStencil,    Door::kMakeStencil,    Door::kMakeStencil,   Door::kImageStencil,  Door::kImageStencil,
    Door::kImageStencil,   Door::kReference,      Door::kReference,     Door::kReference,     Door::kCloseReference,
    Door::kTracing,        Door::kImageSize,      Door::kCanvasSize,    Door::kUndo,          Door::kUndo,
    Door::kUndo,           Door::kRedo,           Door::kRedo,          Door::kRedo,
};

Command Draw(Draws& draws) {
    Command command{kDoors[draws.Below(std::size(kDoors))], {}, draws.Next()};
    switch (command.door) {
        case Door::kPasteImage:
        case Door::kImportImage: command.size = draws.Of(kPastedSizes); break;
        case Door::kPaperGrain: command.size = draws.Of(kGrainSizes); break;
        case Door::kImageStencil: command.size = draws.Of(kStencilSizes); break;
        case Door::kReference: command.size = draws.Of(kReferenceSizes); break;
        case Door::kTracing: command.size = draws.Of(kTracingSizes); break;
        case Door::kImageSize:
        case Door::kCanvasSize: command.size = draws.Of(kPaintingSizes); break;
        default: break;
    }
    return command;
}

std::string Name(const Command& command) {
    static const char* const kNames[] = {
        "new layer",     "new group",    "new layer in group", "duplicate layer", "delete layer",
        "paste image",   "import image", "paper grain",        "paper settings",  "make a stencil",
        "image stencil", "reference",    "close reference",    "tracing image",   "image size",
        "canvas size",   "undo",         "redo",
    };
    std::string name = kNames[static_cast<int32_t>(command.door)];
    if (command.size.x > 0) name += " " + std::to_string(command.size.x) + "x" + std::to_string(command.size.y);
    return name;
}

// An image's size and a hash of its pixels, row by row.
template <class Pixel>
std::string Picture(CImageBase* image) {
    if (!image || !image->valid) return "none";
    void* pixels = nullptr;
    if (image->LockPixels(&pixels) != kSuccess || !pixels) return "unreadable";
    uint64_t h = kFnv1aStart;
    for (int32_t y = 0; y < image->height; ++y)
        h = Fnv1a(static_cast<const uint8_t*>(pixels) + static_cast<int64_t>(y) * image->rowBytes,
                  static_cast<size_t>(image->width) * sizeof(Pixel), h);
    (void)image->UnlockPixels();
    std::ostringstream out;
    out << image->width << "x" << image->height << "#" << std::hex << h;
    return out.str();
}

// A hash of a paint layer's cells, row by row; a colour without alpha shows nothing and
// the file keeps none, so it counts as none.
std::string Cells(CLayer* layer) {
    uint64_t h = kFnv1aStart;
    CPaintCellNav nav(layer->GetCells());
    // Each row gathered and hashed at once: the cells' bytes back to back.
    const int32_t width = std::max(layer->GetWidth(), 0);
    std::vector<CPaintCell> row(static_cast<size_t>(width));
    for (int32_t y = 0; y < layer->GetHeight(); ++y) {
        nav.MoveTo(0, y);
        CPaintCell* cell = row.data();
        for (int32_t x = 0; x < width; ++x, ++cell) {
            const CPaintCell* c = nav.Next(1);
            *cell = c ? *c : CPaintCell{};
            if ((cell->colour >> 24) == 0) cell->colour = 0;
        }
        h = Fnv1a(row.data(), row.size() * sizeof(CPaintCell), h);
    }
    std::ostringstream out;
    out << "#" << std::hex << h;
    return out.str();
}

zCString Utf(const std::string& text) {
    zCString s;
    s.AssignUTF8(text);
    return s;
}

class PaintingSequences : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef ZORVIK_SEQUENCE_DEATH_NOTE
        __sanitizer_set_death_callback(PrintPlaying);
#endif
        ASSERT_EQ(harness.Started(), kSuccess);
        harness.backdrop->paneAnimationEnabled = 0;
        // A small window with the docked panes hidden (Tab): the panes and progress covers
        // the commands bring are drawn over less. The commands go where the panes send them.
        if (GetWindowList().size > 0) GetWindowList().data[0]->SetSize(kWindow.x, kWindow.y);
        (void)harness.backdrop->HideAllPanes(0);
        manager = GiveStencilManager(harness);
        ASSERT_NE(manager, nullptr);
    }

    CPGXBackbone& Backbone() { return *harness.app.GetBackbone(); }
    CCanvas* Canvas() { return Backbone().GetCanvas(); }
    CLayerManager& Layers() { return Canvas()->layerManager; }
    CPGXBackdrop* Backdrop() { return harness.backdrop; }

    // A PNG of that size in the test's folder, its pixels drawn from the size; made once.
    std::string PictureFile(const zCPoint& size) {
        const std::string name = std::to_string(size.x) + "x" + std::to_string(size.y) + ".png";
        const std::string path = files.File(name);
        if (std::filesystem::exists(path)) return path;
        CImage image(size.x, size.y);
        CImNav nav(&image, nullptr);
        for (int32_t y = 0; y < size.y; ++y) {
            CPixel* row = nav.Row(y);
            for (int32_t x = 0; x < size.x; ++x)
                row[x] = 0xFF000000u | static_cast<uint32_t>((x * 7 + y * 3) & 0xFF) << 16 |
                         static_cast<uint32_t>((x ^ y) & 0xFF) << 8 | static_cast<uint32_t>((x * y + size.x) & 0xFF);
        }
        EXPECT_EQ(SaveImageToPathString(Utf(path), image, zCString(u"PNG")), kSuccess) << name;
        return path;
    }

    // A new painting as the new-painting pane makes it, its paper's grain a small one.
    void NewPainting(const zCPoint& size) {
        CCanvasInfo paper;
        paper.grainName = Utf(PictureFile(zCPoint(32, 32)));
        CProjectInfo info(size.x, size.y, zCString(u"sequence"), zCString(u""), 0);
        info.paper = &paper;
        (void)Send(MsgTo::kRoot, kMsgOpeningPainting, nullptr);
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &info), kSuccess);
        harness.Heartbeat();
    }

    // What the painting holds, one line for each thing, its pixels as a hash.
    std::vector<std::string> Held() {
        std::vector<std::string> held;
        held.push_back("painting " + std::to_string(Canvas()->width) + "x" + std::to_string(Canvas()->height));
        for (int32_t i = 0; i < Layers().CountAll(); ++i) {
            CLayerBase* base = Layers().GetLayer(i);
            std::string line = "layer " + std::to_string(i) + " kind " + std::to_string(base ? base->GetKind() : -1);
            if (base && base->GetKind() == kLayerKindPaint) {
                auto* layer = static_cast<CLayer*>(base);
                line += " cells " + Cells(layer) + " grain " + Picture<uint8_t>(layer->GetGrainImage());
            }
            held.push_back(line);
        }
        const zCArray<CBackdropPane*>& references = Backdrop()->Panes().References();
        for (int32_t i = 0; i < references.size; ++i) {
            auto* reference = dynamic_cast<CKV2Reference*>(references.data[i]);
            held.push_back("reference " + std::to_string(i) + " " +
                           (reference ? Picture<uint32_t>(reference->sourceImage) : std::string("?")));
        }
        for (int32_t i = 0; i < manager->stencils.size; ++i)
            held.push_back("stencil " + std::to_string(i) + " " +
                           Picture<uint8_t>(manager->stencils.data[i]->GetShapeImage()));
        held.push_back("tracing " + Picture<uint32_t>(Canvas()->tracingImage));
        return held;
    }
    // The undo history's state.
    std::string History() {
        CPGXUndoManager& undo = Backbone().GetUndoManager();
        std::ostringstream out;
        out << "file " << undo.fileIndex << " at " << undo.position << " undo " << undo.CanUndo() << " redo "
            << undo.CanRedo() << " files " << undo.endOffsets.size;
        if (undo.fileIndex >= 0 && undo.fileIndex < undo.endOffsets.size)
            out << " end " << undo.endOffsets.data[undo.fileIndex];
        return out.str();
    }

    // An image file chosen in the next open dialog.
    void Choose(const std::string& path) { dialogs.script.push_back({host::DialogAnswer::kChosen, path, {}, {}, {}}); }
    // The layer transform's OK, as its panel's button gives it.
    void ConfirmTransform() {
        CBackdropPane* panel = Backdrop()->Pane(CPaneKind::kLayerTransform);
        if (panel && panel->IsShown()) (void)panel->Hide(0, 0, static_cast<int32_t>(kTransformOkId), 0);
    }
    // The index of the draw's group start, or -1 without a group.
    int32_t PickGroup(uint32_t pick) {
        std::vector<int32_t> starts;
        for (int32_t i = 0; i < Layers().CountAll(); ++i) {
            CLayerBase* layer = Layers().GetLayer(i);
            if (layer && (layer->GetKind() == kLayerKindGroupOpen || layer->GetKind() == kLayerKindGroupClosed))
                starts.push_back(i);
        }
        return starts.empty() ? -1 : starts[pick % starts.size()];
    }

    // What the command's draw picks in the painting as it stands: the layer, the group or
    // the reference pane it acts on.
    std::string Target(const Command& command) {
        const int32_t count = Layers().CountAll();
        const int32_t references = Backdrop()->Panes().References().size;
        // The draw's pick among `all`, named.
        const auto of = [&](const char* what, int32_t all) {
            const uint32_t index = all > 0 ? command.pick % static_cast<uint32_t>(all) : 0;
            return std::string(" on ") + what + " " + std::to_string(index) + " of " + std::to_string(all);
        };
        switch (command.door) {
            case Door::kDuplicateLayer:
            case Door::kDeleteLayer:
            case Door::kPaperGrain:
            case Door::kPaperSettings:
            case Door::kMakeStencil:
                return of("layer", count);
            case Door::kNewLayerInGroup: {
                const int32_t group = PickGroup(command.pick);
                return group < 0 ? " (no group)" : " in the group starting at layer " + std::to_string(group);
            }
            case Door::kCloseReference:
                return references == 0 ? " (no reference)" : of("reference", references);
            default: return "";
        }
    }

    // Runs the command through the door the program's own panes, keys and menus use.
    void Run(const Command& command) {
        CPGXBackdrop* backdrop = Backdrop();
        const int32_t count = Layers().CountAll();
        const int32_t picked = count > 0 ? static_cast<int32_t>(command.pick % static_cast<uint32_t>(count)) : 0;
        switch (command.door) {
            case Door::kNewLayer:  // Ctrl+L, the stack's "+"
                (void)Send(MsgTo::kBackbone, kMsgNewLayer, backdrop, kLayerKindPaint);
                break;
            case Door::kNewGroup:
                (void)Send(MsgTo::kBackbone, kMsgNewLayer, backdrop, kLayerKindGroupClosed);
                break;
            case Door::kNewLayerInGroup: {  // the group's information pane
                const int32_t group = PickGroup(command.pick);
                if (group < 0) break;
                int32_t below = group > 0 ? group - 1 : 0;
                if (Send(MsgTo::kBackbone, kMsgSelectLayer, backdrop, &below) == kSuccess)
                    (void)Send(MsgTo::kBackbone, kMsgNewLayer, backdrop, kLayerKindPaint);
                break;
            }
            case Door::kDuplicateLayer: {
                CLayerIndexPair pair{picked, picked + 1};
                (void)Send(MsgTo::kBackbone, kMsgDuplicateLayer, backdrop, &pair);
                break;
            }
            case Door::kDeleteLayer:
                (void)Send(MsgTo::kBackbone, kMsgDeleteLayer, backdrop, picked);
                break;
            case Door::kPasteImage: {  // an image on the clipboard, pasted, the transform's OK
                auto* image = new CImage();
                if (LoadImageFromFileRef(zCFRef(Utf(PictureFile(command.size))), image) != kSuccess) {
                    delete image;
                    ADD_FAILURE() << "the pasted picture loads";
                    break;
                }
                if (Send(MsgTo::kBackbone, kMsgPasteAsTransform, nullptr, image) == kSuccess) ConfirmTransform();
                break;
            }
            case Door::kImportImage:  // File > Import Image as Layer..., the transform's OK
                Choose(PictureFile(command.size));
                (void)backdrop->ImportImage();
                ConfirmTransform();
                break;
            case Door::kPaperGrain: {  // the paper pane of a layer: Other Grain..., OK
                CCanvasInfo paper;
                CLayerPaperRequest request{&paper, picked};
                if (Query(MsgTo::kBackbone, kMsgLayerPaper, backdrop, &request) != kSuccess) break;
                if (Layers().GetLayer(picked) && Layers().GetLayer(picked)->GetKind() != kLayerKindPaint) break;
                paper.grainName = Utf(PictureFile(command.size));
                paper.grainImage = nullptr;
                paper.quiet = 0;
                if (Send(MsgTo::kBackbone, kMsgLayerPaper, backdrop, &request) == kSuccess)
                    (void)Send(MsgTo::kBackbone, kMsgSetModified, backdrop);
                break;
            }
            case Door::kPaperSettings: {  // the paper pane of a layer: its sliders and colour, OK
                CCanvasInfo paper;
                CLayerPaperRequest request{&paper, picked};
                if (Query(MsgTo::kBackbone, kMsgLayerPaper, backdrop, &request) != kSuccess) break;
                if (Layers().GetLayer(picked) && Layers().GetLayer(picked)->GetKind() != kLayerKindPaint) break;
                static const float kScales[] = {0.25f, 0.5f, 1.0f};
                paper.grainScale = kScales[(command.pick >> 8) % std::size(kScales)];
                paper.grainDepth = static_cast<float>((command.pick >> 12) % 5) / 4.0f;
                paper.paperColour = 0xFF000000u | (command.pick >> 4 & 0xFFFFFFu);
                paper.quiet = 0;
                if (Send(MsgTo::kBackbone, kMsgLayerPaper, backdrop, &request) == kSuccess)
                    (void)Send(MsgTo::kBackbone, kMsgSetModified, backdrop);
                break;
            }
            case Door::kMakeStencil:  // the layer's information pane
                (void)backdrop->LayerToStencil(picked);
                break;
            case Door::kImageStencil: {  // the stencil picker's "Add a stencil image..."
                Choose(PictureFile(command.size));
                (void)backdrop->LoadStencilImage(nullptr, 0, zCPoint(-1, -1));
                break;
            }
            case Door::kReference:  // Ctrl+R
                Choose(PictureFile(command.size));
                (void)backdrop->OpenReferenceImage(nullptr);
                break;
            case Door::kCloseReference: {
                const zCArray<CBackdropPane*>& references = backdrop->Panes().References();
                if (references.size == 0) break;
                const uint32_t closed = command.pick % static_cast<uint32_t>(references.size);
                (void)backdrop->CloseTransientPanes(references.data[closed], 0);
                break;
            }
            case Door::kTracing:  // Ctrl+T
                Choose(PictureFile(command.size));
                (void)backdrop->ChooseTracingImage();
                break;
            case Door::kImageSize:
            case Door::kCanvasSize: {  // the resize pane's OK
                if (command.size.x == Canvas()->width && command.size.y == Canvas()->height) break;
                CCanvasResizeRequest request;
                request.width = command.size.x;
                request.height = command.size.y;
                request.resolution = Backbone().GetProject().resolution;
                request.unit = Backbone().GetProject().units;
                request.scale = command.door == Door::kImageSize ? 1 : 0;
                request.filter = 1;
                (void)Send(MsgTo::kBackbone, kMsgResizeCanvas, nullptr, &request);
                break;
            }
            case Door::kUndo: (void)CPGXBackdrop::StepHistory(backdrop, 1); break;
            case Door::kRedo: (void)CPGXBackdrop::StepHistory(backdrop, 0); break;
        }
        // What waits for the heartbeat: a closed pane's deletion.
        harness.Heartbeat();
    }

    // The alerts shown since `from`, one line each.
    std::string AlertsSince(size_t from) const {
        std::string text;
        for (size_t i = from; i < harness.alerts.shown.size(); ++i)
            text += "  \"" + harness.alerts.shown[i].title + "\" \"" + harness.alerts.shown[i].text + "\"\n";
        return text;
    }

    // Plays the sequence of the seed; the commands played, one a line.
    std::string Play(uint32_t seed) {
        Draws draws(seed);
        std::ostringstream played;
        const zCPoint start = draws.Of(kPaintingSizes);
        played << "new painting " << start.x << "x" << start.y << "\n";
        NewPainting(start);
        uint32_t length = kShortest + draws.Below(kLongest - kShortest + 1);
        // A failure's shortest beginning, found by hand: --steps=K plays the first K.
        length = std::min(length, Argument("steps", length));
        for (uint32_t step = 0; step < length; ++step) {
            const Command command = Draw(draws);
            played << Name(command) << Target(command) << "\n";
            gPlaying = "seed " + std::to_string(seed) + " (replay: --seed=" + std::to_string(seed) + " --count=1):\n" +
                       played.str();
            const std::vector<std::string> before = Held();
            const std::string history = History();
            const size_t told = harness.alerts.shown.size();
            Run(command);
            const size_t alerts = harness.alerts.shown.size() - told;
            if (alerts == 0) continue;
            // A refusal, or a command that failed: told once, and nothing changed.
            EXPECT_EQ(alerts, 1u) << "seed " << seed << ", command " << step + 1 << " (" << Name(command)
                                  << ") was told " << alerts << " times:\n"
                                  << AlertsSince(told);
            EXPECT_EQ(Held(), before) << "seed " << seed << ", command " << step + 1 << " (" << Name(command)
                                      << ") was refused yet changed the painting:\n"
                                      << AlertsSince(told);
            EXPECT_EQ(History(), history) << "seed " << seed << ", command " << step + 1 << " (" << Name(command)
                                          << ") was refused yet changed the history:\n"
                                          << AlertsSince(told);
        }

        // Saved (Ctrl+S) and opened again (Ctrl+O): whole, and without a word.
        const std::vector<std::string> saved = Held();
        const std::string path = files.File("sequence.kvp");
        std::filesystem::remove(path);
        const zCFRef file(Utf(path));
        const size_t told = harness.alerts.shown.size();
        (void)Backdrop()->SavePainting(0, &file);
        EXPECT_EQ(AlertsSince(told), "") << "seed " << seed << ": saving is not told";
        (void)Backdrop()->OpenPainting(&file, 1);
        harness.Heartbeat();
        EXPECT_EQ(AlertsSince(told), "") << "seed " << seed << ": the saved painting opens again";
        EXPECT_EQ(Held(), saved) << "seed " << seed << ": the painting opened holds what was saved";
        return played.str();
    }

    // A value of the test's command line, "--name=value"; `otherwise` without one.
    static uint32_t Argument(const std::string& name, uint32_t otherwise) {
        for (const std::string& argument : ::testing::internal::GetArgvs())
            if (argument.rfind("--" + name + "=", 0) == 0)
                return static_cast<uint32_t>(std::strtoul(argument.c_str() + name.size() + 3, nullptr, 10));
        return otherwise;
    }

    PaneHarness harness;
    FileTypeRegistryScope registry{FileTypeRegistryScope::kBuildCodecs};
    host::FakeDialogs dialogs;
    TempFolder files;
    ScopedPaintingLimits limits{PaintingLimits{kBudget, int64_t{1} << 20, kMostReferences, kMostStencils}};
    CKV3FrisketManager* manager = nullptr;
};

// Every undo or redo step that puts a stencil back with its shape passes the painting's
// one rule before anything of it is applied: at the limit it is taken, one byte past it
// it is refused, told once, and the painting and its history stay as they were.
TEST_F(PaintingSequences, EveryStepThatPutsAStencilBackPassesTheRule) {
    const zCFRef shape(Utf(PictureFile(zCPoint(200, 100))));
    const auto step = [](int32_t backwards) { ASSERT_EQ(CPGXBackdrop::StepHistory(nullptr, backwards), kSuccess); };
    const auto imageStencil = [&] { ASSERT_NE(Backdrop()->LoadStencilImage(&shape, 0, zCPoint(-1, -1)), nullptr); };
    const struct {
        const char* name;
        std::function<void()> history;  // leaves the step under test next
        int32_t backwards;
    } rows[] = {
        {"redo of an image stencil",
         [&] {
             imageStencil();
             step(1);
         },
         0},
        {"redo of a stencil made from a layer",
         [&] {
             Run(Command{Door::kPasteImage, zCPoint(40, 30)});
             ASSERT_EQ(Layers().CountAll(), 2);
             (void)Backdrop()->LayerToStencil(1);
             ASSERT_EQ(manager->stencils.size, 1);
             step(1);
         },
         0},
        {"undo of a restacked stencil",
         [&] {
             imageStencil();
             ASSERT_EQ(Send(MsgTo::kBackbone, kMsgRestackStencils, nullptr, manager->stencils.data[0]), kSuccess);
         },
         1},
    };
    for (const auto& row : rows) {
        for (const int64_t past : {0, 1}) {
            SCOPED_TRACE(std::string(row.name) + (past ? ", one byte past the budget" : ", at the budget"));
            manager->DeleteAllStencils();
            NewPainting(zCPoint(120, 90));
            row.history();
            // What the painting holds once the step is taken becomes the budget, or one less.
            step(row.backwards);
            const std::vector<std::string> taken = Held();
            zCArray<zCPoint> shapes;
            manager->StencilPictureSizes(shapes);
            CPaintingPictures after(CLayerManager::DefaultGrainSize());
            ASSERT_EQ(after.WeighPainting(Backdrop()->Panes().References(), Canvas(), true, &shapes), kSuccess);
            step(1 - row.backwards);
            const std::vector<std::string> before = Held();
            ASSERT_NE(taken, before) << "the step puts a stencil back";
            PaintingLimits tight = CurrentPaintingLimits();
            tight.budget = after.Bytes() - past;
            const ScopedPaintingLimits limited(tight);

            const std::string history = History();
            const size_t told = harness.alerts.shown.size();
            (void)CPGXBackdrop::StepHistory(Backdrop(), row.backwards);
            harness.Heartbeat();
            if (!past) {
                EXPECT_EQ(AlertsSince(told), "");
                EXPECT_EQ(Held(), taken);
                continue;
            }
            EXPECT_EQ(harness.alerts.shown.size() - told, 1u) << AlertsSince(told);
            EXPECT_EQ(Held(), before);
            EXPECT_EQ(History(), history);
        }
    }
}

TEST_F(PaintingSequences, EveryRefusalIsToldOnceAndChangesNothingAndWhatIsSavedOpensWhole) {
    const bool replay = Argument("seed", 0) != 0;
    const uint32_t first = Argument("seed", 1);
    const uint32_t count = Argument("count", replay ? 1 : kSequences);
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int32_t failing = 0;
    for (uint32_t seed = first; seed < first + count; ++seed) {
        const int parts = result->total_part_count();
        const std::string played = Play(seed);
        const bool failed = result->total_part_count() != parts;
        if (replay || failed)
            std::printf("seed %u (replay: --seed=%u --count=1):\n%s\n", seed, seed, played.c_str());
        // A few failing sequences say enough.
        if (failed && ++failing == 8 && !replay) break;
    }
}

}  // namespace
