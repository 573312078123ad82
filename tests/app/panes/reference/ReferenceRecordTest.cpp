// The reference record: what a pane writes (chunk order and sizes), what a damaged or
// partial record restores, and two reference images saved in a painting file and
// opened again by the application core.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "app/core/CoreMessages.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/core/file/PaintingPictures.h"
#include "app/core/app/CPGXApp.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "framework/shell/CWindowBase.h"
#include "framework/imagefiles/ImageStreams.h"
#include "tests/app/panes/reference/ReferenceFixture.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/PngHeader.h"

namespace {

// Adds the round trip through a painting file. Saving and opening go through the application's own
// messages, so the tests cover the path a user's command takes and not just the record's reader
// and writer.
class ReferenceRecordTest : public ReferenceFixture {
protected:
    // Saves the painting as `name`.kvp, closes its reference panes and drops its tracing
    // image, then opens the file again: the open's result, or the first failure before.
    zResult SaveCloseAndReopen(const char16_t* name) {
        zCString path(name);
        path += zCString(u".kvp");
        zCString file;
        file.AssignUTF8(harness.folder_.File(path.ToUTF8()));
        CProjectInfo request;
        // The name goes in without the extension, while the file reference carries it. One request
        // serves both the save and the open, so both address the same file. As elsewhere here, a
        // nonzero result is a failure and ends the sequence.
        if (zResult r = request.name.Assign(name)) return r;
        request.file = zCFRef(file);
        if (zResult r = Send(MsgTo::kBackbone, kMsgSavePainting, nullptr, &request)) return r;
        // Panes and tracing image must be gone before the file is opened, or leftovers could pass
        // for restored ones. The panes are counted only after a heartbeat, and any still listed
        // make the helper fail instead of opening.
        if (zResult r = harness.backdrop->CloseTransientPanes(nullptr, 0)) return r;
        harness.Heartbeat();
        if (harness.backdrop->Panes().References().size != 0) return kBadParameter;
        if (zResult r = Send(MsgTo::kBackbone, kMsgClearTracingImage, nullptr)) return r;
        return Send(MsgTo::kBackbone, kMsgOpenPainting, nullptr, &request);
    }
};

// Copies the bytes because the offset need not be aligned: chunks follow a picture of arbitrary
// length. The caller checks that four bytes are there.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}
// The 64-bit size sits 4 bytes into a chunk header, so it is often not on an 8-byte boundary;
// copying avoids a misaligned read.
int64_t I64At(const std::vector<uint8_t>& b, size_t at) {
    int64_t v = 0;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

// A chunk is a 4-byte tag, an 8-byte size and then the content, and the size leaves out those 12
// header bytes. The container's size is therefore the whole length less 12, and its first field
// starts at offset 12.
TEST_F(ReferenceRecordTest, WritesTheContainerAndItsSixFieldsInOrder) {
    ReferenceFields fields;
    // The numbers differ from one another, so swapped fields show, and the fractions are exact in
    // binary, so they can be compared with EXPECT_EQ after the round trip.
    fields.radians = 0.125f;
    fields.side = 210;
    fields.k = 2.5f;
    fields.px = 3.0f;
    fields.py = -4.0f;
    CKV2Reference* pane = Restore(Record(fields));
    ASSERT_NE(pane, nullptr);
    zCMemFile out;
    ASSERT_EQ(pane->WriteChunks(&out), kSuccess);
    const std::vector<uint8_t> b = StreamContent(out);
    ASSERT_GE(b.size(), 12u);
    EXPECT_EQ(U32At(b, 0), kReferenceRecordTag);
    EXPECT_EQ(I64At(b, 4), static_cast<int64_t>(b.size()) - 12);
    const uint32_t tags[] = {kReferenceImageTag, kReferenceAngleTag, kReferenceSizeTag,
                             kReferenceCentreTag, kReferenceZoomTag, kReferencePanTag};
    // Content sizes in the order of the tags; -1 stands for the picture, whose length depends on
    // its encoding.
    const int64_t sizes[] = {-1, 4, 8, 8, 4, 8};
    size_t at = 12;
    for (int i = 0; i < 6; ++i) {
        // Stops the test before a header is read past the end, which a wrong size in an earlier
        // field would otherwise cause.
        ASSERT_LE(at + 12, b.size()) << i;
        EXPECT_EQ(U32At(b, at), tags[i]) << i;
        const int64_t size = I64At(b, at + 4);
        if (sizes[i] >= 0) {
            EXPECT_EQ(size, sizes[i]) << i;
        }
        // The picture is a PNG.
        if (i == 0) {
            EXPECT_EQ(std::memcmp(b.data() + at + 12, "\x89PNG", 4), 0);
        }
        // Steps over header and content: the angle, for example, takes 12 + 4 = 16 bytes.
        at += 12 + static_cast<size_t>(size);
    }
    // The walk has to end exactly at the last byte, so nothing may follow the pan.
    EXPECT_EQ(at, b.size());

    // And reads back into the same values.
    EXPECT_EQ(kSuccess, out.Seek(0));
    // LoadImageData only fills the pending values and the picture, so a bare pane that is never
    // shown is enough to read them.
    CKV2Reference back;
    ASSERT_EQ(back.LoadImageData(&out, static_cast<int64_t>(b.size())), kSuccess);
    EXPECT_EQ(back.pendingRotation, 0.125f);
    // The single side of 210 comes back as both width and height.
    EXPECT_EQ(back.pendingSize, zCPoint(210, 210));
    EXPECT_EQ(back.pendingZoom, 2.5f);
    EXPECT_EQ(back.pendingPan, zCFPoint(3.0f, -4.0f));
    // The centre is kept as a fraction of the 1024 x 768 area, so the tolerance of 1/1024 or 1/768
    // is one pixel.
    EXPECT_NEAR(back.pendingCentre.x, 0.5f, 1.0f / 1024.0f);
    EXPECT_NEAR(back.pendingCentre.y, 0.5f, 1.0f / 768.0f);
    ASSERT_NE(back.sourceImage, nullptr);
    EXPECT_EQ(back.sourceImage->width, 90);
    EXPECT_EQ(back.sourceImage->height, 60);
}

// Each record leaves out one field and keeps the others, so a default can be tied to the field
// that is missing.
TEST_F(ReferenceRecordTest, MissingFieldsTakeTheirDefaults) {
    ReferenceFields noSize;
    noSize.size = false;
    CKV2Reference* sized = Restore(Record(noSize));
    ASSERT_NE(sized, nullptr);
    ASSERT_NE(sized->rotater, nullptr);
    EXPECT_EQ(sized->rotater->GetWidth(), 300);
    EXPECT_EQ(sized->rotater->GetHeight(), 300);

    ReferenceFields noCentre;
    noCentre.centre = false;
    CKV2Reference* placed = Restore(Record(noCentre));
    ASSERT_NE(placed, nullptr);
    const zCFPoint centre = RootCentre(placed);
    // The default centre is a quarter of the way in: 0.25 * 1024 = 256 and 0.25 * 768 = 192.
    EXPECT_NEAR(centre.x, 256.0f, 0.5f);
    EXPECT_NEAR(centre.y, 192.0f, 0.5f);

    ReferenceFields noPicture;
    noPicture.picture = false;
    // Preset to something other than success, so the loaded result has to be written by Restore.
    zResult loaded = -1;
    zResult shown = -1;
    CKV2Reference* empty = Restore(Record(noPicture), &loaded, &shown);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(loaded, kSuccess);
    // Loading and showing are judged apart: a record without a picture reads well, but the pane
    // cannot be shown from it, and no rotater is made.
    EXPECT_EQ(shown, kBadParameter);
    EXPECT_EQ(empty->rotater, nullptr);
}

TEST_F(ReferenceRecordTest, DamagedRecordsAreRefusedInsideTheirBounds) {
    const ChunkBytes fields = FieldChunks(ReferenceFields());
    // A picture whose header names more pixels than a reference pane takes.
    CImage small(4, 4);
    zCMemFile png;
    ASSERT_EQ(SaveImageToMemFile(&png, small, zCString(u"PNG")), kSuccess);
    // The file is a real 4 x 4 PNG with only its declared size changed, so the refusal has to come
    // from the header's numbers and not from a broken file.
    const std::vector<uint8_t> huge = pngheader::WithDeclaredSize(StreamContent(png), 8193, 8193);
    ChunkBytes hugePicture;
    for (const uint8_t b : huge) hugePicture.Fill(b, 1);
    // Several rows turn on exact sizes. The chunk of 400 bytes has only 4 behind it. The container
    // of 12 has room for the pan's header but not for its 8 bytes of content. The short header has
    // 4 + 3 = 7 of its 12 bytes. The unknown chunk is 9 bytes long, and the fields after it are
    // read only if it is skipped by just that much. An empty stream is accepted, while a container
    // of size 0 is not.
    struct Row {
        const char* name;
        ChunkBytes bytes;
        zResult result;
    } rows[] = {
        {"a chunk size of 0", ChunkBytes().ChunkWithSize(kReferenceRecordTag, 0), kInvalidFile},
        {"a negative chunk size", ChunkBytes().ChunkWithSize(kReferenceAngleTag, -4, ChunkBytes().F32(1.0f)),
         kInvalidFile},
        {"a chunk beyond the given size", ChunkBytes().ChunkWithSize(kReferenceAngleTag, 400, ChunkBytes().F32(1.0f)),
         kInvalidFile},
        {"a field beyond its container",
         ChunkBytes()
             .ChunkWithSize(kReferenceRecordTag, 12, ChunkBytes())
             .Append(ChunkBytes().Chunk(kReferencePanTag, ChunkBytes().F32(1.0f).F32(2.0f))),
         kInvalidFile},
        {"an angle of 8 bytes", ChunkBytes().Chunk(kReferenceAngleTag, ChunkBytes().F32(1.0f).F32(2.0f)), kInvalidFile},
        {"a size of 4 bytes", ChunkBytes().Chunk(kReferenceSizeTag, ChunkBytes().I32(300)), kInvalidFile},
        {"a centre of 12 bytes", ChunkBytes().Chunk(kReferenceCentreTag, ChunkBytes().F32(1).F32(1).F32(1)),
         kInvalidFile},
        {"a zoom of 2 bytes", ChunkBytes().Chunk(kReferenceZoomTag, ChunkBytes().Fill(0, 2)), kInvalidFile},
        {"a pan of 4 bytes", ChunkBytes().Chunk(kReferencePanTag, ChunkBytes().F32(1.0f)), kInvalidFile},
        {"a header cut short", ChunkBytes().U32(kReferenceAngleTag).Fill(4, 3), kInvalidFile},
        {"a picture that is no picture", ChunkBytes().Chunk(kReferenceImageTag, ChunkBytes().Fill(0x55, 64)),
         kInvalidFile},
        {"a header beyond the largest reference picture", ChunkBytes().Chunk(kReferenceImageTag, hugePicture),
         kInvalidFile},
        {"an unknown tag is skipped by its size",
         ChunkBytes().Chunk(kReferenceRecordTag, ChunkBytes().Chunk(0xFF0035FFu, ChunkBytes().Fill(1, 9)).Append(fields)),
         kSuccess},
        {"nothing at all", ChunkBytes(), kSuccess},
    };
    for (const Row& row : rows) {
        zCMemFile stream;
        row.bytes.LoadInto(stream);
        // A new pane for each row, so that nothing read from one record can help or hurt the next.
        CKV2Reference pane;
        const zResult r = pane.LoadImageData(&stream, static_cast<int64_t>(row.bytes.bytes().size()));
        if (row.result == kSuccess) {
            EXPECT_EQ(r, kSuccess) << row.name;
        } else {
            EXPECT_NE(r, kSuccess) << row.name;
            // For the row whose name begins with "a picture" any failure will do; the others must
            // give their exact result. The choice hangs on the name's first nine characters, so
            // renaming a row can change what is checked.
            if (std::strncmp(row.name, "a picture", 9) != 0) {
                EXPECT_EQ(r, row.result) << row.name;
            }
        }
    }
}

// A picture that memory cannot hold, for its bytes or for its pixels, is out of memory:
// the record is never read as one without its picture, which the next save would lose.
TEST_F(ReferenceRecordTest, APictureMemoryCannotHoldIsOutOfMemoryNotPassedOver) {
    // The pixels take 300 * 200 * 4 = 240000 bytes, more than the largest block of 200 * 1024 =
    // 204800 that the last row allows. A smaller picture would slip under that limit and the row
    // would no longer fail.
    CImage picture(300, 200);
    zCMemFile png;
    ASSERT_EQ(SaveImageToMemFile(&png, picture, zCString(u"PNG")), kSuccess);
    ChunkBytes encoded;
    for (const uint8_t b : StreamContent(png)) encoded.Fill(b, 1);
    const ChunkBytes record = ChunkBytes().Chunk(kReferenceRecordTag, ChunkBytes().Chunk(kReferenceImageTag, encoded));
    struct Row {
        const char* name;
        int successes;   // allocations that succeed before every later one fails; -1 none fail
        size_t largest;  // the largest block memory gives; 0 no limit
        zResult result;
    } rows[] = {
        {"memory enough", -1, 0, kSuccess},
        {"no memory for the picture's bytes", 0, 0, kOutOfMemory},
        {"no memory for its pixels", -1, 200 * 1024, kOutOfMemory},
    };
    for (const Row& row : rows) {
        zCMemFile stream;
        // Filled before the limits start, so that they strike the reading of the record and not
        // its preparation.
        record.LoadInto(stream);
        CKV2Reference pane;
        zResult r = kSuccess;
        {
            // Optional, so that a row sets up just the limit it asks for. Both end with this
            // block, before the checks below need memory for their messages.
            std::optional<FailingAlloc> failing;
            std::optional<LargeAllocFails> large;
            if (row.successes >= 0) failing.emplace(row.successes);
            if (row.largest > 0) large.emplace(row.largest);
            r = pane.LoadImageData(&stream, static_cast<int64_t>(record.bytes().size()));
        }
        EXPECT_EQ(r, row.result) << row.name;
        // A refused load leaves the pane with no picture at all, reported as 0 x 0, and not with
        // one that is half made.
        EXPECT_EQ(pane.PictureSize(), row.result == kSuccess ? zCPoint(300, 200) : zCPoint(0, 0)) << row.name;
    }
}

// Values out of range do not refuse the record; each one is replaced or brought into range while
// the rest is kept. NaN and infinity give way to the defaults: angle 0, centre 0.25, zoom 1, pan
// 0. A zoom of 0.25 is raised to 1, a side of 0 to 1, and a side of 2000000000 is cut to 32000.
TEST_F(ReferenceRecordTest, StoredValuesAreMadeSafe) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        const char* name;
        // The rows fill this by position, each flag followed by its field's values, so a member
        // added in the middle of ReferenceFields shifts the numbers after it.
        ReferenceFields fields;
        float rotation;
        zCPoint size;
        zCFPoint centre;
        float zoom;
        zCFPoint pan;
    } rows[] = {
        {"not numbers", {true, 90, 60, true, nan, true, 300, true, nan, inf, true, nan, true, -inf, nan},
         0.0f, zCPoint(300, 300), zCFPoint(0.25f, 0.25f), 1.0f, zCFPoint(0.0f, 0.0f)},
        {"zoom below 1 and a side of 0", {true, 90, 60, true, 0.0f, true, 0, true, 0.5f, 0.5f, true, 0.25f, true, 0, 0},
         0.0f, zCPoint(1, 1), zCFPoint(0.5f, 0.5f), 1.0f, zCFPoint(0.0f, 0.0f)},
        {"a huge side", {true, 90, 60, true, 0.0f, true, 2000000000, true, 0.5f, 0.5f, true, 1.0f, true, 0, 0},
         0.0f, zCPoint(32000, 32000), zCFPoint(0.5f, 0.5f), 1.0f, zCFPoint(0.0f, 0.0f)},
    };
    for (const Row& row : rows) {
        const ChunkBytes bytes = Record(row.fields);
        zCMemFile stream;
        bytes.LoadInto(stream);
        CKV2Reference pane;
        ASSERT_EQ(pane.LoadImageData(&stream, static_cast<int64_t>(bytes.bytes().size())), kSuccess) << row.name;
        // NaN is unequal even to itself, so one that got through to the pane would fail these
        // comparisons.
        EXPECT_EQ(pane.pendingRotation, row.rotation) << row.name;
        EXPECT_EQ(pane.pendingSize, row.size) << row.name;
        EXPECT_EQ(pane.pendingCentre, row.centre) << row.name;
        EXPECT_EQ(pane.pendingZoom, row.zoom) << row.name;
        EXPECT_EQ(pane.pendingPan, row.pan) << row.name;
    }
}

TEST_F(ReferenceRecordTest, APaintingWithTwoReferenceImagesReopensWithBoth) {
    // The window the application's own code asks for while it sets up, saves and opens.
    harness.Shell().currentWindow = GetWindowList().data[0];
    CProjectInfo info(640, 480, zCString(u"references"), zCString(u""), 0);
    // The painting has to be set up before pictures are opened, as it is what the save writes and
    // the open restores.
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &info), kSuccess);
    CKV2Reference* first = OpenPicture(200, 100);
    CKV2Reference* second = OpenPicture(120, 160);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The two panes get different places and different changes, one a zoom and the other a pan, so
    // that values restored to the wrong pane are noticed.
    ASSERT_EQ(first->rootWidget->SetPosition(100, 80, 0), kSuccess);
    ASSERT_EQ(second->rootWidget->SetPosition(500, 300, 0), kSuccess);
    first->ZoomBy(zCFPoint(-40.0f, 0.0f));
    second->PanBy(zCFPoint(5.0f, 7.0f));
    // Plain copies of what a pane shows. The panes are closed during the round trip, so their
    // pointers cannot be used for the comparison afterwards.
    struct Kept {
        zCFPoint centre;
        float angle;
        zCPoint size;
        float zoom;
        zCFPoint pan;
    };
    // Reads through the rotater, so the pane must have one; for the reopened panes that is
    // asserted before the call.
    const auto keep = [](CKV2Reference* pane) {
        return Kept{RootCentre(pane), pane->rotater->GetAngle(),
                    zCPoint(pane->rotater->GetWidth(), pane->rotater->GetHeight()), pane->zoom, pane->pan};
    };
    const Kept kept[2] = {keep(first), keep(second)};

    ASSERT_EQ(SaveCloseAndReopen(u"two-references"), kSuccess);
    ASSERT_EQ(harness.backdrop->Panes().References().size, 2);
    // Compared by index, so the panes must also come back in the order in which they were opened.
    for (int i = 0; i < 2; ++i) {
        auto* pane = dynamic_cast<CKV2Reference*>(harness.backdrop->Panes().References().data[i]);
        ASSERT_NE(pane, nullptr);
        ASSERT_NE(pane->rotater, nullptr);
        const Kept now = keep(pane);
        // The centre passes through a fraction of the area and is placed again, so half a pixel is
        // allowed. Angle, size, zoom and pan are stored as they are and have to match exactly.
        EXPECT_NEAR(now.centre.x, kept[i].centre.x, 0.5f) << i;
        EXPECT_NEAR(now.centre.y, kept[i].centre.y, 0.5f) << i;
        EXPECT_EQ(now.angle, kept[i].angle) << i;
        EXPECT_EQ(now.size, kept[i].size) << i;
        EXPECT_EQ(now.zoom, kept[i].zoom) << i;
        EXPECT_EQ(now.pan, kept[i].pan) << i;
        EXPECT_TRUE(pane->IsShown()) << i;
    }
}

// What the painting was allowed to take it saves and opens again: as many reference
// images as a painting file opens, one of them also the tracing image; one more is
// refused before and after the round trip.
TEST_F(ReferenceRecordTest, APaintingWithAsManyReferencesAsAFileOpensSavesAndReopensWhole) {
    harness.Shell().currentWindow = GetWindowList().data[0];
    CProjectInfo info(64, 64, zCString(u"references"), zCString(u""), 0);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &info), kSuccess);
    CCanvas* canvas = harness.app.GetBackbone()->GetCanvas();
    ASSERT_NE(canvas, nullptr);
    // Each picture has its own width, 8, 9, 10 and so on, so that a pane can be told from the
    // others after reopening.
    for (int32_t i = 0; i < kPaintingMostReferences; ++i) ASSERT_NE(OpenPicture(8 + i, 6), nullptr) << i;
    // Tries one more picture and wants three things together: no pane, exactly one new alert, and
    // the number 32 in its text. The count is compared before the last alert is read, so an empty
    // list is never asked for its last entry.
    const auto refusedOneMore = [&] {
        const size_t alerts = harness.alerts.shown.size();
        const bool refused = OpenPicture(5, 5) == nullptr;
        return refused && harness.alerts.shown.size() == alerts + 1 &&
               harness.alerts.shown.back().text.find("32") != std::string::npos;
    };
    EXPECT_TRUE(refusedOneMore());
    auto* first = dynamic_cast<CKV2Reference*>(harness.backdrop->Panes().References().data[0]);
    ASSERT_NE(first, nullptr);
    // The tracing image is set the way a user would, by an item chosen from the pane's menu. The
    // menu has to carry the reference menu's id for the pane to be told which menu the item
    // belongs to.
    CKV2PopupMenu menu;
    menu.descriptionId = static_cast<int32_t>(kReferenceMenuId);
    ASSERT_EQ(first->HandleMessage(kMsgPopupItemChosen.id, &menu, kReferenceItemTrace, 1), kHandledResult);
    ASSERT_NE(canvas->tracingImage, nullptr);

    ASSERT_EQ(SaveCloseAndReopen(u"most-references"), kSuccess);
    ASSERT_EQ(harness.backdrop->Panes().References().size, kPaintingMostReferences);
    for (int32_t i = 0; i < kPaintingMostReferences; ++i) {
        auto* pane = dynamic_cast<CKV2Reference*>(harness.backdrop->Panes().References().data[i]);
        ASSERT_NE(pane, nullptr);
        // Width 8 + i at index i shows that no picture was lost, repeated or moved to another
        // place in the list.
        EXPECT_EQ(pane->PictureSize(), zCPoint(8 + i, 6)) << i;
    }
    // The helper cleared the tracing image before opening, so one that is present now was restored
    // from the file. Its width of 8 is that of the first picture, the one it was made from.
    ASSERT_NE(canvas->tracingImage, nullptr);
    EXPECT_EQ(canvas->tracingImage->width, 8);
    // The reopened panes have to count towards the limit just like those opened by hand.
    EXPECT_TRUE(refusedOneMore());
}

}  // namespace

