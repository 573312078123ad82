#pragma once
// CCleanBrush: a small pane with the picture of a brush in a colour of its own. It
// rises from the bottom edge of the window while the current tool is a brush that can
// be cleaned (it answers the brush query) and its cleaning setting is off, and sinks
// out of sight otherwise; it also sinks while collapsed. A click cleans the brush: the
// backbone hands the current colour to the tool again, a sound plays, and the picture's
// colour moves part of the way toward the current colour. The pane never shows or hides
// itself: it moves, and only while the pointer is over the window.

#include <cstdint>

#include "app/panes/kit/CKV2Pane.h"
#include "framework/imaging/pixel/PixelHelpers.h"

class CImage;
class CImWidget;

// Records of the pane.
constexpr int32_t kCleanBrushId = 900;
constexpr uint32_t kCleanBrushWidgetId = 910;
constexpr uint32_t kCleanBrushPictureId = 911;
constexpr uint32_t kCleanBrushTintId = 912;
// The slide's time step, a user object of the root.
constexpr uint32_t kCleanBrushStepSlot = 7;
// The tool setting that keeps the brush clean by itself (the pane then stays away).
constexpr uint32_t kCleanBrushSettingId = 0xB2D05EA6;
// The colour the brush first shows, and the weight of each cleaning's new colour.
constexpr CPixel kCleanBrushFirstColour = 0xFF87FFFE;
constexpr uint32_t kCleanBrushMixAlpha = 0x50;
// Distances from the bottom edge: shown, hidden, and the start when it shows.
constexpr float kCleanBrushShownY = 5.0f;
constexpr float kCleanBrushHiddenY = -100.0f;
constexpr float kCleanBrushStartHiddenY = -90.0f;
constexpr int32_t kCleanBrushStartY = 10;
// The interface sound of a cleaning.
constexpr int32_t kCleanBrushSound = 4;

class CCleanBrush : public CKV2Pane {
public:
    CCleanBrush();
    ~CCleanBrush() override = default;

    zResult Setup() override;
    int32_t OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;
    // Keeps the placement; the heartbeat moves the pane (2: the base slides nothing).
    zResult OnPlacementChanging(int32_t placement, int32_t animate) override;

    // Shows the colour on the brush, mixed into the one shown before (the first colour
    // unmixed). 22 without the pictures, 6 for a tint without pixels.
    zResult SetBrushColour(const CPixel* colour, int32_t redraw);

    static int32_t OnBrushPressed(uintptr_t pane, CWidget* root, zHandledCell* handled, zCPoint* point);
    static int32_t OnBrushHeartbeat(uintptr_t pane, CWidget* root);

    int32_t flagClear = 0;
    int32_t brushTool = 0;
    int32_t collapsed = 0;
    CImWidget* brushWidget = nullptr;
    CImage* brushTint = nullptr;
    CImage* brushPicture = nullptr;
    CPixel brushColour = 0;

private:
    // Asks the current tool whether it is a brush and whether its setting is off.
    void AskTool();
};
