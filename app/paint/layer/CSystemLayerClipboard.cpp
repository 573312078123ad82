#include "app/paint/layer/CSystemLayerClipboard.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/CLayerManager.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "framework/core/app/MsgId.h"
#include "framework/core/app/zCProgress.h"
#include "framework/core/base/zCOSMemBlock.h"
#include "framework/core/base/zError.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/host/clipboard.h"
#include "framework/imagefiles/ClipboardImages.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImage.h"

namespace {

// Puts the flavour at the offer's end: 0, or 5 when memory cannot hold the offer.
zResult Offer(std::vector<host::ClipboardFlavour>& flavours, host::ClipboardFlavour&& flavour) {
    try {
        flavours.push_back(std::move(flavour));
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    return kSuccess;
}

// The rendered layer with its paper as a PNG flavour: 0, or why it could not be had.
zResult AddLayerImage(CLayerManager& manager, int32_t index, zCProgress& progress,
                      std::vector<host::ClipboardFlavour>& flavours) {
    CLayerRenderRequest request;
    request.layerIndex = index;
    request.fullPaper = 1;
    const zResult rendered = Send(MsgTo::kBackbone, kMsgRenderLayerImage, &manager, &request);
    std::unique_ptr<CImage> image(request.destination);
    if (rendered != kSuccess) return rendered;
    if (!image) return kCreateObjectError;
    (void)progress.Advance(1);  // the progress display is best effort
    host::ClipboardFlavour flavour;
    if (zResult made = MakeClipboardImageFlavour(image.get(), &flavour)) return made;
    (void)progress.Advance(1);
    return Offer(flavours, std::move(flavour));
}

// A paint layer's own bytes as a flavour: 0, with nothing added for a marker; or why
// they could not be had.
zResult AddLayerBytes(CLayerBase* layer, zCProgress& progress, std::vector<host::ClipboardFlavour>& flavours) {
    if (!layer || layer->GetKind() != kLayerKindPaint) return kSuccess;
    zCMemFile stream;
    if (zResult written = layer->Write(&stream, 1, &progress)) return written;
    const int64_t size = stream.GetSize();
    CMemBlock* block = stream.GetBlock();
    if (size <= 0 || !block || !block->data) return kCreateObjectError;
    host::ClipboardFlavour flavour;
    flavour.type = kLayerClipboardType;
    try {
        flavour.bytes.assign(block->data, block->data + size);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    return Offer(flavours, std::move(flavour));
}

// Reads the own flavour's bytes into a new paint layer at index n. On failure the layer
// is gone again and the reader's code is returned; `refused` says the layer, or a grain
// picture its read would decode, would take the painting past its pictures' budget
// (told), and nothing was kept. `grainUnread` says the layer was read without a grain
// picture it holds.
zResult ReadLayer(CLayerManager& manager, std::vector<uint8_t>& bytes, int32_t n, bool& refused,
                  bool& grainUnread) {
    const int64_t count = static_cast<int64_t>(bytes.size());
    // Fewer bytes cannot hold a layer: the flavour is damaged.
    if (count < kLayerClipboardMinBytes) return kInvalidFile;
    // A memory block counts at most 32 bits of bytes; no layer that large is read.
    if (count > INT32_MAX) return kInvalidFile;
    zCProgress progress(static_cast<int32_t>(count), zCString(u""), 0);
    zCOSMemBlock block(bytes.data(), static_cast<uint32_t>(count));
    zCMemFile stream(&block);
    if (zResult inserted = manager.InsertLayer(n, kLayerKindPaint)) return inserted;
    CLayerBase* layer = manager.GetLayer(n);
    // The layer may come from a painting of another size: only the part this painting
    // holds is read. Each grain picture its read decodes is weighed first, with the
    // painting's pictures and its decoder's work, where the layer reads it.
    auto* fresh = dynamic_cast<CLayer*>(layer);
    if (fresh) {
        fresh->takesPlaneSize = 1;
        fresh->grainRead = CLayer::GrainRead::kAdmitted;
    }
    const int32_t unread = fresh ? fresh->unreadGrains : 0;
    const zResult read = layer ? layer->ReadChunks(&stream, count, &progress) : kHandledResult;
    if (fresh) fresh->grainRead = CLayer::GrainRead::kDecode;
    grainUnread = fresh && fresh->unreadGrains > unread;
    refused = read == kHandledResult;
    if (read != kSuccess || !layer || layer->GetKind() != kLayerKindPaint) {
        manager.RemoveLayerAt(n);
        manager.UpdateGroupStates();
        return read != kSuccess ? read : kInvalidFile;
    }
    auto* paint = static_cast<CLayer*>(layer);
    // A layer read without a canvas to cut it to takes the canvas's size now, its paint
    // kept where it was from the top-left: every layer of a list has the canvas's size.
    const zCPoint size = paint->GetSize();
    if (manager.canvas && (size.x != manager.canvas->GetWidth() || size.y != manager.canvas->GetHeight())) {
        CLayerResize fit;
        fit.width = manager.canvas->GetWidth();
        fit.height = manager.canvas->GetHeight();
        if (zResult resized = paint->Resize(fit)) {
            manager.RemoveLayerAt(n);
            manager.UpdateGroupStates();
            return resized;
        }
    }
    // Weighed again as it stands, with the grain it holds or the one below it.
    if (zResult admitted = manager.AdmitPlacedLayer(n)) {
        refused = true;
        return admitted;
    }
    // A preview that cannot be sized or drawn only leaves the thumbnail stale.
    (void)paint->SetPreviewSize(gLayerPreviewSize.x, gLayerPreviewSize.y);
    // Named afresh, so that the layer's own name does not count as a clash.
    const zCString readName = paint->GetName();
    paint->SetName(zCString(u""));
    paint->SetName(manager.MakeUniqueLayerName(readName, 0));
    (void)paint->UpdatePreview(paint->GetSize());
    manager.UpdateGroupStates();
    manager.currentIndex = n;
    return kSuccess;
}

// Shows the pasted layer at once: the pending transform dropped, the painting drawn
// into the canvas's display and the view invalidated.
zResult ShowPastedLayer(CLayerManager& manager, int32_t n) {
    auto* canvas = dynamic_cast<CCanvas*>(manager.canvas);
    if (!canvas) return kSuccess;
    if (CLayerTransformPreview* preview = GetLayerTransformPreview()) preview->ResetTransform();
    return canvas->ShowPendingLayer(n);
}

// A refusal of what the clipboard holds: one alert, its title and its sentence.
void TellRefused(uint32_t titleId, uint32_t textId) {
    ReportProblem(PresetStringField(titleId), PresetStringField(textId));
}

// A paste that failed: for want of memory, or on what the clipboard holds.
void TellUnpasted(zResult code) {
    if (code == kOutOfMemory || code == kCreateObjectError)
        TellPasteFailed(code);
    else
        TellRefused(kPastedDamagedTitleStringId, kPastedDamagedStringId);
}

// The clipboard's image as a new layer through the canvas; the reader's or the canvas's code.
zResult PasteImage(CLayerManager& manager) {
    auto image = std::make_unique<CImage>();
    zCProgress progress(100, zCString(u""), 1);
    bool decodingTooLarge = false;
    const zResult read = GetClipboardImageWithin(image.get(), kPastedImageLargestSide, kPastedImageLargestPixels,
                                                 kPastedImageMostWork, &decodingTooLarge);
    if (read == kOutOfRange && decodingTooLarge) TellPastedDecodingTooLarge(kPastedDamagedTitleStringId);
    else if (read == kOutOfRange) TellRefused(kPastedImageTooLargeTitleStringId, kPastedImageTooLargeStringId);
    else if (read == kNotImplemented) TellRefused(kPastedDamagedTitleStringId, kPastedUnsupportedStringId);
    // Nothing to paste (2) is no failure to tell.
    else if (read != kSuccess && read != kHandledResult) TellUnpasted(read);
    if (read != kSuccess) return read;
    // The canvas takes the image over; what it could not make of it is told here, as a
    // paste.
    const zResult shown = Send(MsgTo::kBackbone, kMsgPasteAsTransform, &manager, image.release());
    if (shown == kSuccess || shown == kHandledResult) return shown;
    TellPasteFailed(shown);
    return kHandledResult;
}

}  // namespace

void TellPastedDecodingTooLarge(uint32_t titleId) {
    zCString text = PresetStringField(kPastedDecodingTooLargeStringId);
    text.Replace(zCString(u"^1"), PresetStringField(kDecodingTooLargeReasonStringId));
    ReportProblem(PresetStringField(titleId), text);
}

zResult CSystemLayerClipboard::CopyLayerToClipboard(CLayerManager& manager, int32_t index) {
    Send(MsgTo::kRoot, kMsgLayerOpStart, &manager);
    const int32_t count = manager.CountAll();
    if (count == 0) return kSuccess;
    zCProgress progress(kLayerCopySteps, zCString(u""), 0);
    // The whole offer is made before it is put: a copy that cannot be made leaves what
    // the clipboard held, from this program or another, and is told once.
    std::vector<host::ClipboardFlavour> flavours;
    zResult made = AddLayerImage(manager, index, progress, flavours);
    (void)progress.Advance(1);  // the progress display is best effort
    if (made == kSuccess) made = AddLayerBytes(manager.GetLayer(std::clamp(index, 0, count - 1)), progress, flavours);
    if (made == kSuccess) {
        const int32_t put = host::GetClipboard().PutFlavours(flavours);
        if (put == 0) return kSuccess;
        if (put != 5) {
            TellRefused(kClipboardRefusedTitleStringId, kCopyFailedStringId);
            return kHandledResult;
        }
        made = kOutOfMemory;
    }
    // A part that could not be made says no more than that: nothing told it.
    TellCommandFailed(made == kHandledResult ? kCreateObjectError : made, kCopyFailedStringId);
    return kHandledResult;
}

zResult CSystemLayerClipboard::PasteLayer(CLayerManager& manager) {
    Send(MsgTo::kRoot, kMsgLayerOpStart, nullptr);
    const int32_t n = std::clamp(manager.currentIndex, 0, std::max(manager.CountAll() - 1, 0)) + 1;
    zResult result = kHandledResult;
    bool grainUnread = false;
    {
        std::vector<uint8_t> bytes;
        const int32_t held = host::GetClipboard().ReadFlavour(kLayerClipboardType, &bytes);
        if (held == 5) result = kOutOfMemory;
        if (held == 0) {
            bool refused = false;
            result = ReadLayer(manager, bytes, n, refused, grainUnread);
            if (refused) return kHandledResult;
            if (result == kSuccess) {
                if (zResult shown = ShowPastedLayer(manager, n)) {
                    // A layer the user cannot see would be committed with the next
                    // transform: nothing of the paste stays, and the alert says so.
                    manager.RemoveLayerAt(n);
                    TellPasteFailed(shown);
                    return kHandledResult;
                }
            }
        }
    }
    if (result != kSuccess) {
        // Without an image either, a damaged layer's own code says more than "nothing".
        if (zResult pasted = PasteImage(manager)) {
            if (pasted != kHandledResult) return pasted;
            if (result != kHandledResult) TellUnpasted(result);
            return result;
        }
    } else {
        Send(MsgTo::kRoot, kMsgShowLayerTransformPanel, &manager, n);
    }
    const int32_t refreshed = Send(MsgTo::kRoot, kMsgRefreshCanvas, &manager, 1);
    // Told over the layer pasted.
    if (result == kSuccess && grainUnread) TellRefused(kPastedGrainUnreadTitleStringId, kPastedGrainUnreadStringId);
    return refreshed != 0 ? refreshed : kSuccess;
}

int32_t CSystemLayerClipboard::CanPasteLayer() {
    std::vector<std::string> held;
    if (host::GetClipboard().ListTypes(&held) != 0) return 0;
    for (const std::string& type : held) {
        if (type == kLayerClipboardType || IsClipboardImageType(type)) return 1;
    }
    return 0;
}
