/*
 * Exercises copying a layer to the system clipboard and pasting one back, with fakes standing in
 * for the clipboard and the alert box. A fixture builds a painting from a short list of layer
 * names, scripts what its backbone and root answer, and logs their messages in arrival order. A
 * copy asks the backbone to render the layer, then puts that image and, for a paint layer, its own
 * bytes. A paste prefers those bytes and falls back to the image when they are damaged. Tests
 * compare return codes, the layer list, the log, the held flavours and the alerts, and the table
 * tests build a new fixture per row so nothing carries over.
 */
#include "app/paint/layer/CSystemLayerClipboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/paint/canvas/CCanvas.h"
#include "app/paint/layer/CLayer.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/base/zAlloc.h"
#include "framework/core/base/zCValueRestore.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/host/fake/FakeAlert.h"
#include "framework/host/fake/FakeClipboard.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "tests/app/paint/PaintCellFixtures.h"
#include "tests/app/paint/layer/LayerManagerFixture.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/FileTypeRegistryScope.h"
#include "tests/support/PictureBytes.h"
#include "tests/support/PngHeader.h"

namespace {

// A layer manager whose backbone renders a requested layer as a plain image and takes
// pasted images the way the canvas does, over a fake system clipboard. The log holds
// "start", "modified", "render i paper", "paste image", "show i" and "refresh p" in order.
struct LayerClipboardFixture : LayerManagerFixture {
    // Both handlers capture this, so a fixture must stay at the address where it was built.
    // Messages they do not handle are answered with 0, which senders take as success.
    LayerClipboardFixture() {
        backbone.onMessage = [this](uint32_t id, int64_t param) {
            if (id == kMsgSetModified) log.push_back("modified");
            if (id == kMsgRefreshCanvas) log.push_back("backbone refresh " + std::to_string(param));
            if (id == kMsgRenderLayerImage) {
                CLayerRenderRequest* request = kMsgRenderLayerImage.Arg(param);
                // Logged before any scripted failure, so a render that fails still leaves its
                // entry. Layer 1 asked for with its paper reads "render 1 1".
                log.push_back("render " + std::to_string(request->layerIndex) + " " + std::to_string(request->fullPaper));
                // A scripted failure returns before destination is set: the sender gets a code and
                // no image.
                if (renderAnswer != kSuccess) return static_cast<int32_t>(renderAnswer);
                // With renders off the handler still answers 0 but leaves destination untouched.
                // That is the separate case of a render that reports success and yields no image.
                if (renders) {
                    // As the canvas: an image memory cannot hold is none.
                    std::unique_ptr<CImage> image(new CImage(canvas.width, canvas.height));
                    // The image object can exist without its pixels, so both are tested before the
                    // write below. On this path the unique_ptr frees the object and destination
                    // stays unset.
                    if (!image || !image->pixels) return static_cast<int32_t>(kOutOfMemory);
                    static_cast<uint32_t*>(image->pixels)[0] = 0xFF123456u;
                    // Ownership passes to the sender of the request here; the fixture keeps no
                    // pointer to the image.
                    request->destination = image.release();
                }
            }
            if (id == kMsgPasteAsTransform) {
                log.push_back("paste image");
                // The fixture owns the image from here on and frees it when it is destroyed. A
                // second paste in the same fixture would delete the first image.
                pasted.reset(kMsgPasteAsTransform.Arg(param));
            }
            return 0;
        };
        // Root answers 0 to whatever it gets, including the question whether a painting change is
        // admitted. The grain test replaces this whole handler to answer that question itself, and
        // so loses these log entries.
        root.onMessage = [this](uint32_t id, int64_t param) {
            if (id == kMsgLayerOpStart) log.push_back("start");
            if (id == kMsgShowLayerTransformPanel) log.push_back("show " + std::to_string(param));
            if (id == kMsgRefreshCanvas) log.push_back("refresh " + std::to_string(param));
            return 0;
        };
    }

    // The bytes a paint layer writes for the clipboard.
    std::vector<uint8_t> OwnBytes(int32_t index) {
        // The layer writes itself into a memory file, and GetSize bytes are copied from the start
        // of its block, so the result outlives the stream. The check is an EXPECT because a gtest
        // ASSERT cannot be used in a function that returns a value.
        zCMemFile stream;
        EXPECT_EQ(manager.layers.data[index]->Write(&stream, 1, nullptr), kSuccess);
        return std::vector<uint8_t>(stream.GetBlock()->data, stream.GetBlock()->data + stream.GetSize());
    }

    std::string Joined() const {
        std::string out;
        for (const std::string& entry : log) out += (out.empty() ? "" : ", ") + entry;
        return out;
    }

    // Never passed to the object under test: having the fake alive is enough for copy and paste to
    // reach it. Each fixture has its own, so a test that copies in one painting and pastes in
    // another has to carry the flavours across by hand.
    host::FakeClipboard clipboard;
    CSystemLayerClipboard layers;
    // Stays null unless the backbone was sent an image to paste, which is how tests tell the image
    // path from the layer path.
    std::unique_ptr<CImage> pasted;
    bool renders = true;
    // Looked at before renders: any value other than kSuccess decides the outcome, whatever
    // renders says.
    zResult renderAnswer = kSuccess;
};

// The own flavour's bytes of a fresh layer named "Sky".
std::vector<uint8_t> SkyLayerBytes() {
    // This fixture ends with the call, so its painting and fake clipboard are gone before the
    // caller builds its own.
    LayerClipboardFixture source;
    source.Build("Sky");
    return source.OwnBytes(0);
}

// Keeps the order of the flavours, so comparisons against it also check that the image comes
// before the layer's own bytes.
std::vector<std::string> TypesOf(const std::vector<host::ClipboardFlavour>& flavours) {
    std::vector<std::string> types;
    for (const host::ClipboardFlavour& flavour : flavours) types.push_back(flavour.type);
    return types;
}

TEST(SystemLayerClipboard, CopyPutsTheLayerImageAndForAPaintLayerItsOwnBytes) {
    struct Row {
        const char* name;
        const char* list;
        int32_t index;
        std::vector<std::string> types;
    };
    // Names in a list are separated by spaces and counted from 0, so index 2 of "E a S:g" is the
    // marker S:g. A marker gets an image but no bytes of its own. Index 9 in a list of two still
    // yields both flavours, as a paint layer does.
    const Row rows[] = {
        {"paint layer", "a b", 1, {"image/png", "com.Tessivar.Kelvran2.Layer"}},
        {"index clamped", "a b", 9, {"image/png", "com.Tessivar.Kelvran2.Layer"}},
        {"group marker", "E a S:g", 2, {"image/png"}},
    };
    for (const Row& row : rows) {
        LayerClipboardFixture f;
        f.Build(row.list);
        EXPECT_EQ(f.layers.CopyLayerToClipboard(f.manager, row.index), kSuccess) << row.name;
        // Both flavours have to arrive in a single put. The ASSERT stops the test here if they do
        // not.
        ASSERT_EQ(f.clipboard.flavourPuts.size(), 1u) << row.name;
        EXPECT_EQ(TypesOf(f.clipboard.flavours), row.types) << row.name;
        // Depends on Build leaving the log empty, so that the first entry belongs to the copy.
        EXPECT_EQ(f.log.front(), "start") << row.name;
        // The request carries the index as it was given: the clamped row expects "render 9 1"
        // although its list holds two layers. The clamp shows in the flavours, not in this
        // message.
        EXPECT_EQ(f.log.at(1), "render " + std::to_string(row.index) + " 1") << row.name << ": with its paper";
    }
}

TEST(SystemLayerClipboard, TheOwnFlavourIsExactlyTheLayersWrite) {
    LayerClipboardFixture f;
    f.Build("a Sky");
    // Taken before the copy, so the comparison below would also show a copy that altered the layer
    // on its way.
    const std::vector<uint8_t> expected = f.OwnBytes(1);
    ASSERT_EQ(f.layers.CopyLayerToClipboard(f.manager, 1), kSuccess);
    std::vector<uint8_t> own;
    ASSERT_EQ(f.clipboard.ReadFlavour(kLayerClipboardType, &own), 0);
    EXPECT_EQ(own, expected);
}

TEST(SystemLayerClipboard, CopyingFromAnEmptyListPutsNothing) {
    LayerClipboardFixture f;
    // Build is not called, so there is no layer to copy. That counts as success, not as a failure,
    // and the clipboard is left alone.
    EXPECT_EQ(f.layers.CopyLayerToClipboard(f.manager, 0), kSuccess);
    EXPECT_TRUE(f.clipboard.flavourPuts.empty());
}

// A copy is put only once all of it is made: one that cannot be made, or that the
// clipboard does not take, leaves what the clipboard held, from this program or another,
// and is told once, under its code's title or the clipboard's refusal.
TEST(SystemLayerClipboard, ACopyThatCannotBeMadeLeavesTheClipboardAsItWasAndIsToldOnce) {
    struct Row {
        const char* name;
        const char* list;
        int32_t index;
        bool renders;
        // The three answers script different stages: renders and renderAnswer steer the backbone's
        // image, putAnswer the clipboard's reply once the copy is ready. A row makes one stage
        // fail and leaves the others at their working values.
        zResult renderAnswer;
        int32_t putAnswer;
        const char* title;
    };
    const Row rows[] = {
        {"a paint layer's render short of memory", "a", 0, true, kOutOfMemory, 0, "No memory."},
        {"a marker's render short of memory", "E S:g", 1, true, kOutOfMemory, 0, "No memory."},
        {"a paint layer without a render", "a", 0, false, kSuccess, 0, "Not made."},
        {"a marker without a render", "E S:g", 1, false, kSuccess, 0, "Not made."},
        {"the clipboard short of memory", "a", 0, true, kSuccess, 5, "No memory."},
        {"the clipboard refuses", "a", 0, true, kSuccess, 1, "Not taken."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Declared before the fixture, so by C++ destruction order it is still alive while the
        // fixture is torn down.
        host::FakeAlert alert;
        LayerClipboardFixture f;
        f.Build(row.list);
        // Titles for result codes sit at kResultTitleBaseId plus the code, while the clipboard's
        // refusal has a title string of its own. Distinct words for each let the row show which
        // path told the failure: a put answered with 5 takes the memory title, one answered with 1
        // the refusal title.
        auto& table = f.app.stringTable;
        (void)table.AddString(kResultTitleBaseId + kOutOfMemory, zCString(u"No memory."), zCString(u""));
        (void)table.AddString(kResultTitleBaseId + kCreateObjectError, zCString(u"Not made."), zCString(u""));
        (void)table.AddString(kCopyFailedStringId, zCString(u"Not copied."), zCString(u""));
        (void)table.AddString(kClipboardRefusedTitleStringId, zCString(u"Not taken."), zCString(u""));
        // Stands for content from another program. Were the clipboard emptied before the copy was
        // complete, this type would be missing from the check below.
        f.clipboard.Hold("text/plain", {'h', 'i'});
        f.renders = row.renders;
        f.renderAnswer = row.renderAnswer;
        f.clipboard.setAnswer = row.putAnswer;
        // The call reports the failure itself and answers kHandledResult in place of the
        // underlying code, so kOutOfMemory from the render does not come through here.
        EXPECT_EQ(f.layers.CopyLayerToClipboard(f.manager, row.index), kHandledResult) << "told already";
        EXPECT_TRUE(f.clipboard.flavourPuts.empty());
        EXPECT_EQ(TypesOf(f.clipboard.flavours), std::vector<std::string>{"text/plain"});
        ASSERT_EQ(alert.shown.size(), 1u);
        EXPECT_EQ(alert.shown[0].title, row.title);
        EXPECT_EQ(alert.shown[0].text, "Not copied.");
    }
}

// Memory refused at each allocation in turn: the copy is put whole or not at all, and a
// copy not put is told once.
TEST(SystemLayerClipboard, ACopyShortOfMemoryAnywherePutsAllOrNothing) {
    bool copied = false;
    // Each pass lets one more allocation through than the last, so the refusal moves step by step
    // through the whole copy. The first pass that completes ends the loop. 400 is just a cap, and
    // reaching it without a completed copy fails the final check.
    for (int successes = 0; successes < 400 && !copied; ++successes) {
        SCOPED_TRACE(successes);
        host::FakeAlert alert;
        LayerClipboardFixture f;
        f.Build("a b");
        f.clipboard.Hold("text/plain", {'h', 'i'});
        zResult result;
        {
            // Refusals are confined to the copy. Setting up happens before this scope and the
            // checks come after it, since both need memory of their own.
            FailingAlloc failing(successes);
            result = f.layers.CopyLayerToClipboard(f.manager, 1);
        }
        // Two outcomes are allowed: kSuccess with both flavours put and no alert, or
        // kHandledResult with the old content kept and one alert.
        copied = result == kSuccess;
        if (copied) {
            EXPECT_EQ(TypesOf(f.clipboard.flavours),
                      (std::vector<std::string>{"image/png", "com.Tessivar.Kelvran2.Layer"}));
            EXPECT_TRUE(alert.shown.empty());
        } else {
            EXPECT_EQ(result, kHandledResult);
            EXPECT_TRUE(f.clipboard.flavourPuts.empty());
            EXPECT_EQ(TypesOf(f.clipboard.flavours), std::vector<std::string>{"text/plain"});
            EXPECT_EQ(alert.shown.size(), 1u);
        }
    }
    EXPECT_TRUE(copied);
}

TEST(SystemLayerClipboard, PastingOwnBytesAddsTheLayerAboveTheCurrentOne) {
    LayerClipboardFixture f;
    f.Build("Sky a");
    const std::vector<uint8_t> own = f.OwnBytes(0);
    // The pasted layer goes in at the current index plus one. With 0 current in "Sky|a" it lands
    // at 1, between the two, and then becomes the current layer.
    f.manager.currentIndex = 0;
    f.clipboard.Hold(kLayerClipboardType, own);
    // Held beside a readable layer to show which one wins: the own bytes are used and this picture
    // is left alone.
    f.clipboard.Hold("image/png", SolidPicture("PNG", 0xFF000000u));
    ASSERT_EQ(f.layers.PasteLayer(f.manager), kSuccess);
    EXPECT_EQ(f.Shape(), "Sky|Sky 1|a") << "a name that exists gets a counter";
    EXPECT_EQ(f.manager.currentIndex, 1);
    // The pending layer marks the painting only once its transform is committed.
    EXPECT_EQ(f.Joined(), "start, show 1, refresh 1");
    EXPECT_EQ(f.pasted, nullptr) << "the image flavour is not used";
    std::vector<uint8_t> after;
    ASSERT_EQ(f.clipboard.ReadFlavour(kLayerClipboardType, &after), 0);
    EXPECT_EQ(after, own) << "the clipboard's bytes are read, never changed";
}

TEST(SystemLayerClipboard, ShortOrDamagedOwnBytesFallBackToTheImage) {
    const std::vector<uint8_t> whole = SkyLayerBytes();
    // Makes the cuts below real ones. With more than 40 bytes, half a layer is at least 20, so it
    // differs from the 16 and 17 byte rows and is shorter than the whole.
    ASSERT_GT(whole.size(), 40u);
    std::vector<uint8_t> damaged = whole;
    // Bytes 0 to 3 are the chunk's tag and are left intact, so the chunk is still recognised and
    // its size is what fails.
    for (size_t i = 4; i < 12; ++i) damaged[i] = 0xFF;  // the data chunk claims more than there is
    struct Row {
        const char* name;
        std::vector<uint8_t> own;
    };
    const Row rows[] = {
        {"16 bytes", std::vector<uint8_t>(whole.begin(), whole.begin() + 16)},
        {"17 bytes, cut short", std::vector<uint8_t>(whole.begin(), whole.begin() + 17)},
        {"half a layer", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2)},
        {"a size past the end", damaged},
        {"empty", {}},
    };
    for (const Row& row : rows) {
        LayerClipboardFixture f;
        f.Build("a");
        f.clipboard.Hold(kLayerClipboardType, row.own);
        // The size 3 x 2 differs from the canvas, so a pasted width of 3 shows that the image came
        // from this flavour.
        f.clipboard.Hold("image/png", SolidPicture("PNG", 0xFF00FF00u, 3, 2));
        // Success here is the fallback's result; the failed read of the own bytes does not surface
        // in the code.
        ASSERT_EQ(f.layers.PasteLayer(f.manager), kSuccess) << row.name;
        // The layer list has to be back as it was before the fallback runs, or the painting would
        // gain a broken layer as well as the pasted image.
        EXPECT_EQ(f.Shape(), "a") << row.name << ": no layer is left behind";
        ASSERT_NE(f.pasted, nullptr) << row.name;
        EXPECT_EQ(f.pasted->width, 3) << row.name;
        EXPECT_EQ(f.log.back(), "refresh 1") << row.name;
    }
}

TEST(SystemLayerClipboard, AFailedPasteAddsNothingAndRefreshesNothing) {
    const std::vector<uint8_t> whole = SkyLayerBytes();
    struct Row {
        const char* name;
        std::vector<host::ClipboardFlavour> held;
        bool layerCode;  // the layer reader's failure rather than 2
    };
    const Row rows[] = {
        {"empty clipboard", {}, false},
        {"text only", {{"text/plain", {'h', 'i'}}}, false},
        {"16 own bytes, no image", {{kLayerClipboardType, std::vector<uint8_t>(whole.begin(), whole.begin() + 16)}}, true},
        {"damaged own bytes, no image",
         {{kLayerClipboardType, std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() - 3)}}, true},
    };
    for (const Row& row : rows) {
        LayerClipboardFixture f;
        f.Build("a");
        f.clipboard.flavours = row.held;
        // Two kinds of failure: with nothing usable held the answer is kHandledResult, while own
        // bytes that cannot be read, with no image to fall back to, give the reader's own code.
        // For the latter the test only rules out the two other answers and does not pin the code.
        const zResult result = f.layers.PasteLayer(f.manager);
        if (row.layerCode) {
            EXPECT_NE(result, kSuccess) << row.name;
            EXPECT_NE(result, kHandledResult) << row.name;
        } else {
            EXPECT_EQ(result, kHandledResult) << row.name;
        }
        EXPECT_EQ(f.Shape(), "a") << row.name;
        EXPECT_EQ(f.pasted, nullptr) << row.name;
        // Searches inside each entry, so it catches both root's "refresh" and the backbone's
        // "backbone refresh".
        for (const std::string& entry : f.log) EXPECT_EQ(entry.find("refresh"), std::string::npos) << row.name;
    }
}

TEST(SystemLayerClipboard, AnImageBeyondThePastedLimitsIsToldAsTooLarge) {
    // A real 4 x 4 picture that also serves as the base for a header declaring 25000 x 25000. Its
    // data stays small, so the verdict on that row rests on the declared size, not on decoded
    // pixels.
    const std::vector<uint8_t> png = SolidPicture("PNG", 0xFF204060u, 4, 4);
    // The rows probe two separate limits. A side of 32000 passes and 32001 does not. 25000 x 25000
    // has both sides below that but comes to 625,000,000 pixels, so its area is what refuses it.
    // 4000 x 4000 is 16,000,000 pixels, inside both limits, and fails because the bytes behind the
    // header are too few.
    struct Row {
        const char* name;
        const char* type;
        std::vector<uint8_t> bytes;
        zResult expected;
        size_t alerts;
    } rows[] = {
        {"4 x 4", "image/png", png, kSuccess, 0},
        {"32000 on a side", "image/png", SolidPicture("PNG", 0xFF204060u, 32000, 1), kSuccess, 0},
        {"32001 on a side", "image/png", SolidPicture("PNG", 0xFF204060u, 32001, 1), kOutOfRange, 1},
        {"25000 x 25000", "image/png", pngheader::WithDeclaredSize(png, 25000, 25000), kOutOfRange, 1},
        {"BMP of 65533 x 4096", "image/bmp", BmpDeclaring(65533, 4096), kOutOfRange, 1},
        // Within the limits but more than its bytes hold: damaged, refused before it is
        // sized, and told as damaged.
        {"BMP of 4000 x 4000 in one pixel's bytes", "image/bmp", BmpDeclaring(4000, 4000), kStreamError, 1},
        {"TIFF of 4000 x 4000 in 16 bytes", "image/tiff", TiffDeclaring(4000, 4000), kStreamError, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host::FakeAlert alert;
        LayerClipboardFixture f;
        f.Build("a");
        f.clipboard.Hold(row.type, row.bytes);
        // A failed paste returns its own code even though an alert was shown, unlike a failed
        // copy, which answers kHandledResult. A caller cannot take another code to mean that the
        // user has not been told.
        EXPECT_EQ(f.layers.PasteLayer(f.manager), row.expected);
        EXPECT_EQ(alert.shown.size(), row.alerts);
        EXPECT_EQ(f.pasted != nullptr, row.expected == kSuccess);
        EXPECT_EQ(f.Shape(), "a");
    }
}

// A picture (or a layer with no picture beside it) that cannot be read is refused and
// told as damaged; an empty clipboard says nothing.
TEST(SystemLayerClipboard, WhatCannotBeReadIsToldAsDamaged) {
    const std::vector<uint8_t> png = SolidPicture("PNG", 0xFF204060u, 40, 30);
    const std::vector<uint8_t> layer = SkyLayerBytes();
    struct Row {
        const char* name;
        std::vector<host::ClipboardFlavour> held;
        // Separates the failures that need words from a clipboard that simply holds nothing to
        // paste. Neither kind returns kSuccess, so the number of alerts is what distinguishes them
        // here.
        bool told;
    };
    const Row rows[] = {
        {"a PNG cut in half", {{"image/png", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2)}}, true},
        {"a PNG signature and noise", {{"image/png", {0x89, 'P', 'N', 'G', 1, 2, 3}}}, true},
        {"a TIFF lying about its bytes", {{"image/tiff", TiffDeclaring(4000, 4000)}}, true},
        {"a BMP lying about its bytes", {{"image/bmp", BmpDeclaring(4000, 4000)}}, true},
        {"a layer cut short, no picture",
         {{kLayerClipboardType, std::vector<uint8_t>(layer.begin(), layer.begin() + layer.size() - 3)}}, true},
        {"nothing", {}, false},
        {"text only", {{"text/plain", {'h', 'i'}}}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host::FakeAlert alert;
        LayerClipboardFixture f;
        f.Build("a");
        (void)f.app.stringTable.AddString(kPastedDamagedStringId, zCString(u"Damaged."), zCString(u""));
        // Set directly instead of through Hold, so the clipboard holds exactly the row's flavours,
        // or none.
        f.clipboard.flavours = row.held;
        EXPECT_NE(f.layers.PasteLayer(f.manager), kSuccess);
        EXPECT_EQ(f.Shape(), "a");
        EXPECT_EQ(f.pasted, nullptr);
        ASSERT_EQ(alert.shown.size(), row.told ? 1u : 0u);
        if (row.told) {
            // Looks for the sentence inside the text, so wording around it would still pass.
            EXPECT_NE(alert.shown[0].text.find("Damaged."), std::string::npos);
        }
    }
}

// A picture only the toolkit reads, which it could not have, is told once in the words
// of why: too large or damaged; one in a type nothing reads (an SVG, a TGA, an icon) as
// of a type not supported.
TEST(SystemLayerClipboard, APictureTheToolkitCouldNotHaveIsToldOnceWhy) {
    struct Row {
        const char* name;
        // The fake toolkit's answer decides both the code and the words: 12 gives kOutOfRange, 17
        // gives kInvalidFile and 2 gives kNotImplemented. The last two share a title and differ in
        // their sentence, which is why title and text are both compared.
        int32_t toolkit;
        zResult expected;
        const char* title;
        const char* text;
    };
    const Row rows[] = {
        {"too large", 12, kOutOfRange, "Too large.", "Too large to paste."},
        {"damaged", 17, kInvalidFile, "Unread.", "Damaged."},
        {"not a type it reads", 2, kNotImplemented, "Unread.", "Not supported."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host::FakeAlert alert;
        LayerClipboardFixture f;
        f.Build("a");
        zCStringTable& table = f.app.stringTable;
        (void)table.AddString(kPastedImageTooLargeTitleStringId, zCString(u"Too large."), zCString(u""));
        (void)table.AddString(kPastedImageTooLargeStringId, zCString(u"Too large to paste."), zCString(u""));
        (void)table.AddString(kPastedDamagedTitleStringId, zCString(u"Unread."), zCString(u""));
        (void)table.AddString(kPastedDamagedStringId, zCString(u"Damaged."), zCString(u""));
        (void)table.AddString(kPastedUnsupportedStringId, zCString(u"Not supported."), zCString(u""));
        // A type that the program does not read by itself, so the paste has to ask the toolkit for
        // a converted picture and meets the scripted answer.
        f.clipboard.Hold("image/x-portable-bitmap", {'P', '4'});
        f.clipboard.convertedAnswer = row.toolkit;
        EXPECT_EQ(f.layers.PasteLayer(f.manager), row.expected);
        EXPECT_EQ(f.Shape(), "a");
        // The operation starts and nothing follows: no image is passed on and no refresh is sent.
        EXPECT_EQ(f.Joined(), "start");
        ASSERT_EQ(alert.shown.size(), row.title ? 1u : 0u);
        if (row.title) {
            EXPECT_EQ(alert.shown[0].title, row.title);
            EXPECT_EQ(alert.shown[0].text, row.text);
        }
    }
}

// A paste that memory cannot read, wherever it runs short, is told once as memory, not as
// a picture of a kind the program cannot read; the painting stays as it was.
TEST(SystemLayerClipboard, APasteShortOfMemoryIsToldOnceAsMemory) {
    const std::vector<uint8_t> png = SolidPicture("PNG", 0xFF204060u, 40, 30);
    struct Row {
        const char* name;
        std::vector<host::ClipboardFlavour> held;
        // getAnswer is the fake's reply when asked for the list of types, readAnswer its reply
        // when asked for a flavour's bytes. The value 5 means short of memory in either place, and
        // 0 lets that step work.
        int32_t getAnswer;
        int32_t readAnswer;
    };
    const Row rows[] = {
        {"the picture's bytes", {{"image/png", png}}, 0, 5},
        {"the list of types", {{"image/png", png}}, 5, 0},
        {"the own layer's bytes, no picture beside", {{kLayerClipboardType, SkyLayerBytes()}}, 0, 5},
        {"the own layer's bytes and the picture's", {{kLayerClipboardType, SkyLayerBytes()}, {"image/png", png}}, 0, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host::FakeAlert alert;
        LayerClipboardFixture f;
        f.Build("a");
        zCStringTable& table = f.app.stringTable;
        (void)table.AddString(kResultTitleBaseId + kOutOfMemory, zCString(u"No memory."), zCString(u""));
        (void)table.AddString(kPasteFailedStringId, zCString(u"Not pasted."), zCString(u""));
        (void)table.AddString(kPastedDamagedTitleStringId, zCString(u"Unread."), zCString(u""));
        (void)table.AddString(kPastedUnsupportedStringId, zCString(u"Not supported."), zCString(u""));
        f.clipboard.flavours = row.held;
        f.clipboard.getAnswer = row.getAnswer;
        f.clipboard.readAnswer = row.readAnswer;
        // In the last row both the layer's bytes and the picture's fail to be read, yet the checks
        // below still allow a single alert. Falling back to the image must not tell the same
        // shortage twice.
        EXPECT_EQ(f.layers.PasteLayer(f.manager), kOutOfMemory);
        EXPECT_EQ(f.Shape(), "a");
        EXPECT_EQ(f.pasted, nullptr);
        ASSERT_EQ(alert.shown.size(), 1u);
        EXPECT_EQ(alert.shown[0].title, "No memory.");
        EXPECT_EQ(alert.shown[0].text, "Not pasted.");
    }
}

TEST(SystemLayerClipboard, ADamagedImageGivesTheLoadersCode) {
    LayerClipboardFixture f;
    f.Build("a");
    // The signature is enough for these seven bytes to be taken as a PNG, and the noise after it
    // makes the loader fail. Its code is returned unchanged.
    f.clipboard.Hold("image/png", {0x89, 'P', 'N', 'G', 1, 2, 3});
    EXPECT_EQ(f.layers.PasteLayer(f.manager), kStreamError);
    EXPECT_EQ(f.Shape(), "a");
    EXPECT_EQ(f.Joined(), "start");
}

TEST(SystemLayerClipboard, ALayerFromAPaintingOfAnotherSizeTakesThisOnesSize) {
    struct Row {
        const char* name;
        int32_t fromWidth, fromHeight, toWidth, toHeight;
        // In the source painting's coordinates. In a painting of 8 x 4 the cell 7, 3 is the last
        // one that fits, while 299, 199 is the far corner of the 300 x 200 source and falls away.
        int32_t x, y;  // a painted cell
        bool kept;
    };
    const Row rows[] = {
        {"larger, cell inside", 300, 200, 8, 4, 7, 3, true},
        {"larger, cell cut off", 300, 200, 8, 4, 299, 199, false},
        {"smaller", 5, 3, 140, 130, 4, 2, true},
    };
    for (const Row& row : rows) {
        LayerClipboardFixture source;
        // The canvas size has to be set before Build, which makes the layer at that size; the cell
        // painted below may lie at the far corner.
        source.canvas.width = row.fromWidth;
        source.canvas.height = row.fromHeight;
        source.Build("Sky");
        auto* painted = static_cast<CLayer*>(source.manager.layers.data[0]);
        painttest::CellAt(painted->cells, row.x, row.y) = painttest::Cell(0xFF336699u, 40);
        ASSERT_EQ(source.layers.CopyLayerToClipboard(source.manager, 0), kSuccess) << row.name;

        LayerClipboardFixture f;
        f.canvas.width = row.toWidth;
        f.canvas.height = row.toHeight;
        f.Build("a");
        // Pasting reads this fixture's own fake, so what the source copied is handed over here.
        // The picture comes along too, but the layer's bytes are preferred.
        f.clipboard.flavours = source.clipboard.flavours;
        ASSERT_EQ(f.layers.PasteLayer(f.manager), kSuccess) << row.name;
        // No layer here is called Sky, so the name is kept without a counter, and the layer goes
        // above "a" at index 1.
        ASSERT_EQ(f.Shape(), "a|Sky") << row.name;
        auto* added = static_cast<CLayer*>(f.manager.layers.data[1]);
        EXPECT_EQ(added->GetWidth(), row.toWidth) << row.name;
        EXPECT_EQ(added->GetHeight(), row.toHeight) << row.name;
        // A cell that was cut off lies outside the new layer and cannot be read from it, so for
        // that row the size checks are the evidence.
        if (row.kept) {
            EXPECT_EQ(painttest::ReadCell(added->cells, row.x, row.y).colour, 0xFF336699u) << row.name;
        }
    }
}

// Counts the bytes asked of the image allocator while it lives.
class RequestedBytes {
public:
    // Installs both hooks for this object's lifetime and starts the count from 0. The count is
    // shared by the class, so two of these alive at once would mix their numbers.
    RequestedBytes() : alloc_(&gAllocHook, Alloc), realloc_(&gReallocHook, Realloc) { total = 0; }
    // Static because the hooks are plain functions with no object to reach. It also keeps its
    // value after the object is gone, and the test reads it then.
    static inline size_t total = 0;

private:
    // Passes the request to the default allocator, so a hook that was installed earlier is
    // bypassed while this one is in place.
    static void* Alloc(size_t bytes, unsigned flags) {
        total += bytes;
        return DefaultAlloc(bytes, flags);
    }
    static void* Realloc(void* block, size_t bytes) {
        // Adds the full new size, not the growth, and nothing is taken off when memory is freed. A
        // block asked for at 100 bytes and regrown to 300 counts as 400, so the total is an upper
        // measure, not the memory in use.
        total += bytes;
        return DefaultRealloc(block, bytes);
    }
    zCValueRestore<zAllocFn> alloc_;
    zCValueRestore<zReallocFn> realloc_;
};

// A layer from a larger painting is read only as far as this painting reaches: the
// cells beyond it are never made, not made and then cut away.
TEST(SystemLayerClipboard, OnlyThePartOfALargerLayerThisPaintingHoldsIsRead) {
    // One painted cell in each tile makes that tile exist in the source. With tiles of 128 cells a
    // side, 8 x 4 has one tile, 2048 x 2048 has 16 x 16 = 256, and 4096 x 4 and 8 x 4096 have 32
    // each.
    struct Row {
        const char* name;
        int32_t fromWidth, fromHeight;
    };
    const Row rows[] = {
        {"the same size", 8, 4},
        {"wider and taller", 2048, 2048},
        {"wider", 4096, 4},
        {"taller", 8, 4096},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LayerClipboardFixture source;
        source.canvas.width = row.fromWidth;
        source.canvas.height = row.fromHeight;
        source.Build("Sky");
        auto* painted = static_cast<CLayer*>(source.manager.layers.data[0]);
        // Paint in every tile of the larger layer, and one cell this painting holds.
        for (int32_t y = 0; y < row.fromHeight; y += CPaintCellMap::kTileSide)
            for (int32_t x = 0; x < row.fromWidth; x += CPaintCellMap::kTileSide)
                painttest::CellAt(painted->cells, x, y) = painttest::Cell(0xFF102030u, 40);
        // Painted after the loop and in another colour, in the last cell an 8 x 4 painting holds.
        // Together with the cell at 0, 0 it shows that the kept part arrives in place.
        painttest::CellAt(painted->cells, 7, 3) = painttest::Cell(0xFF336699u, 40);
        ASSERT_EQ(source.layers.CopyLayerToClipboard(source.manager, 0), kSuccess);

        LayerClipboardFixture f;
        f.canvas.width = 8;
        f.canvas.height = 4;
        f.Build("a");
        f.clipboard.flavours = source.clipboard.flavours;
        {
            // Counts the paste alone: building both paintings and making the copy are already done
            // by now.
            RequestedBytes requested;
            ASSERT_EQ(f.layers.PasteLayer(f.manager), kSuccess);
        }
        // One tile of cells and the reader's window; reading it whole made a tile for
        // every 128 x 128 cells of the larger layer.
        EXPECT_LT(RequestedBytes::total, size_t{2} << 20);
        // The limit above is 2 MiB, or 2,097,152 bytes. Even the 32-tile rows would reach it if
        // read whole: 32 tiles of 16,384 cells, at 4 bytes for the colour alone, come to exactly
        // that.
        ASSERT_EQ(f.Shape(), "a|Sky");
        auto* added = static_cast<CLayer*>(f.manager.layers.data[1]);
        EXPECT_EQ(added->GetSize(), zCPoint(8, 4));
        EXPECT_EQ(painttest::ReadCell(added->cells, 0, 0).colour, 0xFF102030u);
        EXPECT_EQ(painttest::ReadCell(added->cells, 7, 3).colour, 0xFF336699u);
    }
}

// A pasted layer's grain, written with it, is weighed with the painting's pictures and
// its decoder's work where the layer reads it, before it is decoded, as a layer added:
// refused, nothing is added, not even the image beside it.
TEST(SystemLayerClipboard, APastedLayersGrainIsWeighedBeforeItIsDecoded) {
    // The grain is written as a PNG.
    FileTypeRegistryScope codecs{FileTypeRegistryScope::kBuildCodecs};
    // The same paste runs twice and differs just in root's answer, so any difference in the layer
    // list comes from that answer.
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "taken");
        LayerClipboardFixture f;
        f.Build("Sky");
        ASSERT_EQ(static_cast<CLayer*>(f.manager.layers.data[0])->SetGrainImage(new CImage8(48, 32)), kSuccess);
        f.clipboard.Hold(kLayerClipboardType, f.OwnBytes(0));
        // Offers a fallback on purpose. Damaged own bytes would lead to this image, but a refused
        // grain must end the paste without it.
        f.clipboard.Hold("image/png", SolidPicture("PNG", 0xFF000000u));
        std::vector<zCPoint> asked;
        bool asAddedLayer = false;
        f.root.onMessage = [&](uint32_t id, int64_t param) -> int32_t {
            if (id != kMsgAdmitPaintingChange) return 0;
            const CPaintingChange* change = kMsgAdmitPaintingChange.Arg(param);
            // Other changes are admitted without being recorded, so asked holds the grain
            // questions alone.
            if (!change->grainLayer) return 0;
            asked.emplace_back(change->grainWidth, change->grainHeight);
            asAddedLayer = change->addsLayers;
            // The layer whose grain it would be is the one pasted, in place.
            EXPECT_EQ(change->grainLayer, static_cast<const void*>(f.manager.layers.data[1]));
            // When the question comes, the new layer already stands at index 1 of the list. A
            // refusal therefore has to take it out again, which the comparison of shapes checks.
            return refused ? kHandledResult : kSuccess;
        };
        const std::string before = f.Shape();
        (void)f.layers.PasteLayer(f.manager);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].x, 48);
        EXPECT_EQ(asked[0].y, 32);
        EXPECT_TRUE(asAddedLayer);
        // Taken, the list grows from "Sky" to "Sky|Sky 1"; refused, it must equal what it was
        // before.
        EXPECT_EQ(f.Shape() == before, refused) << f.Shape();
        EXPECT_EQ(f.pasted == nullptr, true) << "the image flavour is not used";
    }
}

// What the own flavour brings that cannot be read is told in one alert, its title and its
// sentence: a chunk head alone as damaged, nothing added; a grain picture the layer could
// not read by name, the layer pasted without it.
TEST(SystemLayerClipboard, WhatTheOwnFlavourCouldNotBringIsToldInItsOwnWords) {
    // The grain is written as a PNG.
    FileTypeRegistryScope codecs{FileTypeRegistryScope::kBuildCodecs};
    // Filled inside its own scope, so the source painting and its fake clipboard are gone before
    // the rows build theirs.
    std::vector<uint8_t> withGrain;
    {
        LayerClipboardFixture source;
        source.Build("Sky");
        ASSERT_EQ(static_cast<CLayer*>(source.manager.layers.data[0])->SetGrainImage(new CImage8(48, 32)), kSuccess);
        withGrain = source.OwnBytes(0);
    }
    // The grain's header made to declare 30000 x 30000.
    const uint8_t signature[] = {0x89, 'P', 'N', 'G'};
    // Finds where the grain picture starts inside the layer's bytes by its signature, so the test
    // does not depend on the layout in front of it.
    const auto png = std::search(withGrain.begin(), withGrain.end(), std::begin(signature), std::end(signature));
    ASSERT_NE(png, withGrain.end());
    // The tail from the signature to the end, including whatever follows the picture, goes through
    // the header change. It is then joined again to the untouched bytes in front, so the layer
    // around the grain still reads.
    const std::vector<uint8_t> declared =
        pngheader::WithDeclaredSize(std::vector<uint8_t>(png, withGrain.end()), 30000, 30000);
    std::vector<uint8_t> grain30000(withGrain.begin(), png);
    grain30000.insert(grain30000.end(), declared.begin(), declared.end());
    // The layer chunk's head: its tag and a size of the whole layer, and nothing behind.
    const std::vector<uint8_t> headOnly(withGrain.begin(), withGrain.begin() + 12);
    struct Row {
        const char* name;
        std::vector<uint8_t> own;
        // Null where no alert is expected, as for the grain left as it was written. The shape
        // tells the other cases apart: "a" when nothing could be pasted, "a|Sky" when the layer
        // came in without its grain.
        const char* title;
        const char* text;
        std::string shape;
    };
    const Row rows[] = {
        {"a chunk head alone", headOnly, "Unread.", "Damaged.", "a"},
        {"a grain declaring 30000 x 30000", grain30000, "Grain unread.", "Pasted without it.", "a|Sky"},
        {"the grain as written", withGrain, nullptr, nullptr, "a|Sky"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host::FakeAlert alert;
        LayerClipboardFixture f;
        f.Build("a");
        for (const auto& [id, text] : {std::pair<uint32_t, const char16_t*>{kPastedDamagedTitleStringId, u"Unread."},
                                       {kPastedDamagedStringId, u"Damaged."},
                                       {kPastedGrainUnreadTitleStringId, u"Grain unread."},
                                       {kPastedGrainUnreadStringId, u"Pasted without it."}})
            (void)f.app.stringTable.AddString(id, zCString(text), zCString(u""));
        f.clipboard.Hold(kLayerClipboardType, row.own);
        (void)f.layers.PasteLayer(f.manager);
        EXPECT_EQ(f.Shape(), row.shape);
        EXPECT_EQ(alert.shown.size(), row.title ? 1u : 0u);
        // The count above is an EXPECT and does not stop the test, so an empty list has to be
        // ruled out before its first entry is used.
        if (row.title && !alert.shown.empty()) {
            EXPECT_EQ(alert.shown[0].title, row.title);
            EXPECT_EQ(alert.shown[0].text, row.text);
        }
    }
}

TEST(SystemLayerClipboard, CanPasteWhenALayerOrAnImageIsHeld) {
    struct Row {
        const char* name;
        std::vector<std::string> types;
        int32_t expected;
    };
    const Row rows[] = {
        {"empty", {}, 0},
        {"text", {"text/plain", "UTF8_STRING"}, 0},
        {"own flavour", {"com.Tessivar.Kelvran2.Layer"}, 1},
        {"PNG", {"text/plain", "image/png"}, 1},
        {"another image type", {"image/gif"}, 1},
    };
    for (const Row& row : rows) {
        host::FakeClipboard clipboard;
        // A single byte is neither a layer nor a picture, so the answer rests on the types held
        // and not on whether their content can be read. A paste may therefore still fail after a 1
        // here.
        for (const std::string& type : row.types) clipboard.Hold(type, {1});
        CSystemLayerClipboard layers;
        EXPECT_EQ(layers.CanPasteLayer(), row.expected) << row.name;
    }
}

}  // namespace
