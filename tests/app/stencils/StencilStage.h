#pragma once
// A stand-in main window for the stencil tests: a backdrop (the root) with the canvas
// view (id 5) and the stencil layer (id 7), a bare canvas with its paint mask, the
// window-sized guide mask, a recording backbone, the fake widget shell and host clock,
// and the stencil manager over them. The system resources (the pivot marker record) or
// the shipped fonts (for the ruler labels) are the application's resource file.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/paint/canvas/CCanvas.h"
#include "app/stencils/CFrisketWidget.h"
#include "app/stencils/CKV3FrisketManager.h"
#include "app/stencils/FrisketRender.h"
#include "app/stencils/StencilMessages.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "framework/core/stream/zCFile.h"
#include "framework/host/fake/FakeClock.h"
#include "framework/imagefiles/zCImageFileDecoder.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/text/font/zCFont.h"
#include "framework/text/render/CTextRenderer.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/FakeWidgetShell.h"
#include "tests/support/RecordingBackbone.h"
#include "tests/support/StreamBytes.h"

namespace stencilstage {

// An 8-bit image of the size whose pixels the function gives.
inline CImage8* MakeShape(int32_t w, int32_t h, const std::function<uint8_t(int32_t, int32_t)>& at) {
    auto* image = new CImage8(w, h);
    CImNav8 nav(image, nullptr);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) nav.Row(y)[x] = at(x, y);
    return image;
}

// The bytes of an 8-bit image, row by row.
inline std::vector<uint8_t> Bytes(CImage8* image) {
    std::vector<uint8_t> out;
    CImNav8 nav(image, nullptr);
    for (int32_t y = 0; y < nav.height; ++y) out.insert(out.end(), nav.Row(y), nav.Row(y) + nav.width);
    return out;
}

// The main window as the stencils see it: a backdrop (the root) on the shell's window
// with the canvas view (id 5) and the stencil layer (id 7) filling it.
class StandInBackdrop {
public:
    StandInBackdrop(FakeWidgetShell& shell, int32_t w, int32_t h) {
        backdrop.window = shell.TheWindow();
        (void)backdrop.SetSize(w, h, 0);
        view = AddPlain(5, w, h);
        layer = AddPlain(7, w, h);
    }

    CBackdrop backdrop;
    CWidget* view = nullptr;
    CWidget* layer = nullptr;

private:
    CWidget* AddPlain(uint32_t id, int32_t w, int32_t h) {
        auto* widget = new CWidget;
        widget->resourceId = id;
        (void)widget->SetSize(w, h, 0);
        (void)widget->SetVisible(1, 0);
        (void)backdrop.AddChild(widget, 0);
        return widget;
    }
};

enum class Resources { kSystem, kFonts };

class StencilStage {
public:
    static constexpr int32_t kWindowW = 400;
    static constexpr int32_t kWindowH = 300;

    explicit StencilStage(Resources resources = Resources::kSystem, int32_t canvasW = 320, int32_t canvasH = 240) {
        if (resources == Resources::kFonts) {
            (void)zCFont::InitFreeType();
            BuildTextGammaTables(1.3f);
            fonts = true;
            (void)file.Open(TextPath(std::string(ZORVIK_RESOURCES_DIR) + "/fonts/fonts.zrf"), zCFile::kReadOnly);
            app.systemStream = &file;
        } else {
            (void)file.Open(TextPath(ZORVIK_SYSTEM_RESOURCE), zCFile::kReadOnly);
            app.systemStream = &file;
            (void)app.directory.Build(&file);
        }
        shell.root = &backdrop;
        (void)backdrop.SetVisible(1, 0);
        canvas.width = canvasW;
        canvas.height = canvasH;
        canvas.stencilMask = new CImage8(canvasW, canvasH);
        SetView(1.0f, 0.0f, zCPoint(40, 30));
        (void)guide.SetSize(kWindowW, kWindowH);
        manager.SetGuideMask(&guide);
        (void)manager.AttachView(&backdrop);
        manager.HandleMessage(kMsgCurrentCanvas, nullptr, msg_detail::Pack(&canvas), 1);
    }
    ~StencilStage() {
        FreeLabelImages();
        if (fonts) {
            app.pools[kFontPoolKind].DeleteAll();
            zCFont::DoneFreeType();
        }
    }

    // The view's zoom, rotation and page origin; the manager is told.
    void SetView(float zoom, float turns, const zCPoint& origin) {
        canvas.zoom = zoom;
        canvas.rotation = turns;
        canvas.viewRect = zCRect(origin.x, origin.y, origin.x + static_cast<int32_t>(canvas.width * zoom),
                                 origin.y + static_cast<int32_t>(canvas.height * zoom));
    }
    void Reposition() { manager.HandleMessage(kMsgPaneReposition, nullptr, 0, 1); }

    // An image stencil of the shape, installed at the offset from the canvas centre.
    CFrisketWidget* Install(CImage8* shape, uint32_t style, float scale, float turns, const zCFPoint& centre) {
        auto* s = new CFrisketWidget;
        s->manager = &manager;
        if (s->SetShape(shape) != kSuccess) return nullptr;
        (void)s->SetStyle(style, 0);
        if (manager.InstallStencil(s, scale, turns, centre) != kSuccess) return nullptr;
        return s;
    }
    CFrisketWidget* InstallRuler(uint32_t style, float scale, float turns, const zCFPoint& centre) {
        auto* s = new CFrisketWidget;
        s->manager = &manager;
        (void)s->SetKind(kStencilRuler);
        (void)s->SetStyle(style, 0);
        if (manager.InstallStencil(s, scale, turns, centre) != kSuccess) return nullptr;
        return s;
    }

    // Both masks as a rebuild over everything leaves them (the masks themselves stay).
    std::vector<uint8_t> RebuiltPaintMask() {
        const std::vector<uint8_t> kept = Bytes(canvas.stencilMask);
        const zCRect all(0, 0, canvas.width, canvas.height);
        (void)manager.RebuildPaintMask(all, all);
        std::vector<uint8_t> fresh = Bytes(canvas.stencilMask);
        Restore(canvas.stencilMask, kept);
        return fresh;
    }
    std::vector<uint8_t> RebuiltGuideMask() {
        const std::vector<uint8_t> kept = Bytes(&guide);
        const zCRect all(0, 0, kWindowW, kWindowH);
        (void)manager.RebuildGuideMask(all, all);
        std::vector<uint8_t> fresh = Bytes(&guide);
        Restore(&guide, kept);
        return fresh;
    }

    zCImageFileDecoder decoder;
    zCServiceScope<zCImageDecoder> decoderInstalled{gImageDecoder, &decoder};
    FakeWidgetShell shell;
    FakeAppServices app;
    zCFile file;
    host::FakeClock clock{5'000'000};
    RecordingBackbone backbone;
    StandInBackdrop window{shell, kWindowW, kWindowH};
    CBackdrop& backdrop = window.backdrop;
    CWidget* view = window.view;
    CWidget* layer = window.layer;
    CCanvas canvas;
    CImage8 guide;
    bool fonts = false;
    // Last, so that it goes first, as in the main backdrop: the stencils outlive it.
    CKV3FrisketManager manager;

private:
    static void Restore(CImage8* image, const std::vector<uint8_t>& bytes) {
        CImNav8 nav(image, nullptr);
        size_t at = 0;
        for (int32_t y = 0; y < nav.height; ++y)
            for (int32_t x = 0; x < nav.width; ++x) nav.Row(y)[x] = bytes[at++];
    }
};

}  // namespace stencilstage
