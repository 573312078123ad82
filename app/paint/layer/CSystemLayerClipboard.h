#pragma once
// The layer clipboard over the system clipboard. A copy puts the layer rendered with its
// paper as "image/png" and, for a paint layer, the layer itself in the program's own
// flavour: exactly the bytes CLayer::Write(stream, 1, progress) writes. A paste prefers
// the own flavour and falls back to any image on the clipboard, which the canvas adds
// as a new layer under a transform.

#include <cstdint>

#include "app/paint/layer/CLayerServices.h"

// The own flavour's type name.
inline constexpr const char* kLayerClipboardType = "com.Tessivar.Kelvran2.Layer";
// Fewer bytes than this cannot hold a layer: the own flavour is then damaged.
constexpr int64_t kLayerClipboardMinBytes = 17;
// A pasted image may be as large as an image opened as a painting: no side above
// 32000 pixels and no more pixels than a display image can count in bytes.
constexpr int64_t kPastedImageLargestSide = 32000;
constexpr int64_t kPastedImageLargestPixels = INT32_MAX / 4;
// What a pasted image's decoder may hold beside its pixels while it decodes: no more
// than a painting's pictures and their decoder's allowance may take together, as for an
// image opened as a painting or a layer (512 + 64 MB).
constexpr int64_t kPastedImageMostWork = int64_t{576} << 20;
// "The image on the clipboard is too large to paste.", under "The image is too large."
constexpr uint32_t kPastedImageTooLargeStringId = 0xB2D061A0;
constexpr uint32_t kPastedImageTooLargeTitleStringId = 110026;
// "What the clipboard holds is damaged or incomplete and could not be pasted.", under
// "The image could not be read."
constexpr uint32_t kPastedDamagedStringId = 0xB2D061E2;
constexpr uint32_t kPastedDamagedTitleStringId = 110020;
// "What the clipboard holds is of a type that is not supported and could not be
// pasted.", under the same title.
constexpr uint32_t kPastedUnsupportedStringId = 0xB2D06282;
// A paste refused because decoding its picture (an image's, or a pasted layer's grain)
// would take more memory than pictures may, the picture itself within their limits:
// "What the clipboard holds could not be pasted: ^1", ^1 the reason the file doors give,
// "there is not enough memory to decode the image."
constexpr uint32_t kPastedDecodingTooLargeStringId = 0xB2D062D0;
constexpr uint32_t kDecodingTooLargeReasonStringId = 0xB2D06281;
// A layer pasted without a grain picture it holds, which could not be read: "The paper
// grain of the pasted layer could not be read." and "The layer was pasted without it."
constexpr uint32_t kPastedGrainUnreadTitleStringId = 0xB2D06236;
constexpr uint32_t kPastedGrainUnreadStringId = 0xB2D06237;
// The progress of a copy counts this many steps.
constexpr int32_t kLayerCopySteps = 12;
// A copy that could not be made, under its code's title.
constexpr uint32_t kCopyFailedStringId = 0xB2D06310;
// The title of a copy made whole that the clipboard did not take: "The clipboard did not
// take the copy.".
constexpr uint32_t kClipboardRefusedTitleStringId = 0xB2D06462;

// Tells, under the title, that what the clipboard holds could not be pasted for the
// memory its picture's decoding would take.
void TellPastedDecodingTooLarge(uint32_t titleId);

class CSystemLayerClipboard final : public CLayerClipboard {
public:
    // 0 when the layer's image, and a paint layer's own bytes, were put together; 0 for
    // an empty list. 2 when they could not all be made or the clipboard refused: the
    // clipboard then holds what it held, and the failure was told.
    [[nodiscard]] zResult CopyLayerToClipboard(CLayerManager& manager, int32_t index) override;
    // 0 for a layer or an image pasted. A layer that cannot be read (17 for an own
    // flavour too short to hold one) is removed again and the image flavours are tried;
    // when no image is held either, the layer reader's code (2 when there was no own
    // flavour). Else the image reader's, the canvas's or the refresh's code. Nothing is
    // added and no refresh is sent on a failure. An image beyond the pasted limits is
    // refused from its header and told to the user: 12 (told as its decoding when only
    // its decoder's work passes them). An image, or a layer with no
    // image beside it, that cannot be read is told as damaged; each refusal is one alert
    // of its title and its sentence. A layer or an image that cannot be shown leaves
    // nothing and is told: 2. A layer pasted without a grain picture it holds, which
    // could not be read, is told so. A grain picture the layer holds is weighed by the
    // painting's rule, with its decoder's work, before it is decoded: refused, told once
    // as a layer that could not be added, nothing is added (2).
    [[nodiscard]] zResult PasteLayer(CLayerManager& manager) override;
    int32_t CanPasteLayer() override;
};
