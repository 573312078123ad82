#pragma once
// The pieces the layer stack builds its rows from: the row builder, the pane's
// background, the blend badge's picture and the thumbnail the layer manager draws into.

#include <cstdint>

#include "app/paint/layer/CLayer.h"
#include "framework/core/base/zResult.h"
#include "framework/core/text/zCString.h"

class CImage;
class CImWidget;
class CKV2LayerStack;
class CWidget;
class zCCmdTarget;

// The thumbnail widget of a row as the layer manager draws into it.
class CRowThumbnailView : public CLayerThumbnailView {
public:
    explicit CRowThumbnailView(CImWidget* widget) : widget_(widget) {}
    CImage* ThumbnailImage() override;
    void InvalidateThumbnail(const zCRect& rect) override;

private:
    CImWidget* widget_;
};

// Asks the layer manager to draw the layer into the thumbnail widget (its image sized to
// the widget first); the manager's answer. The manager copies only the part that changed
// since the last drawing: a new widget, which holds nothing yet, asks for the whole
// preview as well.
zResult DrawLayerThumbnail(zCCmdTarget* sender, CImWidget* thumbnail, int32_t index, bool newWidget = false);

// The layer's name as the layer manager tells it; empty when it does not.
zCString AskLayerName(zCCmdTarget* sender, int32_t index);

// The badge picture of a blend name: -1 (no badge) for the first blend mode, 0..2 for
// the three with pictures of their own, 3 for every other.
int32_t BadgePictureOf(uint32_t blendNameId);

// The pane's image: the top picture at the top-left, the bottom picture at the
// bottom-left, the rows between filled with the top picture's last row, the columns
// right of it with the image's own column at the top picture's last x.
zResult ComposeStackBackground(CImage* target, CImage* top, CImage* bottom);

// Builds the rows of one rebuild into the list, `width` wide.
class CLayerRowBuilder {
public:
    CLayerRowBuilder(CKV2LayerStack* pane, CWidget* list, int32_t width) : pane_(pane), list_(list), width_(width) {}
    // The row of layer `index` of the kind; 24 when it cannot be made (nothing is left
    // behind of it).
    zResult Build(int32_t index, int32_t kind, bool current);

private:
    zResult BuildPaintRow(int32_t index, bool current);
    zResult BuildGroupRow(int32_t index, int32_t kind);
    zResult BuildEndRow(int32_t index);
    // A button with the layer index as id on the widget, kept in the array; false when
    // it cannot be made.
    bool AddButton(CWidget* widget, int32_t index, bool rowButton, int32_t hover, float lit);
    // The row added to the list; false (and the row deleted) when it cannot be.
    bool AddRow(CWidget* row);

    CKV2LayerStack* pane_;
    CWidget* list_;
    int32_t width_;
};
