#pragma once
// Reference panes on the application's window: pictures to open (a PNG file of four
// coloured quadrants), records to restore from, and the pane's widgets.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/panes/reference/CKV2Reference.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/image/CRotaterWidget.h"
#include "tests/support/ChunkBytes.h"
#include "tests/support/PaneHarness.h"

// The quadrants' colours: top-left, top-right, bottom-left, bottom-right.
constexpr uint32_t kReferenceQuadrants[4] = {0xFFC03020u, 0xFF2050C0u, 0xFF30A040u, 0xFFE0C020u};

class ReferenceFixture : public ::testing::Test {
protected:
    explicit ReferenceFixture(bool recordingBackbone = false)
        : harness(PaneHarness::Language::kEnglish, recordingBackbone) {}

    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        harness.backdrop->paneAnimationEnabled = 0;
        container = harness.backdrop->FindById(100904);
        ASSERT_NE(container, nullptr);
    }

    // A picture of four coloured quadrants.
    static CImage* Quadrants(int32_t width, int32_t height) {
        auto* image = new CImage(width, height);
        CImNav nav(image, nullptr);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                nav.At(x, y) = kReferenceQuadrants[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
        return image;
    }
    static ChunkBytes PngOf(int32_t width, int32_t height) {
        CImage* image = Quadrants(width, height);
        zCMemFile stream;
        const zResult r = SaveImage(&stream, *image, zCString(u"PNG"));
        delete image;
        EXPECT_EQ(r, kSuccess);
        ChunkBytes bytes;
        for (uint8_t b : StreamContent(stream)) bytes.Fill(b, 1);
        return bytes;
    }
    // A PNG file of the picture; its path.
    std::string PictureFile(int32_t width, int32_t height) {
        const std::string path = harness.folder_.File("picture-" + std::to_string(width) + "x" +
                                                      std::to_string(height) + ".png");
        const ChunkBytes png = PngOf(width, height);
        const std::vector<uint8_t>& bytes = png.bytes();
        std::FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        if (file) {
            EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
            std::fclose(file);
        }
        return path;
    }
    // Opened by the backdrop from a picture file; null when none was opened.
    CKV2Reference* OpenPicture(int32_t width, int32_t height) {
        zCString text;
        text.AssignUTF8(PictureFile(width, height));
        const zCFRef file(text);
        const int32_t before = harness.backdrop->Panes().References().size;
        EXPECT_EQ(harness.backdrop->OpenReferenceImage(&file), kSuccess);
        if (harness.backdrop->Panes().References().size != before + 1) return nullptr;
        return dynamic_cast<CKV2Reference*>(harness.backdrop->Panes().References().data[before]);
    }
    // A pane built in the container and listed by the backdrop that reads the record,
    // then shown when it loaded. The load's result goes to `loaded`, the show's to
    // `shown`.
    CKV2Reference* Restore(const ChunkBytes& record, zResult* loaded = nullptr, zResult* shown = nullptr) {
        auto* pane = new CKV2Reference();
        if (pane->Create(nullptr, container) != kSuccess) {
            delete pane;
            return nullptr;
        }
        // The backdrop deletes it with the window, as it does the panes it restores.
        std::unique_ptr<CBackdropPane> kept(pane);
        EXPECT_EQ(harness.backdrop->Panes().KeepReference(kept), kSuccess);
        zCMemFile stream;
        record.LoadInto(stream);
        const zResult l = pane->LoadImageData(&stream, static_cast<int64_t>(record.bytes().size()));
        if (loaded) *loaded = l;
        if (l != kSuccess) return pane;
        const zResult s = pane->Show(0, 0, 0, 0, nullptr);
        if (shown) *shown = s;
        return pane;
    }
    // The record's fields as the pane writes them, each present when asked.
    struct ReferenceFields {
        bool picture = true;
        int32_t width = 90;
        int32_t height = 60;
        bool angle = true;
        float radians = 0.05f;
        bool size = true;
        int32_t side = 240;
        bool centre = true;
        float cx = 0.5f;
        float cy = 0.5f;
        bool zoom = true;
        float k = 1.0f;
        bool pan = true;
        float px = 0.0f;
        float py = 0.0f;
    };
    static ChunkBytes FieldChunks(const ReferenceFields& f) {
        ChunkBytes b;
        if (f.picture) b.Chunk(kReferenceImageTag, PngOf(f.width, f.height));
        if (f.angle) b.Chunk(kReferenceAngleTag, ChunkBytes().F32(f.radians));
        if (f.size) b.Chunk(kReferenceSizeTag, ChunkBytes().I32(f.side).I32(f.side));
        if (f.centre) b.Chunk(kReferenceCentreTag, ChunkBytes().F32(f.cx).F32(f.cy));
        if (f.zoom) b.Chunk(kReferenceZoomTag, ChunkBytes().F32(f.k));
        if (f.pan) b.Chunk(kReferencePanTag, ChunkBytes().F32(f.px).F32(f.py));
        return b;
    }
    static ChunkBytes Record(const ReferenceFields& f) { return ChunkBytes().Chunk(kReferenceRecordTag, FieldChunks(f)); }

    // The centre of the pane's root in the container.
    static zCFPoint RootCentre(CKV2Reference* pane) {
        const zCRect& b = pane->rootWidget->bounds;
        return zCFPoint(static_cast<float>(b.left + b.right) / 2.0f, static_cast<float>(b.top + b.bottom) / 2.0f);
    }
    static uint32_t Pixel(CImage* image, int32_t x, int32_t y) { return CImNav(image, nullptr).At(x, y); }
    // A point of the display image in window coordinates.
    static zCPoint DisplayToWindow(CKV2Reference* pane, const zCPoint& p) {
        zCPoint at = pane->rotater->SourceToWidgetPoint(p);
        pane->rotater->PointToWindow(at);
        return at;
    }

    PaneHarness harness;
    CWidget* container = nullptr;

};
