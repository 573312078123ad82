// Every door that takes a picture in (Open, the file named on the command line, Open
// Image, Open Reference Image, Paste, Load Stencil Image, Choose Tracing Image, the new
// painting's source image, Import Image as Layer) refuses a damaged, unsupported or
// oversized picture with one alert in the words of its cause, whichever door it came
// through; so does Paste for a layer whose grain picture is oversized. A picture whose
// decoding would take too much memory is told so at every door, the pastes too; a file
// whose name is not UTF-8 text is told so at every file door, and a name that is no file
// (a folder, a FIFO, a socket) is refused at once at every file door, in its own words.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/backbone/CPGXBackbone.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/layer/CLayerBase.h"
#include "app/paint/layer/CLayerManager.h"
#include "app/paint/layer/CSystemLayerClipboard.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/canvas/CNewFile.h"
#include "framework/host/fake/FakeClipboard.h"
#include "framework/host/events.h"
#include "framework/host/fake/FakeDialogs.h"
#include "framework/host/input.h"
#include "tests/support/ChunkBytes.h"
#include "tests/support/FifoWatch.h"
#include "tests/support/PaneHarness.h"
#include "tests/support/PictureBytes.h"
#include "tests/support/PngHeader.h"
#include "tests/support/SocketFile.h"

namespace picturerefusals {

// A valid lossless WebP of 16383 x 16383 pixels of one colour, in 38 bytes.
const char kSvg[] = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>";

const uint8_t kFlatWebp16383[] = {
    0x52, 0x49, 0x46, 0x46, 0x1e, 0x00, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50, 0x56, 0x50, 0x38, 0x4c, 0x11, 0x00, 0x00,
    0x00, 0x2f, 0xfe, 0xbf, 0xff, 0x0f, 0x07, 0x50, 0xad, 0xa2, 0x14, 0xb4, 0xff, 0x81, 0x88, 0xe8, 0x7f, 0x00, 0x00,
};

// A progressive, arithmetic-coded JPEG of 13000 x 13000 pixels in three components (the
// first sampled 2 x 2), its one scan coding nothing, in 129 bytes: its decoder holds every
// coefficient of the picture (some 500 MB) beside its pixels.
const uint8_t kProgressiveJpeg13000[] = {
    0xff, 0xd8, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xff, 0xca, 0x00, 0x11, 0x08,
    0x32, 0xc8, 0x32, 0xc8, 0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x00, 0x03, 0x11, 0x00, 0xff, 0xc4, 0x00, 0x14, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xda,
    0x00, 0x0c, 0x03, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x03, 0xff, 0xd9,
};

// A paint layer in the layer clipboard's own flavour, with no cells, whose grain picture
// is the bytes given.
std::vector<uint8_t> LayerWithGrain(const uint8_t* grain, size_t size) {
    ChunkBytes paper;
    paper.U32(0xFFFFFFFFu);
    for (float value : {0.2f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f, 1.0f}) paper.F32(value);
    paper.U32(1).U32(0);
    ChunkBytes picture;
    for (size_t i = 0; i < size; ++i) picture.Fill(grain[i], 1);
    ChunkBytes data;
    data.Chunk(kTagLayerPaper, paper).Chunk(kTagLayerGrainPng, picture).Chunk(kTagLayerPlaneCount, ChunkBytes().U32(0));
    ChunkBytes header;
    header.Chunk(kTagLayerName, ChunkBytes().Units(u"grain").Fill(0, 2));
    header.Chunk(kTagLayerBlendMode, ChunkBytes().U32(0)).Chunk(kTagLayerHeightCombine, ChunkBytes().U32(0));
    header.Chunk(kTagLayerVisible, ChunkBytes().U32(1)).Chunk(kTagLayerOpacity, ChunkBytes().F32(1.0f));
    header.Chunk(kTagLayerKind, ChunkBytes().U32(0));
    return ChunkBytes().Chunk(kTagLayerData, data).Chunk(kTagLayerHeaderPaint, header).bytes();
}

enum class Door { kOpen, kCommandLine, kOpenImage, kReference, kPaste, kStencil, kTracing, kSource, kImport };

// The words of a cause: the alert's title and text.
enum class Words {
    kNone,                // no refusal: the door takes it
    kDamaged,             // the file could not be opened: damaged or incomplete
    kTooLargeToPaint,     // the file could not be opened: too large to open as a painting
    kTooLargeReference,   // the file could not be opened: too large to be a reference image
    kPicturesBudget,      // the picture could not be added: the pictures' budget
    kLayerGrainBudget,    // the layer could not be added: the pictures' budget, grains and all
    kClipboardDamaged,    // the image could not be read: the clipboard's damaged
    kClipboardTooLarge,   // the image is too large: too large to paste
    kUnsupported,         // the file could not be opened: this type of file is not supported
    kNotPainting,         // the file could not be opened: it is not a painting file
    kDecodeTooLarge,      // the file could not be opened: too much memory to decode
    kClipboardUnsupported,  // the image could not be read: the clipboard's type is not supported
    kClipboardDecodeTooLarge,  // the image could not be read: too much memory to decode, as pasted
    kLayerDecodeTooLarge,      // the layer could not be added: too much memory to decode, as pasted
    kNameNotText,              // the file could not be opened: its name is not UTF-8 text
    kFolder,                   // the file could not be opened: it is a folder
    kNotRegular,               // the file could not be opened: it is no regular file
};

struct Picture {
    std::string file;  // its name in the documents folder
    const char* type;  // the clipboard type it is pasted as
    std::vector<uint8_t> bytes;
    // Pasted from the toolkit's own clipboard, whose decoding of the types only it reads
    // is what the paste meets.
    bool throughToolkit = false;
    // What has the name in place of a file: a folder, a FIFO or a socket.
    enum class Kind { kFile, kFolder, kFifo, kSocket } kind = Kind::kFile;
};

struct Row {
    Door door;
    int32_t picture;  // index into the pictures
    Words words;
};

std::string DoorName(Door door) {
    const char* names[] = {"Ctrl+O", "the command line", "Ctrl+I",         "Ctrl+R",
                           "Ctrl+V", "Load Stencil Image", "Choose Tracing Image", "the new painting's source",
                           "Import Image as Layer"};
    return names[static_cast<int>(door)];
}

class PictureRefusalsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ASSERT_TRUE(host::GetEventLoop().Start()) << host::GetEventLoop().GetStartError();
        const std::vector<uint8_t> png = SolidPicture("PNG", 0xFF336699u, 4, 4);
        std::vector<uint8_t> cutGif = StripedGif(40, 30);
        cutGif.resize(cutGif.size() / 2);
        pictures = {
            {"jbig-cut.tif", "image/tiff", JbigTiffCut()},
            // One uncompressed strip of 300 x 200 bytes, 16 of them in the file.
            {"strip-past-the-end.tif", "image/tiff", TiffDeclaring(300, 200)},
            {"flat-16383.webp", "image/webp",
             std::vector<uint8_t>(std::begin(kFlatWebp16383), std::end(kFlatWebp16383))},
            // The JPEG 2000 beside it: a header of 16384 x 16384.
            {"blank-16384.j2k", "image/jp2", BlankJ2k(16384, 16384)},
            // More pixels than a reference holds, within the pictures' budget.
            {"over-a-reference.png", "image/png", pngheader::WithDeclaredSize(png, 8200, 8200)},
            // Its header names 16383 x 5119, its codes are damaged.
            {"damaged.webp", "image/webp", DamagedLosslessWebp()},
            // Types only the toolkit reads, and one nothing here reads.
            {"small.pbm", "image/x-portable-bitmap", SmallPbm()},
            {"small.gif", "image/gif", SmallGif()},
            {"small.svg", "image/svg+xml", std::vector<uint8_t>(std::begin(kSvg), std::end(kSvg) - 1)},
            // 65,535 tiles of one pixel, whose records the decoder holds beside 255 x 257
            // pixels: more than the pictures and their decoder's allowance may take.
            {"tiles.j2k", "image/jp2", TiledBlankJ2k(255, 257, 1, 1)},
            // A layer whose grain's decoder would hold more than the pictures and their
            // decoder together may take.
            {"progressive-grain-13000.layer", kLayerClipboardType,
             LayerWithGrain(kProgressiveJpeg13000, sizeof kProgressiveJpeg13000)},
            // The first half of a GIF of 40 x 30, a type only the toolkit reads.
            {"cut.gif", "image/gif", cutGif, true},
            // A whole picture under a name that is not UTF-8 text.
            {"bad\xff\xfe.png", "image/png", png},
            // Named as pictures, no files: a folder, and a FIFO no program writes into.
            {"folder.png", "image/png", {}, false, Picture::Kind::kFolder},
            {"fifo.png", "image/png", {}, false, Picture::Kind::kFifo},
            {"socket.png", "image/png", {}, false, Picture::Kind::kSocket},
        };
        for (const Picture& picture : pictures) {
            if (picture.kind == Picture::Kind::kFolder) std::filesystem::create_directory(docs.File(picture.file));
            if (picture.kind == Picture::Kind::kFifo) fifo.emplace(docs.File(picture.file));
            if (picture.kind == Picture::Kind::kSocket) ASSERT_TRUE(MakeSocketFile(docs.File(picture.file)));
            if (picture.kind != Picture::Kind::kFile) continue;
            std::ofstream out(docs.File(picture.file), std::ios::binary);
            out.write(reinterpret_cast<const char*>(picture.bytes.data()), std::streamsize(picture.bytes.size()));
        }
    }

    static std::string Text(PaneHarness& harness, uint32_t id) {
        return harness.app.GetStringTable()->GetStringField(id, 0).ToUTF8();
    }
    static std::string Replaced(std::string text, const char* mark, const std::string& by) {
        const size_t at = text.find(mark);
        if (at != std::string::npos) text.replace(at, 2, by);
        return text;
    }
    // The title and the text the words give for the file.
    static std::pair<std::string, std::string> Expected(PaneHarness& harness, Words words, const std::string& file) {
        const auto cannotOpen = [&](uint32_t why) {
            return std::make_pair(Text(harness, 110010),
                                  Replaced(Replaced(Text(harness, 0xB2D06140), "^2", Text(harness, why)), "^1", file));
        };
        switch (words) {
            case Words::kNone: return {};
            case Words::kDamaged: return cannotOpen(0xB2D06144);
            case Words::kTooLargeToPaint: return cannotOpen(0xB2D06171);
            case Words::kTooLargeReference: return cannotOpen(0xB2D06172);
            case Words::kPicturesBudget:
                return {Text(harness, 0xB2D061E0), Replaced(Text(harness, 0xB2D061E1), "^1", "512")};
            case Words::kLayerGrainBudget:
                return {Text(harness, 0xB2D061E4), Replaced(Text(harness, 0xB2D061E5), "^1", "512")};
            case Words::kClipboardDamaged: return {Text(harness, 110020), Text(harness, 0xB2D061E2)};
            case Words::kClipboardTooLarge: return {Text(harness, 110026), Text(harness, 0xB2D061A0)};
            case Words::kUnsupported: return cannotOpen(0xB2D06147);
            case Words::kNotPainting: return cannotOpen(0xB2D06143);
            case Words::kDecodeTooLarge: return cannotOpen(0xB2D06281);
            case Words::kClipboardUnsupported: return {Text(harness, 110020), Text(harness, 0xB2D06282)};
            case Words::kClipboardDecodeTooLarge:
                return {Text(harness, 110020), Replaced(Text(harness, 0xB2D062D0), "^1", Text(harness, 0xB2D06281))};
            case Words::kLayerDecodeTooLarge:
                return {Text(harness, 0xB2D061E4),
                        Replaced(Text(harness, 0xB2D062D0), "^1", Text(harness, 0xB2D06281))};
            case Words::kNameNotText: return cannotOpen(0xB2D062D1);
            case Words::kFolder: return cannotOpen(0xB2D06330);
            case Words::kNotRegular: return cannotOpen(0xB2D06331);
        }
        return {};
    }

    // Takes the picture in through the door of the running program as a hand does: the
    // file chosen in the dialog its key (or its menu item) opens, or the picture held on
    // the clipboard.
    void Knock(PaneHarness& harness, Door door, const Picture& picture) {
        if (door == Door::kPaste) {
            clipboard.flavours.clear();
            if (picture.throughToolkit)
                ASSERT_EQ(host::GetSystemClipboard()->PutFlavours({{picture.type, picture.bytes}}), 0);
            else
                clipboard.Hold(picture.type, picture.bytes);
        } else {
            dialogs.script.push_back({host::DialogAnswer::kChosen, docs.File(picture.file), {}, {}, {}});
        }
        switch (door) {
            case Door::kStencil:
                EXPECT_EQ(harness.backdrop->LoadStencilImage(nullptr, 0, zCPoint(-1, -1)), nullptr);
                return;
            case Door::kTracing: EXPECT_EQ(harness.backdrop->ChooseTracingImage(), kSuccess); return;
            case Door::kImport: EXPECT_EQ(harness.backdrop->ImportImage(), kSuccess); return;
            case Door::kSource: {
                // The new painting pane's source button, the pane closed again after.
                auto* pane = PaneIn<CNewFile>(harness.backdrop);
                ASSERT_NE(pane, nullptr);
                ASSERT_EQ(pane->Show(0, 1, 0, 0, nullptr), kSuccess);
                EXPECT_EQ(pane->ChooseSourceImage(), kSuccess);
                EXPECT_EQ(pane->sourceImage, nullptr);
                (void)pane->Dismiss();
                return;
            }
            default: break;
        }
        const char keys[] = {'o', 0, 'i', 'r', 'v'};
        harness.input.modifiers = host::kModCtrl;
        (void)harness.KeyDown(keys[static_cast<int>(door)]);
        harness.input.modifiers = 0;
    }

    TempFolder docs;
    std::vector<Picture> pictures;
    std::optional<FifoWatch> fifo;
    host::FakeDialogs dialogs;
    host::FakeClipboard clipboard;
    // Layers are pasted through the system clipboard, as the program does.
    CSystemLayerClipboard layerClipboard;
    zCServiceScope<CLayerClipboard> layerClipboardInstalled{gLayerClipboard, &layerClipboard};
};

TEST_F(PictureRefusalsTest, EachDoorTellsADamagedOrOversizedPictureOnceInTheWordsOfItsCause) {
    enum { kJbig, kStripPastTheEnd, kWebp16383, kJ2k16384, kOverAReference, kDamagedWebp, kPbm, kGif, kSvg, kTiles,
           kProgressiveGrain, kCutGif, kBadName, kFolder, kFifo, kSocket };
    std::vector<Row> rows = {
        {Door::kOpen, kJbig, Words::kDamaged},
        {Door::kCommandLine, kJbig, Words::kDamaged},
        {Door::kOpenImage, kJbig, Words::kDamaged},
        {Door::kReference, kJbig, Words::kDamaged},
        {Door::kPaste, kJbig, Words::kClipboardDamaged},
        {Door::kStencil, kJbig, Words::kDamaged},
        {Door::kOpen, kStripPastTheEnd, Words::kDamaged},
        {Door::kCommandLine, kStripPastTheEnd, Words::kDamaged},
        {Door::kOpenImage, kStripPastTheEnd, Words::kDamaged},
        {Door::kReference, kStripPastTheEnd, Words::kDamaged},
        {Door::kPaste, kStripPastTheEnd, Words::kClipboardDamaged},
        {Door::kStencil, kStripPastTheEnd, Words::kDamaged},
        // Larger than a painting opens, than the pictures' budget holds, than the image
        // decoders take whole: told as too large on every door.
        {Door::kOpen, kWebp16383, Words::kTooLargeToPaint},
        {Door::kCommandLine, kWebp16383, Words::kTooLargeToPaint},
        {Door::kOpenImage, kWebp16383, Words::kTooLargeToPaint},
        {Door::kReference, kWebp16383, Words::kPicturesBudget},
        {Door::kPaste, kWebp16383, Words::kClipboardTooLarge},
        {Door::kReference, kJ2k16384, Words::kPicturesBudget},
        {Door::kReference, kOverAReference, Words::kTooLargeReference},
        {Door::kTracing, kJbig, Words::kDamaged},
        {Door::kSource, kJbig, Words::kDamaged},
        {Door::kImport, kJbig, Words::kDamaged},
        {Door::kTracing, kStripPastTheEnd, Words::kDamaged},
        {Door::kSource, kStripPastTheEnd, Words::kDamaged},
        {Door::kImport, kStripPastTheEnd, Words::kDamaged},
        // A layer's grain is weighed, its decoder too, where the layer reads it: the grain
        // would fit, its decoding would not.
        {Door::kPaste, kProgressiveGrain, Words::kLayerDecodeTooLarge},
    };
    // The same picture in the same words at every door; the clipboard's in its own, and
    // the doors that open paintings too say that a file they read neither way is no
    // painting file.
    const auto everyDoor = [&](int32_t picture, Words words, Words pasted, Words opened) {
        for (const Door door : {Door::kOpen, Door::kCommandLine, Door::kOpenImage, Door::kReference, Door::kPaste,
                                Door::kStencil, Door::kTracing, Door::kSource, Door::kImport}) {
            const bool painting = door == Door::kOpen || door == Door::kCommandLine;
            const Words told = door == Door::kPaste ? pasted : painting ? opened : words;
            if (told != Words::kNone) rows.push_back({door, picture, told});
        }
    };
    // Damaged, though its header names a picture past the budget.
    everyDoor(kDamagedWebp, Words::kDamaged, Words::kClipboardDamaged, Words::kDamaged);
    // Pasted through the toolkit, which reads them.
    everyDoor(kPbm, Words::kUnsupported, Words::kNone, Words::kNotPainting);
    everyDoor(kGif, Words::kUnsupported, Words::kNone, Words::kNotPainting);
    everyDoor(kSvg, Words::kUnsupported, Words::kClipboardUnsupported, Words::kNotPainting);
    everyDoor(kTiles, Words::kDecodeTooLarge, Words::kClipboardDecodeTooLarge, Words::kDecodeTooLarge);
    // Read by the toolkit alone, which takes a cut one in part: damaged when pasted.
    everyDoor(kCutGif, Words::kUnsupported, Words::kClipboardDamaged, Words::kNotPainting);
    // A whole picture, pasted; its file cannot be reached by its name.
    everyDoor(kBadName, Words::kNameNotText, Words::kNone, Words::kNameNotText);
    // No file at all, refused at once, never waited on; nothing to paste.
    everyDoor(kFolder, Words::kFolder, Words::kNone, Words::kFolder);
    everyDoor(kFifo, Words::kNotRegular, Words::kNone, Words::kNotRegular);
    everyDoor(kSocket, Words::kNotRegular, Words::kNone, Words::kNotRegular);
    const auto check = [&](PaneHarness& harness, const Row& row, const Picture& picture) {
        // The name as the alert can show it: what is not UTF-8 in it as U+FFFD.
        zCString shown;
        shown.AssignUTF8(picture.file);
        const auto [title, text] = Expected(harness, row.words, shown.ToUTF8());
        ASSERT_EQ(harness.alerts.shown.size(), 1u);
        EXPECT_EQ(harness.alerts.shown[0].title, title);
        EXPECT_EQ(harness.alerts.shown[0].text, text);
    };

    // The file named on the command line: the program started with it, each time afresh.
    for (const Row& row : rows) {
        if (row.door != Door::kCommandLine) continue;
        const Picture& picture = pictures[static_cast<size_t>(row.picture)];
        SCOPED_TRACE(DoorName(row.door) + ", " + picture.file);
        PaneHarness harness(PaneHarness::Language::kEnglish, false, ZORVIK_SYSTEM_RESOURCE, docs.File(picture.file));
        ASSERT_EQ(harness.Started(), kSuccess);
        check(harness, row, picture);
        EXPECT_EQ(harness.app.GetBackbone()->GetCanvas()->layerManager.CountAll(), 1);
    }

    // The other doors, one after another on the running program: each refusal leaves the
    // painting and its panes as they were.
    PaneHarness harness;
    ASSERT_EQ(harness.Started(), kSuccess);
    harness.backdrop->paneAnimationEnabled = 0;
    CCanvas* canvas = harness.app.GetBackbone()->GetCanvas();
    const int32_t width = canvas->width;
    const int32_t layers = canvas->layerManager.CountAll();
    for (const Row& row : rows) {
        if (row.door == Door::kCommandLine) continue;
        const Picture& picture = pictures[static_cast<size_t>(row.picture)];
        SCOPED_TRACE(DoorName(row.door) + ", " + picture.file);
        harness.alerts.shown.clear();
        host::Clipboard* const fake =
            row.door == Door::kPaste && picture.throughToolkit ? host::SetClipboard(host::GetSystemClipboard()) : nullptr;
        Knock(harness, row.door, picture);
        if (fake) host::SetClipboard(fake);
        check(harness, row, picture);
        EXPECT_EQ(canvas->width, width);
        EXPECT_EQ(canvas->layerManager.CountAll(), layers);
        EXPECT_EQ(harness.backdrop->Panes().References().size, 0);
    }
    EXPECT_TRUE(dialogs.script.empty()) << "every dialog was asked";
    EXPECT_EQ(fifo->Releases(), 0) << "a door waited on the FIFO";
}

}  // namespace picturerefusals
