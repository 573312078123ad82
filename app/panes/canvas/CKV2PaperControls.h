#pragma once
// CKV2PaperControls: the modal pane in which the user changes one layer's paper: its
// colour, grain and settings with a live preview and the paper presets of the new
// painting pane. It covers the window over a blurred copy of it, as many rows of preset
// slots as the window's height leaves room for, and applies the paper to the layer only
// through the right half of the confirm bar or Return; the left half and Escape leave
// the layer as it was.

#include <cstdint>

#include "app/panes/canvas/CPaperPane.h"

constexpr int32_t kPaperControlsId = 100500;
constexpr uint32_t kPaperControlsFailedStringId = 0xB2D05E44;

class CKV2PaperControls : public CPaperPane {
public:
    CKV2PaperControls();
    ~CKV2PaperControls() override = default;

    zResult Setup() override;
    int32_t OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;
    // arg: the layer index, -1 for the current layer.
    zResult OnShowing(int32_t fade, int32_t redraw, intptr_t arg, intptr_t arg2) override;
    zResult OnConfirmBarChoice(bool confirm) override;
    // The open painting's size.
    zCPoint PaintingSize() override;

    // The layer's own grain, else the grain the layer paints with, in grey; white
    // without either.
    zResult UpdateGrainSwatch(int32_t redraw) override;
    // The edited paper to the layer; the layer command's result.
    zResult ApplyToLayer(int32_t redraw);
    void ResetHighlights();
    // Sizes and stacks the three sections for the window's height.
    zResult LayOut();

    static int32_t OnKeyDown(uintptr_t pane, CWidget* widget, zHandledCell* handled, int32_t key);

    int32_t layerIndex = -1;
};
