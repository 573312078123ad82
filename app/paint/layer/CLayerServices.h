#pragma once
// What the layer manager reaches of parts built with the windows: the layer clipboard
// and the renderer's pending layer transform. The application installs them. Without a
// clipboard, copying and pasting a layer succeed and do nothing and nothing can be
// pasted; without a preview no transform is ever pending.

#include <cstdint>

#include "app/paint/resample/PaintCellResample.h"
#include "framework/core/base/zCServiceSlot.h"
#include "framework/core/base/zResult.h"
#include "framework/core/math/zCRect.h"

class CCanvas;
class CImage;
class CLayerManager;

// The layer clipboard: a layer and its paper as a clipboard flavour.
class CLayerClipboard {
public:
    virtual ~CLayerClipboard() = default;
    // Puts the layer at the index (clamped) on the clipboard; a result code.
    [[nodiscard]] virtual zResult CopyLayerToClipboard(CLayerManager& manager, int32_t index) = 0;
    // Adds the clipboard's layer to the manager's list; a result code.
    [[nodiscard]] virtual zResult PasteLayer(CLayerManager& manager) = 0;
    // 1 when the clipboard holds something PasteLayer can add.
    virtual int32_t CanPasteLayer() = 0;
};

// The clipboard in use, or null.
extern zCServiceSlot<CLayerClipboard> gLayerClipboard;
inline CLayerClipboard* GetLayerClipboard() { return gLayerClipboard.Get(); }

// The renderer's pending layer transform, shown by its preview until the manager
// applies or abandons it.
class CLayerTransformPreview {
public:
    virtual ~CLayerTransformPreview() = default;
    // The pending rotation, scale, offset and mirror flags.
    virtual CLayerTransform GetTransform() const = 0;
    // Rotation, scale, offset and mirrors from the record; the target is kept.
    virtual void SetTransform(const CLayerTransform& transform) = 0;
    // No transform pending: the identity, target -2, target flag 0.
    virtual void ResetTransform() = 0;
    // -2 no transform pending, -1 every paint layer, else the targeted layer's index.
    virtual int32_t GetTransformTarget() = 0;
    // 1 when the target layer was made for this transform (an imported image).
    virtual int32_t GetTransformTargetFlag() = 0;
    // Records the target and flag, then draws the layers with the target transformed into
    // rect of the display (clipped to it); kOutOfMemory when the display has no pixels.
    [[nodiscard]] virtual zResult RenderLayers(CImage* display, CCanvas* canvas, zCRect& rect, int32_t layerIndex,
                                               int32_t targetFlag) = 0;
};

// The preview in use, or null.
extern zCServiceSlot<CLayerTransformPreview> gLayerTransformPreview;
inline CLayerTransformPreview* GetLayerTransformPreview() { return gLayerTransformPreview.Get(); }
